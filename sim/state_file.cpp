/*
 * Turns the simulator's device state into a line-based text and back, and keeps that text in a
 * file. Each record is one line: a kind, then tab-separated fields with %-escapes, between a
 * header line and an "end" line. Writer and reader agree on field order only by position, so a
 * change to one needs the same change in the other. Loading parses the whole text into local
 * containers before it replaces anything in the state. Saving takes the text under the state's
 * lock, writes a temporary file and renames it over the old one, and skips the disk when the text
 * is unchanged.
 */
#include "sim/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace sim {
namespace {

const char kMagic[] = "corvane-simulator-state";
// The reader accepts this number alone and checks field counts exactly, so a record with another
// layout needs a new number here.
const int kVersion = 1;
// A file larger than this is not a state the simulator wrote for a person's use.
const off_t kMaxFileBytes = 512L * 1024 * 1024;

// --- fields ----------------------------------------------------------------------------------

void put(std::string& out, const std::string& field) {
    // Tab and newline separate fields and records, so control bytes inside a value must be
    // escaped, and '%' too because it starts an escape. Bytes from 0x80 up pass through, which
    // keeps UTF-8 text readable. The value "5%" followed by a tab becomes "5%25%09".
    static const char kHex[] = "0123456789ABCDEF";
    out += '\t';
    for (const char c : field) {
        // Without the unsigned cast a UTF-8 byte could be negative where char is signed, and would
        // pass the b < 0x20 test.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b == '%' || b < 0x20 || b == 0x7f) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
}

void put(std::string& out, long long number) { put(out, std::to_string(number)); }

std::string date_field(const DateTime& t) {
    // The order here must match the pointer array in to_date, since the ten numbers carry no
    // names.
    const int fields[] = {t.second, t.minute, t.hour, t.day,    t.month,
                          t.year,   t.wday,   t.yday, t.is_dst, t.time_zone};
    std::string text;
    for (const int f : fields) {
        if (!text.empty()) text += ',';
        text += std::to_string(f);
    }
    return text;
}

// Gives -1 for a character that is no hex digit, which split_fields takes as a bad escape. Lower
// case is accepted although put writes upper case.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One line's fields, unescaped; false for a bad escape.
bool split_fields(const std::string& line, std::vector<std::string>& fields) {
    // Starting with one empty field means f[0] exists even for an empty line. Each tab opens
    // another field, so adjacent tabs give an empty field rather than being merged.
    fields.assign(1, std::string());
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '%') {
            // Both digits must lie inside the line: "%4" at its end is refused, while "%41"
            // becomes "A". A tab made from "%09" is appended as data and does not split the field.
            if (i + 2 >= line.size()) return false;
            const int high = hex_value(line[i + 1]), low = hex_value(line[i + 2]);
            if (high < 0 || low < 0) return false;
            fields.back() += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            fields.back() += c;
        }
    }
    return true;
}

// Stores a decimal number only if it lies in low..high; on failure `out` keeps its value. Callers
// pass bounds that fit an int, so the cast after the check loses nothing.
bool to_int(const std::string& text, long low, long high, int& out) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno, so it has to be cleared first; a value left by
    // an earlier call would look like a failure.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

bool to_flag(const std::string& text, bool& out) {
    if (text != "0" && text != "1") return false;
    out = text == "1";
    return true;
}

// Reads what date_field wrote. Fields are stored as they are parsed, so `t` may be partly changed
// when this returns false; the caller drops the whole document then.
bool to_date(const std::string& text, DateTime& t) {
    int* const fields[] = {&t.second, &t.minute, &t.hour, &t.day,    &t.month,
                           &t.year,   &t.wday,   &t.yday, &t.is_dst, &t.time_zone};
    size_t at = 0;
    for (size_t i = 0; i < 10; ++i) {
        const size_t comma = text.find(',', at);
        const bool last = i == 9;
        // A comma must follow each of the first nine parts and none the tenth, so both nine and
        // eleven numbers are refused.
        if (last != (comma == std::string::npos)) return false;
        const std::string part = text.substr(at, last ? std::string::npos : comma - at);
        if (!to_int(part, -2147483647L, 2147483647L, *fields[i])) return false;
        at = comma + 1;
    }
    return true;
}

// Parses a group's member ids, "3,7" giving 3 and 7. Empty text means no members, while "3," fails
// because the part after the comma is empty.
bool to_members(const std::string& text, std::vector<int>& out) {
    out.clear();
    if (text.empty()) return true;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        int id = 0;
        if (!to_int(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), 0,
                    2147483647L, id))
            return false;
        out.push_back(id);
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

