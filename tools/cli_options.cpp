/*
 * Turns the program's arguments into a CommandLine and produces the help, the bash completion and
 * the manual page from the same tables, so a new row shows up in all of them. The arguments are
 * walked once from left to right: the group and the command come first, and they decide which
 * options may follow. Values are checked as they are met; the number of words and the required
 * options are checked after the walk, unless help, the version or a generated text was asked for.
 * Checks report by returning false with a one-line reason in the error argument.
 */
#include "cli_options.h"

#include "device_config.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace corvane_cli {
namespace {

// One option: its name, the name of its value (null for a flag), the commands that take it as
// "group.command" words (null: every command, a global option) and its help line.
struct OptionSpec {
    // Written without the two dashes. The same name may occur in several rows that belong to
    // different commands.
    const char* name;
    // Also decides the parsing: with a name here, the option takes the text after "=" or the next
    // argument; with null, an inline value is an error.
    const char* value_name;
    // The words are separated by blanks and compared whole by takes.
    const char* commands;
    // A line break here starts a new indented line in the help and becomes a blank in the manual
    // page.
    const char* help;
};

// The order of the rows is the order in the help and the manual page. find_option takes the first
// row that fits, so rows with the same name must not share a command. Such rows can differ in
// kind: --overwrite takes on or off with box create, but is a plain flag with doc move. Options
// that accept fixed words or a range also need a row in check_value.
const OptionSpec kOptions[] = {
    {"device", "HOST", nullptr,
     "the device: a name, an address, or an endpoint URL beginning with http\n"
     "(default: CORVANE_DEVICE, the configuration file, else an embedded simulator\n"
     "on 127.0.0.1; see below)"},
    {"port", "N", nullptr, "the device's port (default 9090, or 9091 with --tls)"},
    {"tls", nullptr, nullptr, "HTTPS; the device's certificate and name are verified"},
    {"ca", "FILE", nullptr, "CA certificates (PEM) to verify the device with\n(default: the system's)"},
    {"user", "NAME", nullptr, "the login account's user"},
    {"password", nullptr, nullptr,
     "read the account's password from CORVANE_PASSWORD, else ask for it"},
    {"json", nullptr, nullptr, "print JSON instead of a table"},
    {"log", "FILE", nullptr, "append the library's log lines to FILE"},
    {"timeout", "SECONDS", nullptr,
     "give up when a connection or an answer goes this long without a byte\n"
     "(default 30); a download that keeps moving is not cut off"},
    {"help", nullptr, nullptr, "this text (also: corvane help [COMMAND...])"},
    {"version", nullptr, nullptr, "the versions of corvane, its SOAP runtime and TLS library"},
    {"bash-completion", nullptr, nullptr, "print a bash completion script for corvane"},
    {"man-page", nullptr, nullptr, "print corvane's manual page (roff)"},

    {"type", "TYPE", "box.list", "user, fax or all (default all)"},
    {"chunk", "N", "box.list", "boxes per answer of the device (default 100)"},
    {"fax", nullptr,
     "box.show box.create box.modify box.remove box.fill doc.list doc.rename doc.move doc.remove "
     "thumbs.thumbs preview.preview download.download",
     "a fax confidential-reception box (default: a user box)"},
    {"box-password", nullptr,
     "box.show box.modify box.remove doc.list doc.rename doc.move doc.remove thumbs.thumbs "
     "preview.preview download.download",
     "read the box's password from CORVANE_BOX_PASSWORD, else ask for it"},
    {"box-password", nullptr, "box.create",
     "give the new box a password: CORVANE_BOX_PASSWORD, else ask for it"},
    {"number", "N", "box.create", "the new box's number (default: the device picks one)"},
    {"name", "NAME", "box.create box.modify", "the box's name"},
    {"owner", "ID", "box.create box.modify", "the owner's user id"},
    {"owner-type", "TYPE", "box.create box.modify", "local or network (default local)"},
    {"permission", "MODE", "box.create box.modify", "private or shared (default private)"},
    {"quota", "N", "box.create box.modify", "the box's quota (user boxes)"},
    {"storage-days", "N", "box.create box.modify",
     "delete documents after N days; 0 keeps them (user boxes)"},
    {"overwrite", "on|off", "box.create box.modify",
     "a document may replace one of the same name (user boxes)"},
    {"new-password", nullptr, "box.modify",
     "change the box's password: CORVANE_NEW_BOX_PASSWORD, else ask for it"},
    {"polling", nullptr, "doc.list doc.rename doc.remove", "the fax polling box, which has no number"},
    {"to", "BOX", "doc.move", "the box the documents go to (a user box unless --to-fax)"},
    {"to-fax", nullptr, "doc.move", "the target is a fax confidential-reception box"},
    {"to-box-password", nullptr, "doc.move",
     "read the target box's password from CORVANE_TO_BOX_PASSWORD, else ask for it"},
    {"overwrite", nullptr, "doc.move", "replace a document of the same name in the target box"},
    {"all", nullptr, "doc.remove", "every document of the box"},
    {"auto-delete", "on|off", "box.polling",
     "delete a polled document once it was fetched"},
    {"overwrite", "on|off", "box.polling",
     "a document may replace one of the same name in the polling box"},
    {"fax", nullptr, "box.remove-all", "the fax confidential-reception boxes (default: the user boxes)"},
    {"yes", nullptr, "box.remove-all", "do it without asking (needed without a terminal)"},
    {"yes", nullptr, "box.remove doc.remove",
     "do it without asking (without a terminal, --yes is needed for box remove and\n"
     "doc remove --all)"},
    {"chunk", "N", "doc.list", "documents per answer of the device (default 100)"},
    {"count", "N", "box.fill", "how many boxes to create"},
    {"first", "N", "box.fill", "the first box's number (default 1)"},
    {"method", "METHOD", "login.login", "local or network (default: the device's own)"},
    {"chunk", "N", "users.list", "users per answer of the device (default 100)"},
    {"encoding", "NAME", "users.add address.add address.add-groups",
     "utf-8, shift_jis or auto (default: UTF-8 when the file is valid UTF-8)"},
    {"out", "DIR", "thumbs.thumbs preview.preview download.download",
     "the folder the files go to (created when missing)"},
    {"polling", nullptr, "thumbs.thumbs preview.preview download.download",
     "the fax polling box, which has no number: give no BOX"},
    {"html", nullptr, "thumbs.thumbs",
     "also write index.html, a contact sheet of the thumbnails, into the folder"},
    {"each-page", nullptr, "download.download", "one file per page (default: one per document)"},
    {"color", "MODE", "download.download",
     "full, gray, bw, auto, auto-bw or auto-gray (default auto)"},
    {"type", "TYPE", "download.download", "tiff, pdf or jpeg (default pdf)"},
    {"http-port", "N", "sim.serve", "the HTTP port on 127.0.0.1 (default 9090; 0: any free port)"},
    {"https-port", "N", "sim.serve",
     "also serve HTTPS on this port of 127.0.0.1 (0: any free port; default none)"},
    {"exit-after", "SECONDS", "sim.serve", "stop by itself after this long (default: at Ctrl-C)"},
};

// One command. It is identified by group and name together, since a name such as list occurs in
// several groups.
struct CommandSpec {
    const char* group;  // "box", "doc", ...; a command of its own is its own group
    const char* name;
    // Printed in the usage line and after "missing" when words are lacking; an empty text means
    // that the command takes none.
    const char* words;  // synopsis of the positional words
    // Both limits are inclusive, and the words that name the group and the command are not
    // counted.
    size_t min_words;
    size_t max_words;
    const char* summary;
};

// The word limits are enforced here for the groups without a check of their own. For doc, thumbs,
// preview and download, check_doc_words and check_picture_words hold the limits that count, so a
// change for those commands has to be made there.
const CommandSpec kCommands[] = {
    {"box", "list", "", 0, 0, "list the boxes"},
    {"box", "show", "NUMBER", 1, 1, "show one box's settings"},
    {"box", "create", "", 0, 0, "create a box"},
    {"box", "modify", "NUMBER", 1, 1, "change a box's settings (the others stay as they are)"},
    {"box", "remove", "NUMBER...", 1, 64, "remove boxes"},
    {"box", "quota", "[NUMBER]", 0, 1, "the largest quota a user box may get"},
    {"box", "fill", "", 0, 0, "create many boxes, numbered from --first on"},
    {"box", "polling", "", 0, 0,
     "show the fax polling box's settings; change them with --auto-delete, --overwrite"},
    {"box", "remove-all", "", 0, 0,
     "remove every user box (with --fax, every fax box); those holding documents stay"},
    {"address", "add-groups", "FILE.csv", 1, 1,
     "register groups in the address book (columns name, members: entry ids between blanks)"},
    {"doc", "list", "BOX", 0, 1, "list the documents of a box (with --polling, of the polling box)"},
    {"users", "list", "", 0, 0, "list the device's users"},
    {"users", "add", "FILE.csv", 1, 1,
     "register the users of a CSV file (columns login, name, and reading, id if wanted)"},
    {"address", "add", "FILE.csv", 1, 1,
     "register people in the address book (columns name, and reading, mail, fax)"},
    {"login", "login", "", 0, 0,
     "log in as --user, then out again: checks the account (needs --user)"},
    {"auth-status", "auth-status", "", 0, 0, "the authentication the device uses"},
    {"doc", "rename", "BOX NAME NEW-NAME", 2, 3, "rename a document"},
    {"doc", "move", "BOX NAME... --to BOX", 2, 65, "move documents to another box"},
    {"doc", "remove", "BOX NAME...|--all", 1, 65, "remove documents, or all of a box with --all"},
    {"thumbs", "thumbs", "BOX --out DIR", 0, 1,
     "write the thumbnails of a box's documents into DIR and list them"},
    {"preview", "preview", "BOX NAME PAGE --out DIR", 2, 3,
     "write the preview of one page of a document into DIR"},
    {"download", "download", "BOX NAME... --out DIR", 1, 65,
     "download documents into DIR, a file per document or per page"},
    {"sim", "reset", "", 0, 0, "put the samples back in the embedded simulator's state"},
    {"sim", "serve", "", 0, 0,
     "run the embedded simulator, with its state, for other programs on 127.0.0.1"},
};

// A command of its own ("login") is its own group and takes no command word.
bool is_single(const CommandSpec& c) { return std::strcmp(c.group, c.name) == 0; }

// A first word that must be followed by a command word. Commands that stand alone are not listed
// in this table; the help takes them from the command table.
struct GroupSpec {
    const char* name;
    const char* summary;
};

// A group listed here needs at least one row with the same group word in kCommands; without one,
// no command word would be accepted after it.
const GroupSpec kGroups[] = {
    {"box", "the document boxes"},
    {"doc", "the documents in a box"},
    {"users", "the device's users"},
    {"address", "the device's address book"},
    {"sim", "the embedded simulator"},
};

// False for a command of its own such as login, which the parser looks for before it comes here.
bool is_group(const std::string& name) {
    for (const GroupSpec& g : kGroups)
        if (name == g.name) return true;
    return false;
}

// A command of its own is found by giving its word twice, as in login and login. Null means that
// there is no such command.
const CommandSpec* find_command(const std::string& group, const std::string& name) {
    for (const CommandSpec& c : kCommands)
        if (group == c.group && name == c.name) return &c;
    return nullptr;
}

// `command` is "group.command"; a global option goes with every command.
bool takes(const OptionSpec& o, const std::string& command) {
    if (!o.commands) return true;
    // Splitting into words keeps names apart that begin alike: box.remove does not match
    // box.remove-all, as a search for a substring would.
    std::istringstream list(o.commands);
    std::string word;
    while (list >> word)
        if (word == command) return true;
    return false;
}

// While the group or the command is still unknown, the command text is "." or "box." and matches
// no row, so only global options are found. That is why the options of a command have to come
// after its words.
const OptionSpec* find_option(const std::string& name, const std::string& command) {
    for (const OptionSpec& o : kOptions)
        if (name == o.name && takes(o, command)) return &o;
    return nullptr;
}

// Whether some command takes the option, for telling a misplaced option from an unknown one.
bool known_option(const std::string& name) {
    // Tries the name with all commands in turn; global options match at the first of them.
    for (const CommandSpec& c : kCommands)
        if (find_option(name, std::string(c.group) + "." + c.name)) return true;
    return false;
}

// Gives the form the option table uses; for a command of its own the word appears twice, as in
// login.login.
std::string qualified(const CommandLine& line) { return line.group + "." + line.command; }

bool parse_unsigned(const std::string& text, unsigned long low, unsigned long high,
                    unsigned long& out) {
    // strtoul by itself would accept leading blanks and a sign, and would turn "-1" into a huge
    // number. Testing for digits first shuts these out, along with the empty text.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoul reports an overflow through errno but does not reset it on success, so an old value
    // would look like an overflow.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno != 0 || value < low || value > high) return false;
    // Written only on success, so a failed call leaves the caller's number as it was. Both limits
    // are part of the range.
    out = value;
    return true;
}

// Which values an option accepts, when it is not free text; the check that goes with it.
bool check_value(const std::string& name, const std::string& value, const std::string& command,
                 std::string& error) {
    struct Choice {
        const char* option;
        const char* allowed;
        const char* command;  // the command whose option it is; null for any
    };
    // For options with a row for one command and another for any, the specific row must come
    // first. With download, --type is checked against tiff, pdf and jpeg; with box list, that row
    // is skipped and the next one applies.
    static const Choice kChoices[] = {
        {"type", "tiff pdf jpeg", "download.download"},
        {"type", "user fax all", nullptr},
        {"owner-type", "local network", nullptr},
        {"permission", "private shared", nullptr},
        {"overwrite", "on off", nullptr},
        {"auto-delete", "on off", nullptr},
        {"method", "local network", nullptr},
        {"encoding", "utf-8 shift_jis auto", nullptr},
        {"color", "full gray bw auto auto-bw auto-gray", nullptr},
    };
    for (const Choice& c : kChoices) {
        if (name != c.option || (c.command && command != c.command)) continue;
        // The value must equal one whole word of the list, so "user fax" is refused although the
        // text occurs in it.
        std::istringstream list(c.allowed);
        std::string word;
        while (list >> word)
            if (word == value) return true;
        // The message names the option and what it accepts, but not what was typed.
        error = "--" + name + " takes one of: " + c.allowed;
        return false;
    }
    struct Range {
        const char* option;
        unsigned long low, high;
    };
    // These ranges go by the option's name alone, so --chunk has the same limits for boxes,
    // documents and users. The upper limits also protect the later conversions: 2147483647 is the
    // largest 32-bit int and 4294967295 the largest 32-bit unsigned.
    static const Range kRanges[] = {
        {"port", 1, 65535},        {"timeout", 1, 3600},
        {"chunk", 1, 10000},       {"number", 1, 2147483647},
        {"count", 1, 100000},      {"first", 1, 2147483647},
        {"quota", 0, 4294967295UL}, {"storage-days", 0, 4294967295UL},
        {"http-port", 0, 65535},   {"https-port", 0, 65535},
        {"exit-after", 1, 31536000},
    };
    for (const Range& r : kRanges) {
        unsigned long parsed = 0;
        if (name != r.option) continue;
        if (parse_unsigned(value, r.low, r.high, parsed)) return true;
        error = "--" + name + " takes a number from " + std::to_string(r.low) + " to " +
                std::to_string(r.high);
        return false;
    }
    // Among the options without fixed words or a range, only --name and --owner may be empty, so
    // box modify can send an empty owner. An empty file, folder, user or device name is refused
    // here.
    if (value.empty() && name != "name" && name != "owner") {
        error = "--" + name + " needs a value";
        return false;
    }
    return true;
}

// The words of a document command: the box (none for the polling box, which is named by
// --polling), then the document names the command takes.
bool check_doc_words(const CommandLine& out, const CommandSpec& command, std::string& error) {
    // The polling box takes no number, so with --polling the first word is already a document
    // name. This can be judged only after the whole line is read, since the option may follow the
    // words.
    const bool polling = out.has("polling");
    if (polling && out.has("fax")) {
        error = "--polling and --fax name different boxes";
        return false;
    }
    // The count below would refuse this too, but with the vaguer "unexpected argument".
    if (polling && out.command == "list" && !out.words.empty()) {
        error = "the polling box has no number";
        return false;
    }
    // Has to come before the subtraction below: with no words, taking away the box word would wrap
    // the unsigned count around to a huge number.
    if (!polling && out.words.empty()) {
        error = std::string("missing ") + command.words;
        return false;
    }
    // In "doc move 3 a b --to 5" there are three words and two names; in "doc rename a b
    // --polling" both words are names.
    const size_t names = out.words.size() - (polling ? 0 : 1);
    const bool all = out.has("all");
    // 0 and 0 remain for a listing and for remove with --all, which take no names. Rename needs
    // exactly two, the others 1 to 64.
    size_t least = 0, most = 0;
    if (out.command == "rename") least = most = 2;
    else if (out.command == "move" || (out.command == "remove" && !all)) least = 1, most = 64;
    if (names < least) {
        error = out.command == "rename" ? "missing NAME NEW-NAME"
                : out.command == "remove" ? "missing NAME... or --all" : "missing NAME...";
        return false;
    }
    if (names > most) {
        error = "unexpected argument";
        return false;
    }
    // --to is an option in form but required, so its absence is found here and not during the
    // walk.
    if (out.command == "move" && !out.has("to")) {
        error = "doc move needs --to";
        return false;
    }
    // Receives the parsed value only because the call needs a place for it; the words stay stored
    // as text.
    unsigned long number = 0;
    if (!polling && !parse_unsigned(out.words[0], 0, 2147483647, number)) {
        error = "a box number is a decimal number";
        return false;
    }
    if (out.has("to") && !parse_unsigned(out.value("to"), 0, 2147483647, number)) {
        error = "--to takes a box number";
        return false;
    }
    // Starts after the box number, or at the first word for the polling box. An empty name can
    // arrive as a quoted empty argument.
    for (size_t i = polling ? 0 : 1; i < out.words.size(); ++i)
        if (out.words[i].empty()) {
            error = "a document name cannot be empty";
            return false;
        }
    return true;
}

// The words of a picture command: the box (none with --polling), then the document names and,
// for a preview, the page.
bool check_picture_words(const CommandLine& out, std::string& error) {
    // Follows the same rule as check_doc_words: --polling and --fax exclude each other, and
    // --polling takes away the box word.
    const bool polling = out.has("polling");
    if (polling && out.has("fax")) {
        error = "--polling and --fax name different boxes";
        return false;
    }
    // The limits below build on this count. A preview takes exactly three words with a box number
    // and two with --polling; a download takes up to 64 names besides the box.
    const size_t box_words = polling ? 0 : 1;
    size_t least = box_words, most = box_words;
    if (out.command == "preview") least = most = box_words + 2;
    else if (out.command == "download") least = box_words + 1, most = box_words + 64;
    if (out.words.size() < least) {
        error = out.command == "thumbs"     ? "missing BOX (or --polling)"
                : out.command == "preview" ? "missing " + std::string(polling ? "" : "BOX ") + "NAME PAGE"
                                           : "missing " + std::string(polling ? "" : "BOX ") + "NAME...";
        return false;
    }
    if (out.words.size() > most) {
        // For thumbs with --polling the extra word is most likely a box number, so the message
        // says why it is not wanted.
        error = polling && out.command == "thumbs" ? "the polling box has no number"
                                                   : "unexpected argument";
        return false;
    }
    unsigned long number = 0;
    // The count was checked above, so without --polling there is a first word to read.
    if (!polling && !parse_unsigned(out.words[0], 0, 2147483647, number)) {
        error = "a box number is a decimal number";
        return false;
    }
    for (size_t i = box_words; i < out.words.size(); ++i) {
        // The last word of a preview is the page and must be a number from 1; the words before it
        // are document names and only need to be non-empty.
        if (out.command == "preview" && i + 1 == out.words.size()) {
            if (!parse_unsigned(out.words[i], 1, 2147483647, number)) {
                error = "PAGE is a page number from 1";
                return false;
            }
        } else if (out.words[i].empty()) {
            error = "a document name cannot be empty";
            return false;
        }
    }
    // These three commands write files, so they all need the folder.
    if (!out.has("out")) {
        error = out.command + " needs --out DIR";
        return false;
    }
    return true;
}

// Global options go into fields of their own and not into the value map. A new global option in
// the table needs a branch here as well: a name without one would be accepted by the parser and
// then have no effect. check_value has already limited the port and the timeout, so atoi gets
// digits that fit an int.
void apply_global(CommandLine& out, const std::string& name, const std::string& value) {
    if (name == "device") out.device = value;
    else if (name == "port") out.port = std::atoi(value.c_str());
    else if (name == "tls") out.tls = true;
    else if (name == "ca") out.ca_file = value;
    else if (name == "user") out.user = value;
    else if (name == "password") out.ask_password = true;
    else if (name == "json") out.json = true;
    else if (name == "log") out.log_file = value;
    else if (name == "timeout") out.timeout_seconds = std::atoi(value.c_str());
    else if (name == "help") out.help = true;
    else if (name == "version") out.version = true;
    else if (name == "bash-completion") out.print = "bash-completion";
    else if (name == "man-page") out.print = "man-page";
}

// How many edits turn `a` into `b` (for suggesting a command).
size_t edit_distance(const std::string& a, const std::string& b) {
    // A single row of the usual distance table is enough. After pass i, row[j] is the number of
    // edits from the first i letters of a to the first j letters of b; at the start it is j, for
    // inserting them all.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the value up and to the left, which the write to row[0] is about to destroy.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, as it is the diagonal for the next
            // column.
            const size_t up = row[j];
            // The cheapest of deleting, inserting and replacing a letter, where equal letters cost
            // nothing. Two swapped letters count as two edits: "lits" is 2 away from "list".
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// "unknown command" and the known ones, with the likeliest first when the word is close to
// one. The word itself is not repeated: it may be a password typed in the wrong place.
std::string unknown_word(const std::string& what, const std::string& word,
                         const std::vector<std::string>& known) {
    std::string text = "unknown " + what;
    std::string best;
    // Starting at 3 means that only words at most two edits away are suggested; beyond that the
    // list of known words has to do.
    size_t best_distance = 3;
    for (const std::string& k : known) {
        const size_t d = edit_distance(word, k);
        // The strict comparison lets the earlier word win when two are equally close.
        if (d < best_distance) {
            best_distance = d;
            best = k;
        }
    }
    if (!best.empty()) text += "; did you mean '" + best + "'?";
    text += " (known:";
    for (const std::string& k : known) text += " " + k;
    return text + ")";
}

// The words that may come first: the groups, the commands of their own, and help, which the parser
// handles itself and which is in neither table.
std::vector<std::string> top_words() {
    std::vector<std::string> words;
    for (const GroupSpec& g : kGroups) words.push_back(g.name);
    for (const CommandSpec& c : kCommands)
        if (is_single(c)) words.push_back(c.name);
    words.push_back("help");
    return words;
}

// The command words of one group in table order, used for the suggestion after a mistyped one.
std::vector<std::string> group_words(const std::string& group) {
    std::vector<std::string> words;
    for (const CommandSpec& c : kCommands)
        if (group == c.group) words.push_back(c.name);
    return words;
}

std::string option_lines(const std::string& command, bool global) {
    std::ostringstream text;
    for (const OptionSpec& o : kOptions) {
        // Splits the table in two: either the global options alone, where the command text plays
        // no part, or only the command's own.
        if ((o.commands == nullptr) != global) continue;
        if (!global && !takes(o, command)) continue;
        std::string head = std::string("  --") + o.name;
        if (o.value_name) head += std::string(" ") + o.value_name;
        std::istringstream help(o.help);
        std::string line;
        bool first = true;
        while (std::getline(help, line)) {
            // Only the first line of an option's help carries the option itself; the lines after
            // it get blanks instead.
            std::string left = first ? head : "";
            // The help text begins at column 22. "  --timeout SECONDS" has 19 characters and is
            // padded, while "  --auto-delete on|off" has exactly 22 and would touch the text, so
            // its help starts on the next line.
            if (left.size() < 22) left.resize(22, ' ');
            else left += "\n" + std::string(22, ' ');
            text << left << line << "\n";
            first = false;
        }
    }
    return text.str();
}

}  // namespace

// Covers the options that belong to a command; a flag is present with an empty text. The fallback
// must not be null, since a string is built from it. The caller gets a copy.
std::string CommandLine::value(const char* name, const char* fallback) const {
    auto it = values.find(name);
    return it == values.end() ? std::string(fallback) : it->second;
}

// What the user typed is never repeated in an error: a misplaced word may be a password meant
// for an option that reads its value from a prompt.
bool parse_command_line(int argc, char** argv, CommandLine& out, std::string& error) {
    // Set by "--", after which arguments count as words even when they begin with dashes, so a
    // document called "--draft" can be named.
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_end && arg == "--") {
            options_end = true;
            continue;
        }
        // Whatever is not a long option is handled in this branch: words, a lone "-", and options
        // with a single dash, of which only -h is known.
        if (options_end || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (!options_end && arg.size() > 1 && arg[0] == '-' && arg != "-") {
                if (arg == "-h") {
                    out.help = true;
                    continue;
                }
                error = "unknown option";
                return false;
            }
            if (out.group.empty() && arg == "help" && !out.help) {
                // "corvane help box list" is "corvane box list --help".
                out.help = true;
                continue;
            }
            if (out.group.empty()) {
                // Commands of their own are tried before groups. Group and command get the same
                // word, so the next word is already an argument.
                const CommandSpec* single = find_command(arg, arg);
                if (single && is_single(*single)) {
                    out.group = arg;
                    out.command = arg;
                    continue;
                }
                if (!is_group(arg)) {
                    error = unknown_word("command", arg, top_words());
                    return false;
                }
                out.group = arg;
            } else if (out.command.empty()) {
                // The command is matched against its group at once, because the options that
                // follow are looked up by both.
                if (!find_command(out.group, arg)) {
                    error = unknown_word(out.group + " command", arg, group_words(out.group));
                    return false;
                }
                out.command = arg;
            } else {
                // Collected without a check; how many words are right may depend on options still
                // to come.
                out.words.push_back(arg);
            }
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool has_inline_value = false;
        // Only the first equals sign separates, so "--name=a=b" gives the value "a=b".
        const size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            has_inline_value = true;
        }
        // Uses the group and command seen so far, so the same option may be accepted after the
        // command and refused before it.
        const OptionSpec* spec = find_option(name, qualified(out));
        if (!spec) {
            // Tells an option in the wrong place from one that does not exist. The name is
            // repeated in the message, the value is not.
            error = known_option(name) ? "--" + name + " does not belong to " + command_path(out)
                                       : "unknown option --" + name;
            return false;
        }
        // The next argument is taken whatever it looks like: in "--name --json" the name becomes
        // "--json". Stepping the index keeps it from being read a second time.
        if (spec->value_name) {
            if (!has_inline_value) {
                if (i + 1 >= argc) {
                    error = "--" + name + " needs " + spec->value_name;
                    return false;
                }
                value = argv[++i];
            }
            if (!check_value(name, value, qualified(out), error)) return false;
        } else if (has_inline_value) {
            // Secrets never travel on the command line, where other users can read them.
            error = (name == "password" || name == "box-password" || name == "new-password")
                        ? "--" + name + " takes no value: set the environment variable or "
                                        "answer the prompt"
                        : "--" + name + " takes no value";
            return false;
        }
        // A flag is stored with an empty text, so its presence is what counts. Giving an option
        // twice keeps the later value.
        if (spec->commands) out.values[name] = value;
        else apply_global(out, name, value);
    }
    // These requests need no complete command, so "corvane box show --help" works without a box
    // number.
    if (out.help || out.version || !out.print.empty()) return true;
    if (out.group.empty()) {
        error = "missing command";
        return false;
    }
    if (out.command.empty()) {
        error = "missing " + out.group + " command";
        return false;
    }
    // Cannot be null here: both words were matched against the table during the walk.
    const CommandSpec* command = find_command(out.group, out.command);
    // These groups have checks of their own, because the number of words depends on --polling,
    // --all or the command.
    if (out.group == "doc") {
        if (!check_doc_words(out, *command, error)) return false;
    } else if (out.group == "thumbs" || out.group == "preview" || out.group == "download") {
        if (!check_picture_words(out, error)) return false;
    } else {
        // The other commands go by the limits in the table.
        if (out.words.size() < command->min_words) {
            error = std::string("missing ") + command->words;
            return false;
        }
        if (out.words.size() > command->max_words) {
            error = "unexpected argument";
            return false;
        }
        for (const std::string& word : out.words) {
            if (out.group != "box") break;  // the other groups' words are files
            unsigned long number = 0;
            if (!parse_unsigned(word, 0, 2147483647, number)) {
                error = "a box number is a decimal number";
                return false;
            }
        }
    }
    // Options that a command cannot do without are checked one by one, as the option table has no
    // mark for them.
    if (out.group == "box" && out.command == "create" && !out.has("name")) {
        error = "box create needs --name";
        return false;
    }
    if (out.group == "box" && out.command == "fill" && !out.has("count")) {
        error = "box fill needs --count";
        return false;
    }
    // --user is a global option with a field of its own, so its text is tested and not the value
    // map.
    if (out.command == "login" && out.user.empty()) {
        error = "login needs --user";
        return false;
    }
    // The certificates are used only for verifying a TLS connection, so giving them without --tls
    // is treated as a mistake and not ignored.
    if (!out.ca_file.empty() && !out.tls) {
        error = "--ca goes with --tls";
        return false;
    }
    return true;
}

