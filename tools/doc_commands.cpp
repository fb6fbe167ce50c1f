/*
 * Carries out the doc commands that list, rename, move and remove the documents of a box.
 * run_doc_command picks the handler, which reads any password first, builds a BoxHandle, makes its
 * calls through the Session, and has failure() turn each answer into a reason, empty on success.
 * Results go out as JSON or as a table. list_documents also serves removal with --all, and report
 * gives the outcome of move and remove, which can succeed for some documents and not for others.
 */
#include "doc_commands.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <corvane/soap_const.h>

#include "calls.h"
#include "output.h"

namespace corvane_cli {
namespace {

// These words appear in the JSON as well as in the table, so scripts may depend on them. A mode
// without a case of its own becomes "unknown" instead of failing the listing.
const char* color_word(corvane::COLOR_MODE mode) {
    switch (mode) {
    case corvane::COLOR_MODE_COLOR: return "color";
    case corvane::COLOR_MODE_GRAY: return "gray";
    case corvane::COLOR_MODE_MONOCHROME: return "monochrome";
    case corvane::COLOR_MODE_MIXED: return "mixed";
    default: return "unknown";
    }
}

}  // namespace

// The device gives no time zone.
std::string iso_date(const std::string& stamp) {
    // Only the length and the separators are tested: "2024/03/05 14:07:09" becomes
    // "2024-03-05T14:07:09", and a stamp of another shape, an empty one included, is returned
    // unchanged.
    if (stamp.size() != 19 || stamp[4] != '/' || stamp[7] != '/' || stamp[10] != ' ') return stamp;
    std::string iso = stamp;
    iso[4] = iso[7] = '-';
    iso[10] = 'T';
    return iso;
}

// Returns "" on success, else the reason, and needs three calls in order: create an enumeration,
// read it, destroy it. The polling box has its own variant of each call, which takes no handle, so
// `handle` is ignored when `polling` is set. Both variants must yield a common type, as the code
// after them is shared.
std::string list_documents(Session& session, const corvane::BoxHandle& handle, bool polling,
                           unsigned chunk, corvane::ResultInfo_DocList::Rows& rows) {
    auto created = polling ? session.call<&Client::service_create_pollingbox_doc_enum>(chunk)
                           : session.call<&Client::service_create_doc_enum>(handle, chunk);
    std::string why = failure(created);
    // Nothing was created, so there is nothing to destroy; `rows` is left as it was.
    if (!why.empty()) return why;
    const unsigned enumeration = created.results[0]->get_enumeration();

    auto listed = polling ? session.call<&Client::service_get_pollingbox_doc_info>(enumeration)
                          : session.call<&Client::service_get_doc_info_enum>(enumeration);
    // A failure here must not return at once, since the enumeration exists and still has to be
    // destroyed. The reason is kept and returned at the end.
    why = failure(listed);
    // The rows are moved out of the result, not copied.
    if (!listed.results.empty()) rows = std::move(listed.results[0]->get_list());

    // The enumeration holds memory on the device until it is destroyed.
    auto destroyed =
        polling ? session.call<&Client::service_destroy_pollingbox_doc_enum>(enumeration)
                : session.call<&Client::service_destroy_doc_enum>(enumeration);
    const std::string destroy_why = failure(destroyed);
    // The listing itself is not affected by this, so it is only a warning and `why` stays as it
    // is. It goes to standard error to keep JSON on standard output readable.
    if (!destroy_why.empty())
        std::fprintf(stderr, "corvane: warning: the device kept enumeration %u: %s\n", enumeration,
                     printable(destroy_why).c_str());
    return why;
}

namespace {

// Expects the box number as the first word unless --polling is given; that word is read without a
// check.
int doc_list(Session& session, const CommandLine& line) {
    const bool polling = line.has("polling");
    std::string password, error;
    if (line.has("box-password") &&
        !read_secret("CORVANE_BOX_PASSWORD", "Box password: ", password, error))
        return fail(error, EXIT_USAGE);
    // --polling wins over --fax, and the "type" in the JSON below follows the same order.
    const corvane::BOX_TYPE type = polling          ? corvane::BOX_TYPE_FAX_POLLING
                                   : line.has("fax") ? corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX
                                                     : corvane::BOX_TYPE_USER;
    const std::string number = polling ? "" : line.words[0];
    // strtoul gives 0 for text that does not start with a number; no check follows here.
    const unsigned chunk =
        static_cast<unsigned>(std::strtoul(line.value("chunk", "100").c_str(), nullptr, 10));
    const corvane::BoxHandle handle(type, number.c_str(), password.c_str());

    corvane::ResultInfo_DocList::Rows rows;
    const std::string why = list_documents(session, handle, polling, chunk, rows);
    if (!why.empty()) return fail(why);

    if (line.json) {
        Json json;
        json.begin_object().key("box").begin_object();
        json.key("type").value(polling ? "polling" : line.has("fax") ? "fax" : "user");
        json.key("number");
        // The polling box has no number, so the key is kept with null. Other numbers are written
        // as JSON numbers, which drops leading zeros: "007" becomes 7.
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

// The box a document command names: the first word, or the polling box with --polling.
corvane::BoxHandle box_of(const CommandLine& line, const std::string& password) {
    // The polling box is addressed without number or password, so line.words[0] is not touched; it
    // may be a document name or not exist at all.
    if (line.has("polling")) return corvane::BoxHandle(corvane::BOX_TYPE_FAX_POLLING, "", "");
    return corvane::BoxHandle(line.has("fax") ? corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX
                                              : corvane::BOX_TYPE_USER,
                              line.words[0].c_str(), password.c_str());
}

// The document names of a command: the words after the box.
std::vector<std::string> names_of(const CommandLine& line) {
    // With --polling the first word is already a document: "3 a b" gives a and b, while "a b" with
    // --polling gives both words. Without --polling at least one word must be there, or the range
    // would start past its end.
    return std::vector<std::string>(line.words.begin() + (line.has("polling") ? 0 : 1),
                                    line.words.end());
}

// True without reading anything when the option is absent, leaving `password` as it was, which is
// empty for the callers here. False means that the option was given but the reading failed, with
// the reason in `error`.
bool box_password(const CommandLine& line, const char* option, const char* variable,
                  const char* prompt, std::string& password, std::string& error) {
    return !line.has(option) || read_secret(variable, prompt, password, error);
}

// A device result number as the device names it.
std::string result_name(const char* code) {
    // The lookup can give null for a code it does not know; the bare code is then shown, so that
    // the user still has something to go by.
    const char* text = corvane::SoapConst::get_fault_msg(code);
    return text ? text : std::string("result ") + code;
}

// Expects two names after the box, the old one and the new one; both are indexed without a check.
int doc_rename(Session& session, const CommandLine& line) {
    std::string password, error;
    if (!box_password(line, "box-password", "CORVANE_BOX_PASSWORD", "Box password: ", password, error))
        return fail(error, EXIT_USAGE);
    const std::vector<std::string> names = names_of(line);
    const corvane::BoxHandle box = box_of(line, password);
    const std::string why = failure(
        session.call<&Client::service_doc_modify>(box, names[0].c_str(), names[1].c_str()));
    if (!why.empty()) return fail(why);
    if (line.json) {
        Json json;
        json.begin_object().key("renamed").begin_object().key("from").value(names[0]);
        json.key("to").value(names[1]).end_object().end_object();
        print(json.text() + "\n");
    } else {
        Table table({"NAME", "NEW NAME"});
        table.add({names[0], names[1]});
        print(table.text());
    }
    return EXIT_OK;
}

// Documents done and refused, as a table or JSON; the refusals also on standard error.
int report(const CommandLine& line, const char* done_word,
           const std::vector<std::string>& done,
           const std::vector<std::pair<std::string, std::string>>& refused) {
    // fail() is called for its message only. Its return value is dropped, since the exit code is
    // worked out once at the end.
    for (const auto& r : refused) fail(r.first + " not " + done_word + ": " + r.second);
    if (line.json) {
        Json json;
        // done_word is also the JSON key, "moved" or "removed", so changing the wording changes
        // the output format. Both arrays are written even when empty.
        json.begin_object().key(done_word).begin_array();
        for (const std::string& name : done) json.value(name);
        json.end_array().key("refused").begin_array();
        for (const auto& r : refused)
            json.begin_object().key("name").value(r.first).key("reason").value(r.second).end_object();
        json.end_array().end_object();
        print(json.text() + "\n");
    } else if (!done.empty()) {
        Table table({"NAME", "RESULT"});
        for (const std::string& name : done) table.add({name, done_word});
        print(table.text());
    }
    // A single refusal makes the whole command count as failed, even if other documents went
    // through.
    return refused.empty() ? EXIT_OK : EXIT_FAILED;
}

int doc_move(Session& session, const CommandLine& line) {
    std::string password, target_password, error;
    // Both passwords are read before the first move, so a failed prompt leaves all documents where
    // they are. The || stops at the first failure, so the second prompt does not appear after it.
    if (!box_password(line, "box-password", "CORVANE_BOX_PASSWORD", "Box password: ", password, error) ||
        !box_password(line, "to-box-password", "CORVANE_TO_BOX_PASSWORD", "Target box password: ",
                      target_password, error))
        return fail(error, EXIT_USAGE);
    const corvane::BoxHandle source = box_of(line, password);
    const std::string to = line.value("to");
    const corvane::BoxHandle target(line.has("to-fax") ? corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX
                                                       : corvane::BOX_TYPE_USER,
                                    to.c_str(), target_password.c_str());
    const bool over_write = line.has("overwrite");
    std::vector<std::string> moved;
    std::vector<std::pair<std::string, std::string>> refused;
    // One move per document, each under its own name; a refusal does not stop the others.
    for (const std::string& name : names_of(line)) {
        // The name is passed twice, as the document's present name and as its name in the target
        // box.
        const std::string why = failure(session.call<&Client::service_doc_move>(
            source, target, over_write, name.c_str(), name.c_str()));
        if (why.empty()) moved.push_back(name);
        else refused.push_back({name, why});
    }
    return report(line, "moved", moved, refused);
}

int doc_remove(Session& session, const CommandLine& line) {
    std::string password, error;
    if (!box_password(line, "box-password", "CORVANE_BOX_PASSWORD", "Box password: ", password, error))
        return fail(error, EXIT_USAGE);
    const bool polling = line.has("polling");
    const bool all = line.has("all");
    const corvane::BoxHandle box = box_of(line, password);
    std::vector<std::string> names = names_of(line);
    if (all) {
        std::string refusal;
        const std::string which = polling ? "the polling box"
                                          : std::string(line.has("fax") ? "fax box " : "user box ") +
                                                line.words[0];
        // The question comes before any call to the device, and a refusal ends the command with
        // nothing listed or removed.
        if (!confirmed(line.has("yes"), "remove every document of " + which, refusal))
            return fail(refusal, EXIT_USAGE);
        // What --all removes is listed first, so that it can be said.
        corvane::ResultInfo_DocList::Rows rows;
        // If the listing fails, nothing is removed. The calls that remove everything do not take
        // these names; they serve the report below.
        const std::string why = list_documents(session, box, polling, 100, rows);
        if (!why.empty()) return fail(why);
        for (const auto& d : rows) names.push_back(d->get_name());
    }

    // All four calls must yield a common type, so that the evaluation after them is shared. With
    // --all the request goes out even when the listing was empty.
    auto answer = polling ? (all ? session.call<&Client::service_delete_all_pollingbox_document>()
                                 : session.call<&Client::service_delete_pollingbox_document>(names))
                          : (all ? session.call<&Client::service_doc_remove_all>(box)
                                 : session.call<&Client::service_doc_remove>(box, names));
    const std::string why = failure(answer);
    bool has_error = false;
    std::vector<std::pair<std::string, std::string>> kept;
    // The per-document rows are read whether or not `why` is empty, because a removal that failed
    // in part still carries them. Without an answer there is no result to look into.
    if (answer.status.kind == CallStatus::ANSWERED && !answer.results.empty()) {
        const corvane::ResultInfo_RemovedDocList& list = *answer.results[0];
        has_error = list.has_error();
        for (unsigned i = 0; i < list.get_error_doc_count(); ++i) {
            // The counter is unsigned to match the count, while the accessors are given an int.
            const int at = static_cast<int>(i);
            kept.push_back({list.get_doc_name_at(at), result_name(list.get_result_code_at(at))});
        }
    }
    // Without per-document rows the device refused the request as a whole.
    if (!why.empty() && (!has_error || kept.empty())) return fail(why);
    std::vector<std::string> removed;
    // What was not refused counts as removed: for a, b and c with a row for b, the report says a
    // and c were removed and b was not.
    for (const std::string& name : names) {
        bool was_kept = false;
        for (const auto& k : kept) was_kept = was_kept || k.first == name;
        if (!was_kept) removed.push_back(name);
    }
    return report(line, "removed", removed, kept);
}

}  // namespace

// The handler's return value becomes the command's exit code. Handlers index line.words directly,
// so the number of words has to be checked before this is called.
int run_doc_command(Session& session, const CommandLine& line) {
    if (line.command == "list") return doc_list(session, line);
    if (line.command == "rename") return doc_rename(session, line);
    if (line.command == "move") return doc_move(session, line);
    if (line.command == "remove") return doc_remove(session, line);
    return fail("unknown doc command " + line.command, EXIT_USAGE);
}

}  // namespace corvane_cli