const long kIntMax = 2147483647L;

}  // namespace

// --- writing ---------------------------------------------------------------------------------

std::string state_text(const DeviceState& state) {
    std::string out = kMagic;
    put(out, kVersion);
    out += '\n';
    out += "polling";
    put(out, state.polling.delete_setting ? 1 : 0);
    put(out, state.polling.over_write ? 1 : 0);
    out += '\n';
    // Type and number come as text so that one function serves both kinds of owner: a box gives
    // its two numbers, the polling box gives "polling" and "-".
    auto document_line = [&out](const std::string& type, const std::string& number,
                                const Document& d) {
        out += "document";
        put(out, type);
        put(out, number);
        put(out, d.name);
        put(out, d.page_count);
        put(out, d.resolution);
        put(out, d.resolution_text);
        put(out, d.paper_size);
        put(out, date_field(d.register_date));
        put(out, d.data_size);
        put(out, d.form);
        put(out, date_field(d.final_modify_date));
        put(out, d.picture_type);
        out += '\n';
    };
    for (const Box& b : state.boxes) {
        out += "box";
        put(out, b.type);
        put(out, b.number);
        put(out, b.name);
        put(out, b.owner);
        put(out, b.owner_type);
        put(out, b.permission_setting);
        put(out, b.quota_size);
        put(out, b.auto_document_delete ? 1 : 0);
        put(out, b.storage_period);
        put(out, b.over_write ? 1 : 0);
        // The count is written as the box holds it, not computed from the document lines that
        // follow.
        put(out, b.document_count);
        put(out, b.used_size);
        put(out, b.password);
        out += '\n';
        // Documents follow their box directly, because the reader refuses a document whose box it
        // has not yet seen. A list in the map whose key has no box is not written.
        auto docs = state.documents.find({b.type, b.number});
        if (docs == state.documents.end()) continue;
        for (const Document& d : docs->second)
            document_line(std::to_string(b.type), std::to_string(b.number), d);
    }
    for (const Document& d : state.polling_documents) document_line("polling", "-", d);
    for (const User& u : state.users) {
        out += "user";
        put(out, u.id);
        put(out, u.login_name);
        put(out, u.password);
        put(out, u.user_name);
        put(out, u.furigana);
        out += '\n';
    }
    for (const Address& a : state.addresses) {
        out += "address";
        put(out, a.id);
        put(out, a.group ? 1 : 0);
        put(out, a.name);
        put(out, a.furigana);
        put(out, a.mail_address);
        put(out, a.fax_number);
        std::string members;
        // The right side is evaluated before the append, so the first id sees an empty string and
        // gets no comma.
        for (const int m : a.members) members += (members.empty() ? "" : ",") + std::to_string(m);
        put(out, members);
        out += '\n';
    }
    // The reader requires this line; it is how a file cut off at a line boundary is told from a
    // complete one.
    out += "end\n";
    return out;
}

// --- reading ---------------------------------------------------------------------------------