// The command as the user would type it, for messages and the usage line. A command of its own is
// named once, giving "corvane login"; with nothing parsed yet it is just "corvane".
std::string command_path(const CommandLine& line) {
    std::string path = "corvane";
    if (!line.group.empty()) path += " " + line.group;
    if (!line.command.empty() && line.command != line.group) path += " " + line.command;
    return path;
}

// Has three levels, chosen by how much of the command was given: the whole program, one group, or
// one command with its options.
std::string help_text(const CommandLine& line) {
    std::ostringstream text;
    if (line.group.empty()) {
        text << "usage: corvane [options] COMMAND [arguments]\n"
                "Manages the document boxes of a device, the documents in them, its users and\n"
                "its address book; without --device, those of an embedded simulator.\n\n"
                "commands:\n";
        for (const GroupSpec& g : kGroups) {
            std::string left = std::string("  ") + g.name;
            // resize cuts as well as pads: with the two leading blanks, a name of more than 13
            // characters would lose its end.
            left.resize(15, ' ');
            text << left << g.summary << " (corvane " << g.name << " --help)\n";
        }
        for (const CommandSpec& c : kCommands) {
            // Commands inside a group are left to the help of that group, so the first page stays
            // short.
            if (!is_single(c)) continue;
            std::string left = std::string("  ") + c.name;
            left.resize(15, ' ');
            text << left << c.summary << "\n";
        }
        text << "\noptions:\n"
             << option_lines("", true)
             << "\n" << kDeviceHelp
             << "\nexit status: 0 success, 1 the request failed (the reason is on standard\n"
                "error), 2 wrong usage, 3 the program could not set itself up, 130 stopped by\n"
                "Ctrl-C.\n";
        return text.str();
    }
    if (line.command.empty()) {
        text << "usage: corvane " << line.group << " COMMAND [arguments] [options]\n\ncommands:\n";
        for (const CommandSpec& c : kCommands) {
            if (line.group != c.group) continue;
            std::string left = std::string("  ") + c.name;
            left.resize(12, ' ');
            text << left << c.summary << "\n";
        }
        text << "\nSee 'corvane " << line.group
             << " COMMAND --help'; 'corvane --help' for the common options.\n";
        return text.str();
    }
    // With a line from the parser this finds the command, since both words were checked there.
    const CommandSpec* c = find_command(line.group, line.command);
    text << "usage: " << command_path(line) << (*c->words ? " " : "") << c->words
         << " [options]\n"
         << c->summary << ".\n";
    // A command without options of its own, such as auth-status, gets no empty heading.
    const std::string own = option_lines(qualified(line), false);
    if (!own.empty()) text << "\noptions:\n" << own;
    text << "\ncommon options:\n" << option_lines(qualified(line), true);
    return text.str();
}

