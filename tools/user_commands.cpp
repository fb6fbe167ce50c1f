#include "user_commands.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "calls.h"
#include "csv.h"
#include "output.h"

namespace corvane_cli {
namespace {

int users_list(Session& session, const CommandLine& line) {
    const unsigned chunk =
        static_cast<unsigned>(std::strtoul(line.value("chunk", "100").c_str(), nullptr, 10));
    auto created = session.call<&Client::service_create_user_info_enum>(chunk);
    const std::string why = failure(created);
    if (!why.empty()) return fail(why);
    const unsigned handle = created.results[0]->get_enumeration();
    auto listed = session.call<&Client::service_get_user_info_list>(handle);
    // The enumeration holds memory on the device until it is released.
    auto released = session.call<&Client::service_release_user_info_enum>(handle);
    const std::string release_why = failure(released);
    if (!release_why.empty())
        std::fprintf(stderr, "corvane: warning: the device kept enumeration %u: %s\n", handle,
                     printable(release_why).c_str());
    const std::string list_why = failure(listed);
    if (!list_why.empty()) return fail(list_why);

    const std::vector<corvane::UserInfo>& users = listed.results[0]->get_list();
    if (line.json) {
        Json json;
        json.begin_object().key("users").begin_array();
        for (const corvane::UserInfo& u : users) {
            json.begin_object()
                .key("id").value(u.get_user_id())
                .key("login").value(u.get_user_login_name())
                .key("name").value(u.get_user_name())
                .key("reading").value(u.get_user_name_kana())
                .end_object();
        }
        json.end_array().end_object();
        print(json.text() + "\n");
    } else {
        Table table({"ID", "LOGIN", "NAME", "READING"});
        for (const corvane::UserInfo& u : users)
            table.add({u.get_user_id(), u.get_user_login_name(), u.get_user_name(),
                       u.get_user_name_kana()});
        print(table.text());
    }
    return EXIT_OK;
}

using Record = std::vector<std::pair<std::string, std::string>>;

std::string field(const Record& record, const char* name) {
    for (const auto& f : record)
        if (f.first == name) return f.second;
    return std::string();
}

// The records of a CSV file, or false after printing why it cannot be read.
bool read_records(const CommandLine& line, const std::vector<std::string>& required,
                  std::vector<Record>& records, int& status) {
    std::string text, error;
    std::vector<CsvRow> rows;
    if (!read_text_file(line.words[0], line.value("encoding", "auto"), text, error) ||
        !parse_csv(text, rows, error) || !csv_records(rows, required, records, error)) {
        status = fail(line.words[0] + ": " + error, EXIT_USAGE);
        return false;
    }
    if (records.empty()) {
        status = fail(line.words[0] + ": no entries after the first line", EXIT_USAGE);
        return false;
    }
    return true;
}

// Prints what a registration did: the entries registered, as a table or JSON, and the first
// refusal on standard error.
int report(const CommandLine& line, const Replies<corvane::ResultInfo_Maxtest>& answer,
           const std::vector<std::string>& headings,
           const std::vector<std::vector<std::string>>& entries, const char* what) {
    if (answer.status.kind != CallStatus::ANSWERED || answer.results.empty())
        return fail(failure(answer));
    const corvane::ResultInfo_Maxtest& r = *answer.results[0];
    const int refused = r.get_first_refused_index();
    // The table shows the entries before the first refusal, which the device took; the count
    // says how many it took in all (later ones of the same request too).
    if (line.json) {
        Json json;
        json.begin_object()
            .key("asked").value(static_cast<unsigned long long>(r.get_asked_count()))
            .key("registered").value(static_cast<unsigned long long>(r.get_registered_count()));
        json.key("first_refused");
        if (refused >= 0) json.value(static_cast<unsigned long long>(refused + 1));
        else json.null();
        json.end_object();
        print(json.text() + "\n");
    } else {
        Table table(headings);
        const size_t shown = refused >= 0 ? static_cast<size_t>(refused) : entries.size();
        for (size_t i = 0; i < shown && i < entries.size(); ++i) table.add(entries[i]);
        print(table.text());
        print(key_value_text({{"asked", std::to_string(r.get_asked_count())},
                              {"registered", std::to_string(r.get_registered_count())}}));
    }
    if (refused >= 0) {
        const char* text =
            corvane::SoapConst::get_fault_msg(std::to_string(r.get_first_refusal_code()).c_str());
        return fail(std::string(what) + " " + std::to_string(refused + 1) + " (" +
                    (refused < static_cast<int>(entries.size()) ? entries[refused][0] : "") +
                    ") not registered: " + (text ? text : "device code"));
    }
    if (r.get_result_code() != corvane::RESULT_SUCCESS)
        return fail(Session::reason_of(r));
    return EXIT_OK;
}

int users_add(Session& session, const CommandLine& line) {
    std::vector<Record> records;
    int status = EXIT_OK;
    if (!read_records(line, {"login", "name"}, records, status)) return status;
    std::vector<corvane::UserInfo> users;
    std::vector<std::vector<std::string>> shown;
    for (const Record& rec : records) {
        corvane::UserInfo u;
        u.set_user_id(field(rec, "id").c_str());
        u.set_user_login_name(field(rec, "login").c_str());
        u.set_user_name(field(rec, "name").c_str());
        u.set_user_name_kana(field(rec, "reading").c_str());
        users.push_back(u);
        shown.push_back({field(rec, "login"), field(rec, "name"), field(rec, "reading")});
    }
    auto answer = session.call<&Client::service_add_user_information>(users);
    return report(line, answer, {"LOGIN", "NAME", "READING"}, shown, "user");
}

int address_add(Session& session, const CommandLine& line) {
    std::vector<Record> records;
    int status = EXIT_OK;
    if (!read_records(line, {"name"}, records, status)) return status;
    std::vector<corvane::PersonalAddress> people;
    std::vector<std::vector<std::string>> shown;
    for (const Record& rec : records) {
        corvane::PersonalAddress a;
        a.set_name(field(rec, "name").c_str());
        a.set_furigana(field(rec, "reading").c_str());
        a.set_mail_address(field(rec, "mail").c_str());
        a.set_fax_number(field(rec, "fax").c_str());
        people.push_back(a);
        shown.push_back({field(rec, "name"), field(rec, "mail"), field(rec, "fax")});
    }
    auto answer = session.call<&Client::service_add_personal_address>(people);
    return report(line, answer, {"NAME", "MAIL", "FAX"}, shown, "entry");
}

}  // namespace

int run_user_command(Session& session, const CommandLine& line) {
    if (line.command == "list") return users_list(session, line);
    if (line.command == "add") return users_add(session, line);
    return fail("unknown users command " + line.command, EXIT_USAGE);
}

int run_address_command(Session& session, const CommandLine& line) {
    if (line.command == "add") return address_add(session, line);
    return fail("unknown address command " + line.command, EXIT_USAGE);
}

}  // namespace corvane_cli