bool read_state_text(const std::string& text, DeviceState& state, std::string& error) {
    // Everything is collected in locals, so a failure at any line leaves `state` as it was.
    BoxTable boxes;
    std::map<std::pair<int, int>, DocumentList> documents;
    DocumentList polling_documents;
    PollingBox polling;
    std::vector<User> users;
    std::vector<Address> addresses;
    std::set<std::string> logins;
    std::set<int> address_ids;

    size_t at = 0;
    int number = 0;
    bool ended = false;
    std::vector<std::string> f;
    // Returns false so that a failed check can set the error and leave in one statement. It
    // captures by reference and therefore reports the line being read, counted from 1.
    auto bad = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // The last line needs its newline as well; "end" without one counts as cut short.
        if (end == std::string::npos) return bad("the file ends inside a line (cut short?)");
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Tested before blank lines and comments are skipped, so even those are refused after
        // "end".
        if (ended) return bad("text after the end line");
        // The header must be the very first line; a comment or blank line may not come before it.
        if (number == 1) {
            if (!split_fields(line, f) || f.size() != 2 || f[0] != kMagic)
                return bad("not a simulator state file");
            int version = 0;
            if (!to_int(f[1], 0, kIntMax, version) || version != kVersion)
                return bad("a state file of version " + f[1] + "; this simulator reads version " +
                           std::to_string(kVersion));
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (!split_fields(line, f)) return bad("a bad %-escape");
        // A reference into `f`, valid until the next split_fields call refills the vector.
        const std::string& kind = f[0];
        if (kind == "end") {
            if (f.size() != 1) return bad("fields after end");
            ended = true;
        } else if (kind == "polling") {
            // The line is optional and may repeat: without one both flags are false, and with
            // several the last one counts.
            if (f.size() != 3 || !to_flag(f[1], polling.delete_setting) ||
                !to_flag(f[2], polling.over_write))
                return bad("a polling line has two flags (0 or 1)");
        } else if (kind == "box") {
            Box b;
            // The size is 14 because f[0] holds the kind. It must be checked before the fields are
            // indexed below.
            if (f.size() != 14) return bad("a box line has 13 fields, this one " + std::to_string(f.size() - 1));
            if (!to_int(f[1], 0, 1, b.type) || !to_int(f[2], 0, kIntMax, b.number) ||
                !to_int(f[5], 0, 1, b.owner_type) || !to_int(f[6], 0, 1, b.permission_setting) ||
                !to_int(f[7], 0, kIntMax, b.quota_size) || !to_flag(f[8], b.auto_document_delete) ||
                !to_int(f[9], 0, kIntMax, b.storage_period) || !to_flag(f[10], b.over_write) ||
                !to_int(f[11], 0, kIntMax, b.document_count) || !to_int(f[12], 0, kIntMax, b.used_size))
                return bad("a box field is out of range");
            b.name = f[3];
            b.owner = f[4];
            b.password = f[13];
            // Type and number are the key of both the table and the document map, so two boxes
            // sharing them would also share one document list.
            if (boxes.find(b.type, b.number)) return bad("a second box of this type and number");
            // The subscript alone creates an empty list, so a box without documents has its entry
            // in the map too.
            documents[{b.type, b.number}];
            boxes.push_back(std::move(b));
        } else if (kind == "document") {
            if (f.size() != 13) return bad("a document line has 12 fields, this one " + std::to_string(f.size() - 1));
            DocumentList* list = nullptr;
            if (f[1] == "polling" && f[2] == "-") {
                list = &polling_documents;
            } else {
                int type = 0, box_number = 0;
                if (!to_int(f[1], 0, 1, type) || !to_int(f[2], 0, kIntMax, box_number))
                    return bad("a document's box is out of range");
                // This check keeps the subscript below from creating a list for a box that does
                // not exist.
                if (!boxes.find(type, box_number)) return bad("a document of a box not listed before it");
                list = &documents[{type, box_number}];
            }
            Document d;
            d.name = f[3];
            if (!to_int(f[4], 0, kIntMax, d.page_count) || !to_int(f[5], 0, 6, d.resolution) ||
                !to_date(f[8], d.register_date) || !to_int(f[9], 0, kIntMax, d.data_size) ||
                !to_int(f[10], 0, 3, d.form) || !to_date(f[11], d.final_modify_date) ||
                !to_int(f[12], 0, kIntMax, d.picture_type))
                return bad("a document field is out of range");
            d.resolution_text = f[6];
            d.paper_size = f[7];
            if (d.name.empty()) return bad("a document without a name");
            // Names are unique within one list only: the same name may appear in two boxes, or in
            // a box and the polling box.
            if (list->find(d.name)) return bad("a second document of this name in its box");
            list->push_back(std::move(d));
        } else if (kind == "user") {
            if (f.size() != 6) return bad("a user line has 5 fields, this one " + std::to_string(f.size() - 1));
            User u;
            u.id = f[1];
            u.login_name = f[2];
            u.password = f[3];
            u.user_name = f[4];
            u.furigana = f[5];
            // The empty test comes first, so an empty name is never put in the set; insert() then
            // reports a repeated name through `second`.
            if (u.login_name.empty() || !logins.insert(u.login_name).second)
                return bad("a user without a login name, or a second user of this login name");
            users.push_back(std::move(u));
        } else if (kind == "address") {
            if (f.size() != 8) return bad("an address line has 7 fields, this one " + std::to_string(f.size() - 1));
            Address a;
            if (!to_int(f[1], 0, kIntMax, a.id) || !to_flag(f[2], a.group) || !to_members(f[7], a.members))
                return bad("an address field is out of range");
            // Persons and groups draw their ids from one range, so a single set covers both.
            if (!address_ids.insert(a.id).second) return bad("a second address of this id");
            a.name = f[3];
            a.furigana = f[4];
            a.mail_address = f[5];
            a.fax_number = f[6];
            addresses.push_back(std::move(a));
        } else {
            // Cut to 40 bytes so that a long line of foreign text does not fill the message.
            return bad("an unknown record '" + kind.substr(0, 40) + "'");
        }
    }
    if (number == 0) {
        error = "the file is empty";
        return false;
    }
    if (!ended) {
        ++number;
        return bad("no end line: the file was cut short");
    }
    // Nothing from here on can reject the text. Open enumerations, jobs and sessions refer to the
    // state being replaced, so they are dropped; limits and the next id counters stay. The caller
    // must hold the state's mutex if the simulator is running.
    state.boxes = std::move(boxes);
    state.documents = std::move(documents);
    state.polling_documents = std::move(polling_documents);
    state.polling = polling;
    state.users = std::move(users);
    state.addresses = std::move(addresses);
    state.box_enumerations.clear();
    state.user_enumerations.clear();
    state.document_enumerations.clear();
    state.download_jobs.clear();
    state.tokens.clear();
    return true;
}

