#include "doc_commands.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output.h"

namespace corvane_cli {
namespace {

using corvane::ResultInfo;

const char* color_word(corvane::COLOR_MODE mode) {
    switch (mode) {
    case corvane::COLOR_MODE_COLOR: return "color";
    case corvane::COLOR_MODE_GRAY: return "gray";
    case corvane::COLOR_MODE_MONOCHROME: return "monochrome";
    case corvane::COLOR_MODE_MIXED: return "mixed";
    default: return "unknown";
    }
}

// "2009/03/07 14:05:09" as ISO 8601, "2009-03-07T14:05:09" (the device gives no time zone);
// any other text as it came.
std::string iso_date(const std::string& stamp) {
    if (stamp.size() != 19 || stamp[4] != '/' || stamp[7] != '/' || stamp[10] != ' ') return stamp;
    std::string iso = stamp;
    iso[4] = iso[7] = '-';
    iso[10] = 'T';
    return iso;
}

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int fail(const std::string& reason, int status = EXIT_FAILED) {
    std::fprintf(stderr, "corvane: %s\n", printable(reason).c_str());
    return status;
}

// Why a call failed, or empty when `result` holds a success; `result` is null when no answer
// of the expected kind came.
std::string failure(const CallStatus& status, const std::unique_ptr<ResultInfo>& base, bool typed) {
    if (status.kind != CallStatus::ANSWERED) return status.reason;
    if (!base) return "no answer";
    if (base->get_result_code() != corvane::RESULT_SUCCESS) return Session::reason_of(*base);
    if (!typed) return "unexpected kind of answer";
    return "";
}

// An enumeration call: its handle, or a failure.
std::string enumeration_call(Session& session, const Session::Issue& issue, unsigned& handle) {
    std::unique_ptr<ResultInfo> base;
    bool typed = false;
    const CallStatus status = session.call(issue, [&](ResultInfo& r) {
        base = std::make_unique<ResultInfo>(r);
        if (auto* e = dynamic_cast<corvane::ResultInfo_Enum*>(&r)) {
            typed = true;
            handle = e->get_enumeration();
        }
    });
    return failure(status, base, typed);
}

int doc_list(Session& session, const CommandLine& line) {
    const bool polling = line.has("polling");
    std::string password, error;
    if (line.has("box-password") &&
        !read_secret("CORVANE_BOX_PASSWORD", "Box password: ", password, error))
        return fail(error, EXIT_USAGE);
    const corvane::BOX_TYPE type = polling          ? corvane::BOX_TYPE_FAX_POLLING
                                   : line.has("fax") ? corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX
                                                     : corvane::BOX_TYPE_USER;
    const std::string number = polling ? "" : line.words[0];
    const unsigned chunk =
        static_cast<unsigned>(std::strtoul(line.value("chunk", "100").c_str(), nullptr, 10));
    const corvane::BoxHandle handle(type, number.c_str(), password.c_str());

    unsigned enumeration = 0;
    std::string why = enumeration_call(session, [&](corvane::MfpSoapClient& c) {
        return polling ? c.service_create_pollingbox_doc_enum(chunk)
                       : c.service_create_doc_enum(handle, chunk);
    }, enumeration);
    if (!why.empty()) return fail(why);

    // The rows are moved out of the result while it lives, not copied.
    corvane::ResultInfo_DocList::Rows rows;
    std::unique_ptr<ResultInfo> base;
    bool typed = false;
    const CallStatus status = session.call(
        [&](corvane::MfpSoapClient& c) {
            return polling ? c.service_get_pollingbox_doc_info(enumeration)
                           : c.service_get_doc_info_enum(enumeration);
        },
        [&](ResultInfo& r) {
            base = std::make_unique<ResultInfo>(r);
            if (auto* list = dynamic_cast<corvane::ResultInfo_DocList*>(&r)) {
                typed = true;
                rows = std::move(list->get_list());
            }
        });
    why = failure(status, base, typed);

    // The enumeration holds memory on the device until it is destroyed.
    unsigned ignored = 0;
    const std::string destroy_why = enumeration_call(session, [&](corvane::MfpSoapClient& c) {
        return polling ? c.service_destroy_pollingbox_doc_enum(enumeration)
                       : c.service_destroy_doc_enum(enumeration);
    }, ignored);
    if (!destroy_why.empty())
        std::fprintf(stderr, "corvane: warning: the device kept enumeration %u: %s\n", enumeration,
                     printable(destroy_why).c_str());
    if (!why.empty()) return fail(why);

    if (line.json) {
        Json json;
        json.begin_object().key("box").begin_object();
        json.key("type").value(polling ? "polling" : line.has("fax") ? "fax" : "user");
        json.key("number");
        if (polling) json.null();
        else json.value(std::strtoull(number.c_str(), nullptr, 10));
        json.end_object().key("documents").begin_array();
        for (const auto& d : rows) {
            json.begin_object();
            json.key("name").value(d->get_name());
            json.key("pages").value(static_cast<unsigned long long>(d->get_total_page()));
            json.key("size").value(static_cast<unsigned long long>(d->get_data_size()));
            json.key("resolution").value(d->get_resolution());
            json.key("paper_size").value(d->get_page_size());
            json.key("color").value(color_word(d->get_color_mode()));
            json.key("registered").value(iso_date(d->get_timestamp()));
            json.end_object();
        }
        json.end_array().end_object();
        print(json.text() + "\n");
        return EXIT_OK;
    }
    Table table({"NAME", "PAGES", "SIZE", "RESOLUTION", "PAPER", "COLOR", "REGISTERED"});
    for (const auto& d : rows)
        table.add({d->get_name(), std::to_string(d->get_total_page()),
                   std::to_string(d->get_data_size()), d->get_resolution(), d->get_page_size(),
                   color_word(d->get_color_mode()), iso_date(d->get_timestamp())});
    print(table.text());
    return EXIT_OK;
}

}  // namespace

int run_doc_command(Session& session, const CommandLine& line) {
    if (line.command == "list") return doc_list(session, line);
    return fail("unknown doc command " + line.command, EXIT_USAGE);
}

}  // namespace corvane_cli
