#include "user_commands.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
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

std::string trimmed_lower(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    std::string out = s.substr(b, s.find_last_not_of(" \t") - b + 1);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// One entry of the file, with the line it begins on.
struct Entry {
    size_t line = 0;
    Record record;
};

// The entries of a CSV file, every one checked before anything is sent: false after printing
// every line that cannot be used (the file's name and line, and why), with `status` 2.
// `unique` is a column whose values must differ (the login), or null.
bool read_entries(const CommandLine& line, const std::vector<std::string>& required,
                  const char* unique, std::vector<Entry>& entries, int& status) {
    const std::string& path = line.words[0];
    std::string text, error;
    if (!read_text_file(path, line.value("encoding", "auto"), text, error)) {
        status = fail(path + ": " + error, EXIT_USAGE);
        return false;
    }
    std::vector<CsvRow> rows;
    std::vector<size_t> lines;
    std::vector<std::string> problems;
    parse_csv_all(text, rows, lines, problems);
    if (rows.empty() && problems.empty()) {
        status = fail(path + ": the file is empty", EXIT_USAGE);
        return false;
    }
    std::vector<std::string> names;
    bool header_ok = !rows.empty() && lines[0] == 1;
    if (header_ok) {
        for (const std::string& n : rows[0]) names.push_back(trimmed_lower(n));
        for (const std::string& r : required)
            if (std::find(names.begin(), names.end(), r) == names.end()) {
                problems.push_back("line 1: no column '" + r + "' in the first line");
                header_ok = false;
            }
    } else {
        problems.push_back("line 1: the first line, which names the columns, cannot be read");
    }
    std::map<std::string, size_t> seen;
    for (size_t i = 1; header_ok && i < rows.size(); ++i) {
        const std::string at = "line " + std::to_string(lines[i]) + ": ";
        if (rows[i].size() > names.size()) {
            problems.push_back(at + "more fields than the first line names");
            continue;
        }
        Entry e;
        e.line = lines[i];
        for (size_t k = 0; k < names.size(); ++k)
            e.record.emplace_back(names[k], k < rows[i].size() ? rows[i][k] : std::string());
        bool ok = true;
        for (const std::string& r : required)
            if (field(e.record, r.c_str()).empty()) {
                problems.push_back(at + "no " + r);
                ok = false;
            }
        if (ok && unique) {
            const std::string value = field(e.record, unique);
            auto [it, fresh] = seen.emplace(value, e.line);
            if (!fresh) {
                problems.push_back(at + "the " + unique + " of line " + std::to_string(it->second) +
                                   " again");
                ok = false;
            }
        }
        if (ok) entries.push_back(std::move(e));
    }
    // Lines that cannot be read come in file order with the others.
    std::stable_sort(problems.begin(), problems.end(), [](const std::string& a, const std::string& b) {
        return std::strtoul(a.c_str() + 5, nullptr, 10) < std::strtoul(b.c_str() + 5, nullptr, 10);
    });
    if (!problems.empty()) {
        for (const std::string& p : problems) fail(path + " " + p, EXIT_USAGE);
        status = fail(path + ": " + std::to_string(problems.size()) +
                          (problems.size() == 1 ? " line" : " lines") +
                          " cannot be used; nothing was sent",
                      EXIT_USAGE);
        return false;
    }
    if (entries.empty()) {
        status = fail(path + ": no entries after the first line", EXIT_USAGE);
        return false;
    }
    return true;
}

// How one entry went.
struct Outcome {
    bool registered = false;
    std::string reason;  // the device's code, or how the exchange failed
};

// Registers the entries one request each, so that each one's outcome is known: the
// device's answer names the first refusal of a request only.
template <class Item, class Send>
std::vector<Outcome> register_each(const std::vector<Item>& items, const Send& send, bool& stopped,
                                   std::string& stop_reason) {
    std::vector<Outcome> outcomes;
    stopped = false;
    for (const Item& item : items) {
        auto answer = send(std::vector<Item>{item});
        Outcome o;
        if (answer.status.kind != CallStatus::ANSWERED || answer.results.empty()) {
            // No answer: the device is not there; the rest are not tried.
            stopped = true;
            stop_reason = failure(answer);
            break;
        }
        const corvane::ResultInfo_Maxtest& r = *answer.results[0];
        if (r.get_first_refused_index() >= 0) {
            const char* text =
                corvane::SoapConst::get_fault_msg(std::to_string(r.get_first_refusal_code()).c_str());
            o.reason = text ? text : "device code " + std::to_string(r.get_first_refusal_code());
        } else if (r.get_result_code() != corvane::RESULT_SUCCESS) {
            o.reason = Session::reason_of(r);
        } else {
            o.registered = r.get_registered_count() > 0;
            if (!o.registered) o.reason = "not registered";
        }
        outcomes.push_back(o);
    }
    return outcomes;
}

// Prints every entry's outcome, as a table or JSON, and each refusal on standard error.
int report(const CommandLine& line, const std::vector<Entry>& entries,
           const std::vector<Outcome>& outcomes, const std::vector<std::string>& columns,
           const std::vector<std::string>& headings, const char* what, bool stopped,
           const std::string& stop_reason) {
    size_t registered = 0;
    for (const Outcome& o : outcomes) registered += o.registered ? 1 : 0;
    if (line.json) {
        Json json;
        json.begin_object()
            .key("asked").value(static_cast<unsigned long long>(entries.size()))
            .key("registered").value(static_cast<unsigned long long>(registered));
        json.key("entries").begin_array();
        for (size_t i = 0; i < entries.size(); ++i) {
            json.begin_object().key("line").value(static_cast<unsigned long long>(entries[i].line));
            for (const std::string& c : columns) json.key(c).value(field(entries[i].record, c.c_str()));
            if (i >= outcomes.size()) json.key("result").value("not sent");
            else if (outcomes[i].registered) json.key("result").value("registered");
            else json.key("result").value("refused").key("reason").value(outcomes[i].reason);
            json.end_object();
        }
        json.end_array().end_object();
        print(json.text() + "\n");
    } else {
        std::vector<std::string> heads = {"LINE"};
        heads.insert(heads.end(), headings.begin(), headings.end());
        heads.push_back("RESULT");
        Table table(heads);
        for (size_t i = 0; i < entries.size(); ++i) {
            std::vector<std::string> row = {std::to_string(entries[i].line)};
            for (const std::string& c : columns) row.push_back(field(entries[i].record, c.c_str()));
            row.push_back(i >= outcomes.size()     ? "not sent"
                          : outcomes[i].registered ? "registered"
                                                   : "refused: " + outcomes[i].reason);
            table.add(row);
        }
        print(table.text());
        print(key_value_text({{"asked", std::to_string(entries.size())},
                              {"registered", std::to_string(registered)}}));
    }
    int status = EXIT_OK;
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (!outcomes[i].registered)
            status = fail(std::string(what) + " on line " + std::to_string(entries[i].line) + " (" +
                          field(entries[i].record, columns[0].c_str()) + ") not registered: " +
                          outcomes[i].reason);
    if (stopped) status = fail(stop_reason + " (the entries from line " +
                               std::to_string(entries[outcomes.size()].line) + " on were not sent)");
    return status;
}

int users_add(Session& session, const CommandLine& line) {
    std::vector<Entry> entries;
    int status = EXIT_OK;
    if (!read_entries(line, {"login", "name"}, "login", entries, status)) return status;
    std::vector<corvane::UserInfo> users;
    for (const Entry& e : entries) {
        corvane::UserInfo u;
        u.set_user_id(field(e.record, "id").c_str());
        u.set_user_login_name(field(e.record, "login").c_str());
        u.set_user_name(field(e.record, "name").c_str());
        u.set_user_name_kana(field(e.record, "reading").c_str());
        users.push_back(u);
    }
    bool stopped = false;
    std::string why;
    const std::vector<Outcome> outcomes = register_each(
        users, [&](const std::vector<corvane::UserInfo>& one) {
            return session.call<&Client::service_add_user_information>(one);
        }, stopped, why);
    return report(line, entries, outcomes, {"login", "name", "reading"}, {"LOGIN", "NAME", "READING"},
                  "user", stopped, why);
}

int address_add(Session& session, const CommandLine& line) {
    std::vector<Entry> entries;
    int status = EXIT_OK;
    if (!read_entries(line, {"name"}, nullptr, entries, status)) return status;
    std::vector<corvane::PersonalAddress> people;
    for (const Entry& e : entries) {
        corvane::PersonalAddress a;
        a.set_name(field(e.record, "name").c_str());
        a.set_furigana(field(e.record, "reading").c_str());
        a.set_mail_address(field(e.record, "mail").c_str());
        a.set_fax_number(field(e.record, "fax").c_str());
        people.push_back(a);
    }
    bool stopped = false;
    std::string why;
    const std::vector<Outcome> outcomes = register_each(
        people, [&](const std::vector<corvane::PersonalAddress>& one) {
            return session.call<&Client::service_add_personal_address>(one);
        }, stopped, why);
    return report(line, entries, outcomes, {"name", "mail", "fax"}, {"NAME", "MAIL", "FAX"}, "entry",
                  stopped, why);
}

// Groups of the address book: a name and the ids of its members, separated by blanks.
int address_add_groups(Session& session, const CommandLine& line) {
    std::vector<Entry> entries;
    int status = EXIT_OK;
    if (!read_entries(line, {"name", "members"}, nullptr, entries, status)) return status;
    std::vector<corvane::GroupAddress> groups;
    std::vector<std::string> problems;
    for (const Entry& e : entries) {
        corvane::GroupAddress g;
        g.set_name(field(e.record, "name").c_str());
        std::vector<unsigned> ids;
        std::istringstream words(field(e.record, "members"));
        std::string word;
        bool ok = true;
        while (words >> word) {
            if (word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9) ok = false;
            else ids.push_back(static_cast<unsigned>(std::strtoul(word.c_str(), nullptr, 10)));
        }
        if (!ok || ids.empty())
            problems.push_back("line " + std::to_string(e.line) + ": members are entry ids between blanks");
        g.set_member_ids(std::move(ids));
        groups.push_back(std::move(g));
    }
    if (!problems.empty()) {
        for (const std::string& p : problems) fail(line.words[0] + " " + p, EXIT_USAGE);
        return fail(line.words[0] + ": " + std::to_string(problems.size()) +
                        (problems.size() == 1 ? " line" : " lines") + " cannot be used; nothing was sent",
                    EXIT_USAGE);
    }
    bool stopped = false;
    std::string why;
    const std::vector<Outcome> outcomes = register_each(
        groups, [&](const std::vector<corvane::GroupAddress>& one) {
            return session.call<&Client::service_add_group_address>(one);
        }, stopped, why);
    return report(line, entries, outcomes, {"name", "members"}, {"NAME", "MEMBERS"}, "group",
                  stopped, why);
}

}  // namespace

int run_user_command(Session& session, const CommandLine& line) {
    if (line.command == "list") return users_list(session, line);
    if (line.command == "add") return users_add(session, line);
    return fail("unknown users command " + line.command, EXIT_USAGE);
}

int run_address_command(Session& session, const CommandLine& line) {
    if (line.command == "add") return address_add(session, line);
    if (line.command == "add-groups") return address_add_groups(session, line);
    return fail("unknown address command " + line.command, EXIT_USAGE);
}

}  // namespace corvane_cli