// --- files -----------------------------------------------------------------------------------

bool load_state_file(const std::string& path, DeviceState& state, bool& found, std::string& error) {
    found = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a success with `found` false, which lets the caller tell a first start
        // from a file that cannot be read. From the successful open on, `found` is true even when
        // loading fails.
        if (errno == ENOENT) return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    found = true;
    struct stat st {};
    // open() with O_RDONLY also succeeds on a directory, so the type is checked on the descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    if (st.st_size > kMaxFileBytes) {
        error = path + ": larger than a state file can be";
        ::close(fd);
        return false;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // The size is checked again while reading because the file may have grown since fstat.
        if (static_cast<off_t>(text.size()) > kMaxFileBytes) {
            error = path + ": larger than a state file can be";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    std::string why;
    if (!read_state_text(text, state, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

namespace {

bool make_parents(const std::string& path, std::string& error) {
    // The search starts at 1 to skip a leading slash. For "/a/b/c" it creates "/a" and "/a/b" and
    // leaves the last part, the file itself, alone.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        // An existing folder is the usual case and keeps its mode; only new ones get 0700.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the folder " + dir + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

bool save_state_file(const std::string& path, const std::string& text, std::string& error) {
    if (!make_parents(path, error)) return false;
    // The temporary file sits beside the target because rename cannot cross file systems. Readers
    // of `path` see either the old text or the complete new one.
    std::string temp = path + ".partXXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    int saved_errno = 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // write may take only part of the text, hence the loop. A result of 0 sets no errno, so it
        // is reported as EIO instead of being retried forever.
        if (n <= 0) {
            ok = false;
            saved_errno = n < 0 ? errno : EIO;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        saved_errno = errno;
    }
    // The close comes first in the condition so that the descriptor is released after a failed
    // write too; `&& ok` then keeps the first error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved_errno = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved_errno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        // Uses the saved error number, since close and unlink may have changed errno by now.
        error = "cannot write " + path + ": " + std::strerror(saved_errno);
        return false;
    }
    return true;
}

// --- StateKeeper -----------------------------------------------------------------------------

void StateKeeper::note_saved(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    saved_ = std::move(text);
}

bool StateKeeper::save(std::string* error) {
    // Held through the write, so two saves cannot overlap and an older text cannot replace a newer
    // one. The order is this mutex, then the state's; a caller already holding the state's mutex
    // would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    {
        // The inner scope frees the state before the slow disk work, so requests are not held up
        // by fsync.
        std::lock_guard<std::mutex> state_lock(state_.mutex);
        text = state_text(state_);
    }
    // After a failure the write is tried again even for a text equal to the last saved one. If A
    // is saved, saving B fails and the state returns to A, this call writes A and clears the
    // error.
    if (text == saved_ && last_error_.empty()) return true;
    std::string why;
    if (!save_state_file(path_, text, why)) {
        last_error_ = why;
        if (error) *error = why;
        return false;
    }
    saved_ = std::move(text);
    last_error_.clear();
    return true;
}

// Empty after a successful save. It waits for a save in progress, since save holds the same mutex
// throughout.
std::string StateKeeper::last_error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_error_;
}

std::string default_state_path() {
    const char* state_home = std::getenv("XDG_STATE_HOME");
    std::string base;
    // A relative value is ignored, as it would make the file's place depend on the working
    // directory; the same holds for HOME, and without either the result is empty.
    if (state_home && state_home[0] == '/') {
        base = state_home;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        base = std::string(home) + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Trailing slashes are gone by now, so "/srv/st/" gives "/srv/st/corvane/simulator-state".
    // Nothing is created here; save_state_file makes the folders.
    return base + "/corvane/simulator-state";
}

}  // namespace sim
}  // namespace corvane