namespace {

// The options `command` ("group.command") takes of its own, as "--name" words.
std::string own_option_words(const std::string& command) {
    // The blank after each name is part of the search, so "--to " is not mistaken for the
    // beginning of "--to-fax ". A name is therefore listed once even if two rows fit the command.
    std::string words;
    for (const OptionSpec& o : kOptions)
        if (o.commands && takes(o, command) && words.find(std::string("--") + o.name + " ") == std::string::npos)
            words += std::string("--") + o.name + " ";
    return words;
}

std::string global_option_words() {
    // No test for repeated names here, unlike own_option_words.
    std::string words;
    for (const OptionSpec& o : kOptions)
        if (!o.commands) words += std::string("--") + o.name + " ";
    return words;
}

// A text for roff: backslashes doubled, hyphens as minus signs, no line starting with a dot.
std::string roff(const std::string& text) {
    // Only for texts placed into the page, never for the macros around them, whose leading dots
    // must stay. A leading apostrophe is guarded like a dot, because roff takes both as the start
    // of a request; the zero-width mark put before them does not print.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else if ((c == '.' || c == '\'') && (i == 0 || text[i - 1] == '\n')) out += "\\&" + std::string(1, c);
        else out += c;
    }
    return out;
}

}  // namespace

// The script takes the first two words before the cursor that do not start with a dash as group
// and command, then offers options, groups, commands or file names. The shell text is fixed; only
// the word lists come from the tables.
std::string bash_completion() {
    std::ostringstream out;
    out << "# bash completion for corvane, made from its option tables (corvane --bash-completion)\n"
           "_corvane() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} group= command= i w\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        w=${COMP_WORDS[i]}\n"
           "        case $w in -*) continue ;; esac\n"
           "        if [[ -z $group ]]; then group=$w\n"
           "        elif [[ -z $command ]]; then command=$w; fi\n"
           "    done\n"
           "    local words\n"
           "    if [[ $cur == -* ]]; then\n"
           "        case $group.$command in\n";
    // Writes one case branch per command. For a command of its own the shell sees no command word,
    // or takes the first argument for one, so the pattern is "login.*" and not "login.login".
    for (const CommandSpec& c : kCommands) {
        const std::string q = std::string(c.group) + "." + c.name;
        const std::string pattern = is_single(c) ? std::string(c.group) + ".*" : q;
        out << "        " << pattern << ") words=\"" << own_option_words(q) << "\" ;;\n";
    }
    // The global options are offered in any position, together with those of the command when a
    // branch matched.
    out << "        esac\n"
           "        COMPREPLY=($(compgen -W \"$words " << global_option_words() << "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    if [[ -z $group ]]; then\n"
           "        COMPREPLY=($(compgen -W \"";
    for (const GroupSpec& g : kGroups) out << g.name << " ";
    for (const CommandSpec& c : kCommands)
        if (is_single(c)) out << c.name << " ";
    out << "help\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    if [[ -z $command ]]; then\n"
           "        case $group in\n";
    // Each group's branch returns after offering its commands. A command of its own matches no
    // branch and goes on to the file names below.
    for (const GroupSpec& g : kGroups) {
        out << "        " << g.name << ") COMPREPLY=($(compgen -W \"";
        for (const CommandSpec& c : kCommands)
            if (std::strcmp(c.group, g.name) == 0) out << c.name << " ";
        out << "\" -- \"$cur\")); return ;;\n";
    }
    out << "        esac\n"
           "    fi\n"
           "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "}\n"
           "complete -o filenames -F _corvane corvane\n";
    return out.str();
}

