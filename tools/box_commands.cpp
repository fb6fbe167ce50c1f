/*
 * Carries out the box commands: listing, showing, creating, changing, removing and mass-creating
 * boxes on the device. The entry point at the end picks a handler by the command word; a handler
 * reads its settings from the parsed line, sends requests through the session, and prints JSON or
 * plain text on standard output. Failures become a message on standard error and an exit status.
 * Listings follow a fixed order of calls: create an enumeration, read it, destroy it. Handlers
 * count on the parser having checked the number of words and the form of the values, so they
 * convert without checking again.
 */
#include "box_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calls.h"
#include "output.h"

namespace corvane_cli {
namespace {

using corvane::BOX_TYPE;
using corvane::ResultInfo;

// --- words -----------------------------------------------------------------------------------

const char* type_word(BOX_TYPE type) {
    // A type outside these three still gets a word, so a listing can print a row for a box of
    // another kind.
    switch (type) {
    case corvane::BOX_TYPE_USER: return "user";
    case corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX: return "fax";
    case corvane::BOX_TYPE_FAX_POLLING: return "polling";
    default: return "unknown";
    }
}

// The two known words are the ones --owner-type accepts, so a shown value can be typed back into a
// create or modify command.
const char* owner_word(corvane::OWNER_TYPE type) {
    switch (type) {
    case corvane::OWNER_TYPE_LOCAL_USER: return "local";
    case corvane::OWNER_TYPE_NETWORK_USER: return "network";
    default: return "unknown";
    }
}

// The known words match the values of --permission, for the same reason as in owner_word.
const char* permission_word(corvane::SECURITY_MODE mode) {
    switch (mode) {
    case corvane::SECURITY_MODE_PRIVATE: return "private";
    case corvane::SECURITY_MODE_SHARED: return "shared";
    default: return "unknown";
    }
}

// Only two kinds can be chosen this way: a user box unless --fax is given. The polling box has a
// command and calls of its own.
BOX_TYPE box_type_of(const CommandLine& line) {
    return line.has("fax") ? corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX : corvane::BOX_TYPE_USER;
}

// A box number as JSON: a number when the device gave one, null when it did not.
void json_number(Json& json, const std::string& number) {
    // An empty text or one with a character other than a digit becomes null, so strtoull sees
    // digits only. Leading zeros, which JSON forbids in a number, disappear in the conversion:
    // "007" is written as 7.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        json.null();
    else
        json.value(std::strtoull(number.c_str(), nullptr, 10));
}

// --- a box record, for people and for programs ----------------------------------------------

std::string box_text(const corvane::BoxInfo& box) {
    // The rows are a vector of pairs, not a map, so they print in the order written here. The
    // number and password pointers are dereferenced to test for an empty text, so they must not be
    // null. The password shows only as set or none.
    std::vector<std::pair<std::string, std::string>> rows = {
        {"type", type_word(box.get_type())},
        {"number", *box.get_no() ? box.get_no() : "(chosen by the device)"},
        {"name", box.get_name()},
        {"owner", box.get_owner_id()},
        {"owner type", owner_word(box.get_owner_type())},
        {"permission", permission_word(box.get_security_mode())},
        {"password", *box.get_pass() ? "set" : "none"},
    };
    // These four settings are shown for user boxes only; for a fax box the rows are left out
    // instead of showing values that do not apply.
    if (box.get_type() == corvane::BOX_TYPE_USER) {
        rows.emplace_back("quota", std::to_string(box.get_disk_quota()));
        rows.emplace_back("in use", std::to_string(box.get_amount_of_use()));
        // 0 days means that documents are kept, as the help of --storage-days says, so it reads as
        // off.
        rows.emplace_back("storage days", box.get_preservation_period()
                                              ? std::to_string(box.get_preservation_period())
                                              : std::string("off"));
        rows.emplace_back("overwrite", box.get_overwrite() ? "on" : "off");
    }
    return key_value_text(rows);
}

// Gives the fields of box_text in a form for programs: the password as true or false, overwrite as
// a boolean, and storage days as a plain number, where 0 is what the text form calls off.
std::string box_json(const corvane::BoxInfo& box) {
    Json json;
    json.begin_object();
    json.key("type").value(type_word(box.get_type()));
    // json_number writes only the value, so the key has to be written before it.
    json.key("number");
    json_number(json, box.get_no());
    json.key("name").value(box.get_name());
    json.key("owner").value(box.get_owner_id());
    json.key("owner_type").value(owner_word(box.get_owner_type()));
    json.key("permission").value(permission_word(box.get_security_mode()));
    json.key("password_set").value(*box.get_pass() != '\0');
    if (box.get_type() == corvane::BOX_TYPE_USER) {
        json.key("quota").value(static_cast<unsigned long long>(box.get_disk_quota()));
        json.key("used").value(static_cast<unsigned long long>(box.get_amount_of_use()));
        json.key("storage_days")
            .value(static_cast<unsigned long long>(box.get_preservation_period()));
        json.key("overwrite").value(box.get_overwrite());
    }
    json.end_object();
    // print adds no line end of its own, so the text carries one.
    return json.text() + "\n";
}

// The reply refers to its box through a base class. The pointer form of dynamic_cast yields null
// for another kind of box, so that case ends in a message instead of an exception.
int print_box(const CommandLine& line, const corvane::ResultInfo_BoxInfo& result) {
    const auto* box = dynamic_cast<const corvane::BoxInfo*>(&result.get_base_box_info());
    if (!box) return fail("the device answered with another kind of box");
    print(line.json ? box_json(*box) : box_text(*box));
    return EXIT_OK;
}

// The box password of a command that opens a box, when it asks for one.
bool box_password(const CommandLine& line, const char* option, const char* env,
                  const char* prompt, std::string& out, std::string& error) {
    // Without the option the call succeeds and leaves the password empty, which is how a box
    // without one is addressed. False comes only from read_secret; the callers then print the
    // error and leave with the usage status, before any request is sent.
    out.clear();
    if (!line.has(option)) return true;
    return read_secret(env, prompt, out, error);
}

corvane::BoxHandle handle_of(const CommandLine& line, const std::string& number,
                             const std::string& password) {
    // Type and password come from the command line as a whole, so the boxes of one command share
    // both: removing 2, 3 and 5 makes three handles that differ in their number alone.
    return corvane::BoxHandle(box_type_of(line), number.c_str(), password.c_str());
}

// The settings a create or modify command gives; the others stay as `box` has them.
void apply_settings(const CommandLine& line, corvane::BoxInfo& box) {
    // A setter runs only when its option was given, which lets one function serve both commands:
    // create fills in its defaults beforehand, modify starts from the device's present record. The
    // password is not handled here; both callers set it afterwards.
    if (line.has("name")) box.set_name(line.value("name").c_str());
    if (line.has("owner")) box.set_owner_id(line.value("owner").c_str());
    // The parser accepts only local and network, so the other branch stands for local. The
    // permission below works the same way with private.
    if (line.has("owner-type"))
        box.set_owner_type(line.value("owner-type") == "network" ? corvane::OWNER_TYPE_NETWORK_USER
                                                                 : corvane::OWNER_TYPE_LOCAL_USER);
    if (line.has("permission"))
        box.set_security_mode(line.value("permission") == "shared" ? corvane::SECURITY_MODE_SHARED
                                                                   : corvane::SECURITY_MODE_PRIVATE);
    // The parser has limited the text to digits of at most 4294967295, the largest value of a
    // 32-bit unsigned, so the narrowing cast loses nothing. The same limit holds for the storage
    // days.
    if (line.has("quota"))
        box.set_disk_quota(static_cast<unsigned>(std::strtoul(line.value("quota").c_str(), nullptr, 10)));
    if (line.has("storage-days"))
        box.set_preservation_period(
            static_cast<unsigned>(std::strtoul(line.value("storage-days").c_str(), nullptr, 10)));
    if (line.has("overwrite")) box.set_overwrite(line.value("overwrite") == "on");
}

// --- the commands ----------------------------------------------------------------------------

int box_list(Session& session, const CommandLine& line) {
    const std::string which = line.value("type", "all");
    // The word all, which is also the default, becomes BOX_TYPE_RESERVED; that value asks for both
    // kinds in one request.
    const BOX_TYPE type = which == "user"  ? corvane::BOX_TYPE_USER
                          : which == "fax" ? corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX
                                           : corvane::BOX_TYPE_RESERVED;
    const unsigned chunk = static_cast<unsigned>(std::strtoul(line.value("chunk", "100").c_str(), nullptr, 10));
    // Both kinds at once give two results for the one request: user boxes, then fax boxes.
    const size_t kinds = type == corvane::BOX_TYPE_RESERVED ? 2 : 1;
    auto created = session.call<&Client::service_create_box_enum>(type, chunk);

    std::vector<corvane::BoxListInfo> rows;
    std::string reason;
    // A kind that failed does not end the loop, since the other kind may have an enumeration on
    // the device that still has to be read and destroyed.
    for (size_t k = 0; k < kinds; ++k) {
        const std::string why = failure(created, k);
        if (!why.empty()) {
            // The first reason is the one reported at the end; later ones do not replace it.
            if (reason.empty()) reason = why;
            continue;
        }
        // An empty reason from failure guarantees that the result at this index exists, so it may
        // be dereferenced.
        const unsigned handle = created.results[k]->get_enumeration();
        auto listed = session.call<&Client::service_get_box_info_enum>(handle);
        const std::string list_why = failure(listed);
        if (list_why.empty()) {
            // The rows are copied, because the reply they come from ends with this pass of the
            // loop. With both kinds asked for, the user boxes come before the fax boxes.
            for (const corvane::BoxListInfo& row : listed.results[0]->get_list())
                rows.push_back(row);
        } else if (reason.empty()) {
            reason = list_why;
        }
        // The enumeration holds memory on the device until it is destroyed.
        auto destroyed = session.call<&Client::service_destroy_box_enum>(handle);
        // The rows are already in hand, so a failed destroy is only a warning and does not change
        // the exit status. It goes to standard error, which keeps JSON on standard output readable
        // for programs.
        const std::string destroy_why = failure(destroyed);
        if (!destroy_why.empty())
            std::fprintf(stderr, "corvane: warning: the device kept enumeration %u: %s\n", handle,
                         printable(destroy_why).c_str());
    }
    // One failed kind fails the whole command. Nothing has been printed on standard output yet, so
    // a partial list is never taken for a complete one.
    if (!reason.empty()) return fail(reason);

    if (line.json) {
        Json json;
        json.begin_object().key("boxes").begin_array();
        for (const corvane::BoxListInfo& row : rows) {
            json.begin_object();
            json.key("type").value(type_word(row.get_type()));
            json.key("number");
            json_number(json, row.get_no());
            json.key("name").value(row.get_name());
            json.key("owner").value(row.get_owner_id());
            json.key("owner_type").value(owner_word(row.get_owner_type()));
            json.key("permission").value(permission_word(row.get_security_mode()));
            // A listing row tells whether a password is required, whereas a full box record is
            // tested for a password text; hence a key different from the one in box_json.
            json.key("password_required").value(row.get_password_required());
            json.end_object();
        }
        json.end_array().end_object();
        print(json.text() + "\n");
        return EXIT_OK;
    }
    Table table({"TYPE", "NUMBER", "NAME", "OWNER", "OWNER TYPE", "PERMISSION", "PASSWORD"});
    // The seven cells follow the order of the header above; a new column needs a change in both
    // places.
    for (const corvane::BoxListInfo& row : rows)
        table.add({type_word(row.get_type()), row.get_no(), row.get_name(), row.get_owner_id(),
                   owner_word(row.get_owner_type()), permission_word(row.get_security_mode()),
                   row.get_password_required() ? "required" : "-"});
    print(table.text());
    return EXIT_OK;
}

int box_show(Session& session, const CommandLine& line) {
    std::string password, error;
    if (!box_password(line, "box-password", "CORVANE_BOX_PASSWORD", "Box password: ", password, error))
        return fail(error, EXIT_USAGE);
    // The parser demands exactly one decimal word for this command, so the first word is present.
    const corvane::BoxHandle handle = handle_of(line, line.words[0], password);
    auto shown = session.call<&Client::service_box_get_info>(handle);
    const std::string why = failure(shown);
    if (!why.empty()) return fail(why);
    return print_box(line, *shown.results[0]);
}

// The numbers and names of the boxes of one type; false when the listing failed.
bool box_numbers(Session& session, BOX_TYPE type, std::map<std::string, std::string>& out) {
    // The map goes from number to name. It is cleared first, so a failed listing leaves it empty
    // instead of holding an earlier result.
    out.clear();
    auto created = session.call<&Client::service_create_box_enum>(type, 100u);
    if (!failure(created).empty()) return false;
    const unsigned handle = created.results[0]->get_enumeration();
    auto listed = session.call<&Client::service_get_box_info_enum>(handle);
    // The outcome is noted before the destroy call below, so the enumeration is released after a
    // failed read too.
    const bool ok = failure(listed).empty();
    // The map is keyed by the number alone, so rows of another type are dropped; otherwise a user
    // box and a fax box with the same number would fall into one entry.
    if (ok)
        for (const corvane::BoxListInfo& row : listed.results[0]->get_list())
            if (row.get_type() == type) out[row.get_no()] = row.get_name();
    // The reply is not examined: it has no bearing on the names already read.
    session.call<&Client::service_destroy_box_enum>(handle);
    return ok;
}

int box_create(Session& session, const CommandLine& line) {
    std::string password, error;
    if (!box_password(line, "box-password", "CORVANE_BOX_PASSWORD", "New box password: ", password,
                      error))
        return fail(error, EXIT_USAGE);
    // Without --number the value is an empty text, which leaves the choice of the number to the
    // device.
    corvane::BoxInfo box(corvane::BoxPath(box_type_of(line), line.value("number").c_str()));
    // The order matters: the defaults come first, then the options given, which may replace them.
    // Set after apply_settings, the defaults would undo --owner-type and --permission.
    box.set_owner_type(corvane::OWNER_TYPE_LOCAL_USER);
    box.set_security_mode(corvane::SECURITY_MODE_PRIVATE);
    apply_settings(line, box);
    box.set_pass(password.c_str());
    // The device's answer does not say which number it gave a box created without one: it is
    // the one that is new in the listing, under the name asked for.
    const BOX_TYPE type = box_type_of(line);
    std::map<std::string, std::string> before;
    // This listing has to come before the create call, or the new box would already count as old.
    // With --number it is skipped, and if it fails the box is created all the same, without the
    // search for its number.
    const bool find_number = !line.has("number") && box_numbers(session, type, before);
    auto created = session.call<&Client::service_box_create>(box);
    const std::string why = failure(created);
    if (!why.empty()) return fail(why);
    const auto* made = dynamic_cast<const corvane::BoxInfo*>(&created.results[0]->get_base_box_info());
    if (!made) return fail("the device answered with another kind of box");
    // The reply is read-only, and the number may have to be filled in, so a copy is what gets
    // printed.
    corvane::BoxInfo shown(*made);
    // The number asked for takes precedence over what the reply says.
    if (line.has("number")) shown.set_no(line.value("number"));
    std::map<std::string, std::string> after;
    if (find_number && box_numbers(session, type, after)) {
        std::vector<std::string> fresh;
        // A box counts as new when its number was absent before and its name is the one asked for.
        // With 1 and 2 before, and 1, 2 and 5 after, 5 is taken if it bears that name.
        for (const auto& entry : after)
            if (!before.count(entry.first) && entry.second == line.value("name")) fresh.push_back(entry.first);
        // Two or more candidates, for instance when someone else created a box of the same name
        // meanwhile, cannot be told apart, so the number then stays unset.
        if (fresh.size() == 1) shown.set_no(fresh[0]);
    }
    // The box exists at this point, so a missing number is a warning and the command still
    // succeeds.
    if (!*shown.get_no())
        std::fprintf(stderr, "corvane: warning: the device did not tell the new box's number; "
                             "'corvane box list' shows it\n");
    print(line.json ? box_json(shown) : box_text(shown));
    return EXIT_OK;
}

int box_modify(Session& session, const CommandLine& line) {
    std::string password, new_password, error;
    // The present password is asked for first and the new one after it; if the first cannot be
    // had, the second is not asked for.
    if (!box_password(line, "box-password", "CORVANE_BOX_PASSWORD", "Box password: ", password, error) ||
        !box_password(line, "new-password", "CORVANE_NEW_BOX_PASSWORD", "New box password: ",
                      new_password, error))
        return fail(error, EXIT_USAGE);
    // The handle opens the box and carries its present password, even when the command is about to
    // change it.
    const corvane::BoxHandle handle = handle_of(line, line.words[0], password);
    // A change sends every setting, so the box's present settings come first.
    auto current = session.call<&Client::service_box_get_info>(handle);
    std::string why = failure(current);
    if (!why.empty()) return fail(why);
    const auto* present =
        dynamic_cast<const corvane::BoxInfo*>(&current.results[0]->get_base_box_info());
    if (!present) return fail("the device answered with another kind of box");
    // Starting from a copy of the device's record is what keeps the settings without an option as
    // they are.
    corvane::BoxInfo box(*present);
    apply_settings(line, box);
    // The record needs a password in either case: the new one, or else the one the box was opened
    // with. Sending the latter back keeps a plain change of the name from touching the password.
    box.set_pass(line.has("new-password") ? new_password.c_str() : password.c_str());
    // Two passwords may travel here: the handle holds the old one for access, the record the one
    // to be stored.
    auto changed = session.call<&Client::service_box_modify>(handle, box);
    why = failure(changed);
    if (!why.empty()) return fail(why);
    // What is printed is the box as the device answered, not the record that was sent.
    return print_box(line, *changed.results[0]);
}

int box_remove(Session& session, const CommandLine& line) {
    std::string password, error;
    if (!box_password(line, "box-password", "CORVANE_BOX_PASSWORD", "Box password: ", password, error))
        return fail(error, EXIT_USAGE);
    // Builds the question's text, such as "remove user boxes 2 5" for two numbers or "remove fax
    // box 7" for one.
    std::string what = std::string("remove ") + (line.has("fax") ? "fax box" : "user box") +
                       (line.words.size() > 1 ? "es" : "");
    for (const std::string& number : line.words) what += " " + number;
    std::string refusal;
    // The question comes before any request is sent, so a refusal leaves the device as it was.
    if (!confirmed(line.has("yes"), what, refusal)) return fail(refusal, EXIT_USAGE);
    std::vector<corvane::BoxHandle> handles;
    for (const std::string& number : line.words) handles.push_back(handle_of(line, number, password));
    auto removed = session.call<&Client::service_box_remove>(handles);
    const std::string why = failure(removed);
    // A failed result code does not mean that nothing was removed: the answer may carry rows that
    // name the boxes refused. Only a missing answer, or a failure without such rows, ends the
    // command here.
    const bool answered =
        removed.status.kind == CallStatus::ANSWERED && !removed.results.empty();
    // Without per-box rows the device refused the request as a whole.
    if (!why.empty() && (!answered || !removed.results[0]->has_error() ||
                         removed.results[0]->get_error_box_count() == 0))
        return fail(why);

    struct Refusal {
        corvane::BoxPath path;
        std::string reason;
    };
    std::vector<Refusal> refused;
    if (answered) {
        const corvane::ResultInfo_RemovedBoxList& list = *removed.results[0];
        for (unsigned i = 0; i < list.get_error_box_count(); ++i) {
            const int at = static_cast<int>(i);
            // When there is no message for the code, the code itself is shown after the word
            // result, so the refusal is never without a reason.
            const char* text = corvane::SoapConst::get_fault_msg(list.get_result_code_at(at));
            refused.push_back({corvane::BoxPath(list.get_box_type_at(at), list.get_box_no_at(at)),
                               text ? text : std::string("result ") + list.get_result_code_at(at)});
        }
    }
    // What was removed is worked out as the boxes asked for minus those refused: asked for 2, 3
    // and 5 with 3 refused, it is 2 and 5.
    std::vector<corvane::BoxPath> gone;
    for (const corvane::BoxHandle& h : handles) {
        const corvane::BoxPath path(h.get_type(), h.get_no());
        bool was_refused = false;
        for (const Refusal& r : refused) was_refused = was_refused || r.path == path;
        if (!was_refused) gone.push_back(path);
    }
    // fail is used here only to write the message; its return value is dropped, as the exit status
    // is decided at the end for all boxes together.
    for (const Refusal& r : refused)
        fail(std::string(type_word(r.path.get_type())) + " box " + r.path.get_no() +
             " not removed: " + r.reason);

    if (line.json) {
        Json json;
        json.begin_object().key("removed").begin_array();
        for (const corvane::BoxPath& p : gone) {
            json.begin_object().key("type").value(type_word(p.get_type())).key("number");
            json_number(json, p.get_no());
            json.end_object();
        }
        // Both arrays are written even when empty, so a program can rely on the two keys.
        json.end_array().key("refused").begin_array();
        for (const Refusal& r : refused) {
            json.begin_object().key("type").value(type_word(r.path.get_type())).key("number");
            json_number(json, r.path.get_no());
            json.key("reason").value(r.reason).end_object();
        }
        json.end_array().end_object();
        print(json.text() + "\n");
    } else if (!gone.empty()) {
        // The table is left out when no box was removed; the messages above then say everything.
        Table table({"TYPE", "NUMBER", "RESULT"});
        for (const corvane::BoxPath& p : gone) table.add({type_word(p.get_type()), p.get_no(), "removed"});
        print(table.text());
    }
    // A single refusal makes the status a failure, although the other boxes are gone by then.
    return refused.empty() ? EXIT_OK : EXIT_FAILED;
}

int box_quota(Session& session, const CommandLine& line) {
    // The number is optional for this command; without it the request carries 0.
    const unsigned number =
        line.words.empty() ? 0u : static_cast<unsigned>(std::strtoul(line.words[0].c_str(), nullptr, 10));
    auto answer = session.call<&Client::service_box_maximum_quota_size>(number);
    const std::string why = failure(answer);
    if (!why.empty()) return fail(why);
    const unsigned size = answer.results[0]->get_maxsize();
    if (line.json) {
        Json json;
        json.begin_object().key("maximum_quota").value(static_cast<unsigned long long>(size)).end_object();
        print(json.text() + "\n");
    } else {
        print(key_value_text({{"maximum quota", std::to_string(size)}}));
    }
    return EXIT_OK;
}

// Boxes in requests of at most this many, so that a terminal can show the progress.
constexpr unsigned FILL_STEP = 100;

// Creates the boxes in consecutive requests and stops at the first refusal. 250 boxes from number
// 1 become three requests: 100 from 1, 100 from 101 and 50 from 201.
int box_fill(Session& session, const CommandLine& line) {
    const unsigned count = static_cast<unsigned>(std::strtoul(line.value("count").c_str(), nullptr, 10));
    const unsigned first =
        static_cast<unsigned>(std::strtoul(line.value("first", "1").c_str(), nullptr, 10));
    const BOX_TYPE type = box_type_of(line);
    // The bar redraws its own line, which makes sense only on a terminal, so it is dropped when
    // standard error goes elsewhere.
    const bool progress = isatty(fileno(stderr)) != 0 && !line.json;
    unsigned created = 0;
    std::string refusal;
    // Stays -1 unless the device names a box, which tells a refusal of one box from a failure of
    // the whole request in the output below.
    int refused_number = -1;
    // There is no step in the loop head: done grows inside the body. Any text in refusal ends the
    // loop.
    for (unsigned done = 0; done < count && refusal.empty();) {
        const unsigned step = std::min(FILL_STEP, count - done);
        auto answer = session.call<&Client::service_add_box_maxtest>(type, first + done, step);
        // failure is consulted only when there is no answer at all. An answer with a failed code
        // is examined further, because it still tells how many boxes were created.
        if (answer.status.kind != CallStatus::ANSWERED || answer.results.empty()) {
            refusal = failure(answer);
            break;
        }
        const corvane::ResultInfo_Maxtest& r = *answer.results[0];
        // Added before the refusal is looked at, so boxes created ahead of the refused one in the
        // same request are counted.
        created += r.get_registered_count();
        if (r.get_first_refused_index() >= 0) {
            // The index counts from the start of this request: with first 1, done 100 and index 4,
            // the refused box is number 105.
            refused_number = static_cast<int>(first + done) + r.get_first_refused_index();
            const char* text = corvane::SoapConst::get_fault_msg(
                std::to_string(r.get_first_refusal_code()).c_str());
            refusal = text ? text : "device code " + std::to_string(r.get_first_refusal_code());
        } else if (r.get_result_code() != corvane::RESULT_SUCCESS) {
            // A failed code without an index concerns the request as a whole, so no box number is
            // recorded.
            refusal = Session::reason_of(r);
        }
        done += step;
        if (progress) {
            const unsigned width = 40;
            // With 100 of 250 boxes done, 100 * 40 / 250 fills 16 of the 40 places.
            const unsigned filled = static_cast<unsigned>(
                static_cast<unsigned long long>(done) * width / count);
            // The carriage return puts the cursor back to the start of the line, so each bar
            // overwrites the one before.
            std::fprintf(stderr, "\r[%s%s] %u/%u", std::string(filled, '#').c_str(),
                         std::string(width - filled, ' ').c_str(), done, count);
            // The line is ended after the last bar; without this the next message would be written
            // onto it.
            if (done == count || !refusal.empty()) std::fputc('\n', stderr);
        }
    }
    if (line.json) {
        Json json;
        json.begin_object()
            .key("asked").value(static_cast<unsigned long long>(count))
            .key("created").value(static_cast<unsigned long long>(created));
        json.key("first_refused");
        if (refused_number >= 0) json.value(static_cast<unsigned long long>(refused_number));
        else json.null();
        json.end_object();
        print(json.text() + "\n");
    } else {
        print(key_value_text({{"asked", std::to_string(count)}, {"created", std::to_string(created)}}));
    }
    // The counts are printed before this point in either case; the refusal decides only the
    // message and the status.
    if (refusal.empty()) return EXIT_OK;
    if (refused_number >= 0)
        return fail(std::string(type_word(type)) + " box " + std::to_string(refused_number) +
                    " not created: " + refusal);
    return fail(refusal);
}

// The polling box's two settings, changed first when asked; the other one stays as it is.
int box_polling(Session& session, const CommandLine& line) {
    auto shown = session.call<&Client::service_get_pollingbox_information>();
    std::string why = failure(shown);
    if (!why.empty()) return fail(why);
    const auto* info = dynamic_cast<const corvane::FaxSendBoxInfo*>(&shown.results[0]->get_base_box_info());
    if (!info) return fail("the device answered with another kind of box");
    // The modify call takes both settings, so both are read beforehand: with only --overwrite
    // given, the auto-delete value goes back just as it was read.
    bool auto_delete = info->is_auto_delete();
    bool overwrite = info->get_overwrite_faxsend();
    if (line.has("auto-delete") || line.has("overwrite")) {
        if (line.has("auto-delete")) auto_delete = line.value("auto-delete") == "on";
        if (line.has("overwrite")) overwrite = line.value("overwrite") == "on";
        why = failure(session.call<&Client::service_fax_send_box_modify>(auto_delete, overwrite));
        if (!why.empty()) return fail(why);
        // The settings are read once more after the change, so the output shows what the device
        // now holds and not merely what was asked for.
        auto again = session.call<&Client::service_get_pollingbox_information>();
        why = failure(again);
        if (!why.empty()) return fail(why);
        info = dynamic_cast<const corvane::FaxSendBoxInfo*>(&again.results[0]->get_base_box_info());
        if (!info) return fail("the device answered with another kind of box");
        auto_delete = info->is_auto_delete();
        overwrite = info->get_overwrite_faxsend();
        shown = std::move(again);
    }
    if (line.json) {
        Json json;
        json.begin_object().key("type").value("polling").key("auto_delete").value(auto_delete);
        json.key("overwrite").value(overwrite).end_object();
        print(json.text() + "\n");
    } else {
        print(key_value_text({{"type", "polling"},
                              {"auto delete", auto_delete ? "on" : "off"},
                              {"overwrite", overwrite ? "on" : "off"}}));
    }
    return EXIT_OK;
}

// Every box of one type at once; the device keeps those holding documents and names the first.
int box_remove_all(Session& session, const CommandLine& line) {
    const BOX_TYPE type = box_type_of(line);
    std::string refusal;
    if (!confirmed(line.has("yes"), std::string("remove every ") + type_word(type) + " box", refusal))
        return fail(refusal, EXIT_USAGE);
    auto removed = session.call<&Client::service_delete_all_box>(type);
    // As in box_fill, only a missing answer ends the command here; an answer with a failed code
    // may still name the first box that was kept.
    if (removed.status.kind != CallStatus::ANSWERED || removed.results.empty())
        return fail(failure(removed));
    const corvane::ResultInfo_Maxtest& r = *removed.results[0];
    // Negative when no box was kept. The value is used as a box number directly, whereas box_fill
    // adds it to the first number of its request.
    const int kept = r.get_first_refused_index();
    if (line.json) {
        Json json;
        json.begin_object().key("type").value(type_word(type)).key("first_kept");
        if (kept >= 0) json.value(static_cast<unsigned long long>(kept));
        else json.null();
        json.end_object();
        print(json.text() + "\n");
    } else {
        print(key_value_text({{"removed", std::string("every ") + type_word(type) + " box" +
                                              (kept >= 0 ? " but those holding documents" : "")}}));
    }
    if (kept >= 0) {
        // A kept box makes the command a failure even though the others may be gone, so a script
        // notices that boxes remain.
        const char* text =
            corvane::SoapConst::get_fault_msg(std::to_string(r.get_first_refusal_code()).c_str());
        return fail(std::string(type_word(type)) + " box " + std::to_string(kept) +
                    " (the first of those kept) not removed: " + (text ? text : "device code"));
    }
    if (r.get_result_code() != corvane::RESULT_SUCCESS) return fail(Session::reason_of(r));
    return EXIT_OK;
}

}  // namespace

int run_box_command(Session& session, const CommandLine& line) {
    struct Command {
        const char* name;
        int (*run)(Session&, const CommandLine&);
    };
    // A new box command needs a row here as well as one in the parser's command table, and the two
    // names must be equal.
    static const Command kCommands[] = {
        {"list", box_list},     {"show", box_show},     {"create", box_create},
        {"modify", box_modify}, {"remove", box_remove}, {"quota", box_quota},
        {"fill", box_fill},     {"polling", box_polling}, {"remove-all", box_remove_all},
    };
    for (const Command& c : kCommands)
        if (line.command == c.name) return c.run(session, line);
    // The parser lets through only the commands of its own table, so for a parsed line this
    // catches a command listed there without a handler here.
    return fail("unknown box command " + line.command, EXIT_USAGE);
}

}  // namespace corvane_cli