// Writes the macros as they are and passes the table texts through roff, so that a dash or
// backslash in a help line cannot change the layout.
std::string man_page() {
    std::ostringstream out;
    out << ".\\\" corvane(1), made from its option tables (corvane --man-page)\n"
           ".TH CORVANE 1 \"\" \"corvane\" \"User Commands\"\n"
           ".SH NAME\ncorvane \\- manage the document boxes of a multifunction device\n"
           ".SH SYNOPSIS\n.B corvane\n[\\fIoptions\\fR] \\fICOMMAND\\fR [\\fIarguments\\fR]\n"
           ".SH DESCRIPTION\n"
           "Manages the document boxes of a device, the documents in them, its users and its address "
           "book; without a device, those of an embedded simulator.\n"
           ".SH COMMANDS\n";
    for (const CommandSpec& c : kCommands) {
        out << ".TP\n.B corvane " << roff(is_single(c) ? std::string(c.name) : std::string(c.group) + " " + c.name);
        if (*c.words) out << " " << roff(c.words);
        out << "\n" << roff(c.summary) << ".\n";
        const std::string q = std::string(c.group) + "." + c.name;
        // The options of a command are indented below it; the global ones are left for a section
        // of their own, so they are not repeated with each command.
        for (const OptionSpec& o : kOptions) {
            if (!o.commands || !takes(o, q)) continue;
            out << ".RS\n.TP\n.B \\-\\-" << roff(o.name);
            if (o.value_name) out << " \\fI" << roff(o.value_name) << "\\fR";
            std::string help = o.help;
            // The line breaks in the table suit the columns of the help text; here the formatter
            // fills the lines itself.
            for (char& ch : help)
                if (ch == '\n') ch = ' ';
            out << "\n" << roff(help) << "\n.RE\n";
        }
    }
    out << ".SH OPTIONS\n";
    for (const OptionSpec& o : kOptions) {
        if (o.commands) continue;
        out << ".TP\n.B \\-\\-" << roff(o.name);
        if (o.value_name) out << " \\fI" << roff(o.value_name) << "\\fR";
        std::string help = o.help;
        for (char& ch : help)
            if (ch == '\n') ch = ' ';
        out << "\n" << roff(help) << "\n";
    }
    // The device text is laid out by hand, so filling is switched off around it to keep its line
    // breaks. It is the text that the general help prints too.
    out << ".SH DEVICE AND PASSWORDS\n.nf\n" << roff(kDeviceHelp) << ".fi\n"
        << ".SH EXIT STATUS\n0 success, 1 the request failed (the reason is on standard error), "
           "2 wrong usage, 3 the program could not set itself up, 130 stopped by Ctrl\\-C.\n";
    return out.str();
}

}  // namespace corvane_cli
