#include "picture_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calls.h"
#include "contact_sheet.h"
#include "doc_commands.h"
#include "output.h"

namespace corvane_cli {
namespace {

// --- Ctrl-C --------------------------------------------------------------------------------

volatile std::sig_atomic_t g_interrupted = 0;
// A progress line is being redrawn on the terminal: the word on Ctrl-C starts a line of its own.
volatile std::sig_atomic_t g_progress_line = 0;

// Says at once that the signal was seen, with the one call a handler may make for it.
extern "C" void note_interrupt(int) {
    g_interrupted = 1;
    if (g_progress_line) {
        const ssize_t ignored = write(STDERR_FILENO, "\n", 1);
        (void)ignored;
    }
    static const char kStopping[] = "corvane: stopping...\n";
    const ssize_t ignored = write(STDERR_FILENO, kStopping, sizeof kStopping - 1);
    (void)ignored;
}

// While a command transfers, the first SIGINT only asks it to stop; a second one ends the
// program at once (the handler resets itself). main() keeps SIGINT blocked in the library's
// threads, so the signal lands on this thread.
class InterruptScope {
public:
    InterruptScope() {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = note_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        installed_ = sigaction(SIGINT, &action, &previous_) == 0;
    }
    ~InterruptScope() {
        if (installed_) sigaction(SIGINT, &previous_, nullptr);
    }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
    static bool interrupted() { return g_interrupted != 0; }

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

// --- the folder ----------------------------------------------------------------------------

// Creates `dir` and its missing parents; `canonical` is its absolute path without links.
bool prepare_dir(const std::string& dir, std::string& canonical, std::string& error) {
    std::string path;
    size_t at = 0;
    while (at <= dir.size()) {
        size_t slash = dir.find('/', at);
        if (slash == std::string::npos) slash = dir.size();
        path = dir.substr(0, slash);
        if (!path.empty() && mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create the folder " + path + ": " + std::strerror(errno);
            return false;
        }
        at = slash + 1;
    }
    char* real = realpath(dir.c_str(), nullptr);
    struct stat st {};
    if (!real || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot use the folder " + dir + ": " +
                (real ? "not a folder" : std::strerror(errno));
        std::free(real);
        return false;
    }
    canonical = real;
    std::free(real);
    if (access(canonical.c_str(), W_OK) != 0) {
        error = "cannot write into the folder " + dir;
        return false;
    }
    return true;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file the library wrote lies directly in `dir`, under a plain name.
bool directly_in(const std::string& dir, const std::string& path) {
    const std::string prefix = dir + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string name = path.substr(prefix.size());
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The names under which the library writes a file before it is whole: <final>.partXXXXXX.
bool is_part_name(const std::string& name) {
    const size_t at = name.rfind(".part");
    return at != std::string::npos && at > 0 && name.size() == at + 5 + 6;
}

// The names the library writes a whole file under: its extensions are the upper-case type
// texts ("USER_1_Plan_2.PDF"), which this program never gives a file (see claim()).
bool is_library_name(const std::string& name) {
    static const char* const kExtensions[] = {".TIFF", ".PDF", ".JPEG", ".PNG", ".XPS",
                                              ".CODED_PDF", ".unknown"};
    for (const char* ext : kExtensions) {
        const size_t n = std::strlen(ext);
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return true;
    }
    return false;
}

// The files of `dir` the library may have written, under a temporary or its own name.
std::set<std::string> library_files(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (is_part_name(e->d_name) || is_library_name(e->d_name)) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// After a job failed or was stopped: removes what the library wrote for it that the program
// did not take (a file whose result came after the program stopped waiting, or a temporary
// one), that is the library's files that were not there before.
void sweep_library_files(const std::string& dir, const std::set<std::string>& before) {
    for (const std::string& name : library_files(dir))
        if (!before.count(name)) unlink((dir + "/" + name).c_str());
}

// The library writes each file under a name of its own, replacing a file of that name, and
// two documents whose names it makes safe the same way ("a/b", "a_b") get the same name: the
// second would replace the first before the program sees it. So, as each result arrives and
// before the library writes the next file, each file is moved to its final name: the
// library's with the extension in lower case ("USER_1_Plan.jpeg"), which the library never
// writes (its extensions are the upper-case type texts), made unique in this run with "~2",
// "~3", ...
// A preview's file carries "_1" whatever page it shows: with `page` set, the final name
// carries that page instead ("USER_1_Plan_3.jpeg"), so that the previews of two pages of
// one document do not take each other's place.
// A file of an earlier run under the final name is replaced. Empty when the move failed.
std::string claim(const std::string& path, std::set<std::string>& taken, unsigned page = 0) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool has_ext = dot != std::string::npos && dot > slash + 1;
    std::string stem = has_ext ? path.substr(0, dot) : path;
    if (page > 0 && stem.size() > slash + 3 && stem.compare(stem.size() - 2, 2, "_1") == 0)
        stem.replace(stem.size() - 2, 2, "_" + std::to_string(page));
    std::string ext = has_ext ? path.substr(dot) : ".bin";
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (int n = 1; n < 100000; ++n) {
        std::string final_path = stem + (n == 1 ? "" : "~" + std::to_string(n)) + ext;
        if (final_path == path || taken.count(final_path)) continue;
        if (rename(path.c_str(), final_path.c_str()) != 0) return "";
        taken.insert(final_path);
        return final_path;
    }
    return "";
}

// Writes `text` to dir/name through a temporary file renamed over it when whole.
bool write_whole(const std::string& dir, const std::string& name, const std::string& text,
                 std::string& error) {
    const std::string path = dir + "/" + name;
    std::string temp = path + ".partXXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    const int saved = errno;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(temp.c_str());
        error = "cannot write " + path + ": " + std::strerror(errno ? errno : saved);
        return false;
    }
    return true;
}

// --- the box -------------------------------------------------------------------------------

struct Box {
    corvane::BOX_TYPE type = corvane::BOX_TYPE_USER;
    std::string number;  // "" for the polling box
    std::string password;
    bool polling() const { return type == corvane::BOX_TYPE_FAX_POLLING; }
    corvane::BoxHandle handle() const {
        return corvane::BoxHandle(type, number.c_str(), password.c_str());
    }
    const char* type_word() const {
        return polling() ? "polling" : type == corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX ? "fax" : "user";
    }
    std::string title() const {
        if (polling()) return "the polling box";
        return std::string(type == corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX ? "fax box " : "box ") +
               number;
    }
    void json(Json& out) const {
        out.key("box").begin_object().key("type").value(type_word()).key("number");
        if (polling()) out.null();
        else out.value(std::strtoull(number.c_str(), nullptr, 10));
        out.end_object();
    }
};

bool read_box(const CommandLine& line, Box& box, std::string& error) {
    if (line.has("polling")) {
        box.type = corvane::BOX_TYPE_FAX_POLLING;
    } else {
        box.type = line.has("fax") ? corvane::BOX_TYPE_FAX_CONFIDENTIAL_RX : corvane::BOX_TYPE_USER;
        box.number = line.words[0];
    }
    return !line.has("box-password") ||
           read_secret("CORVANE_BOX_PASSWORD", "Box password: ", box.password, error);
}

// The words after the box.
std::vector<std::string> names_after_box(const CommandLine& line) {
    return std::vector<std::string>(line.words.begin() + (line.has("polling") ? 0 : 1),
                                    line.words.end());
}

// --- progress ------------------------------------------------------------------------------

std::string human_bytes(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

// Files and bytes of one transfer so far. On a terminal one line on standard error is redrawn
// from the main thread, with the bytes of the file under way as they arrive, the total when
// its answer announced one, the rate and the time left; a terminal without cursor control
// (TERM=dumb) gets the same line redrawn with a carriage return and no escape code. Otherwise
// a plain line per file is printed as it arrives.
class Progress {
public:
    explicit Progress(std::string label)
        : label_(printable(label)), terminal_(isatty(STDERR_FILENO) == 1),
          plain_(dumb_terminal()), start_(std::chrono::steady_clock::now()) {}

    // Worker thread: a file has been written.
    void file(const std::string& path, unsigned long long bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++files_;
        bytes_ += bytes;
        under_way_ = corvane::TransferProgress();
        if (!terminal_)
            std::fprintf(stderr, "corvane: %s: file %u: %s, %llu bytes\n", label_.c_str(), files_,
                         printable(base_name(path)).c_str(), bytes);
    }
    // Main thread, about every 100 ms, with how far the answer under way has come.
    void tick(const corvane::TransferProgress& now) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (now.running) under_way_ = now;
        if (terminal_) draw();
    }
    // Main thread, when the transfer is over: the line stays with its final figures.
    void done() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!terminal_) return;
        draw();
        g_progress_line = 0;
        std::fputc('\n', stderr);
    }

private:
    static bool dumb_terminal() {
        const char* term = std::getenv("TERM");
        return term && std::strcmp(term, "dumb") == 0;
    }

    void draw() {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // The answer under way counts until its file is written (then the file's size does).
        const unsigned long long current = under_way_.received;
        const double moved = static_cast<double>(bytes_ + current);
        const double rate = seconds > 0 ? moved / seconds : 0;
        std::string line = "corvane: " + label_ + ": " + std::to_string(files_) +
                           (files_ == 1 ? " file, " : " files, ") + human_bytes(moved);
        if (current > 0) {
            line += " (this file " + human_bytes(static_cast<double>(current));
            const unsigned long long total = under_way_.announced;
            if (total >= current && total > 0) {
                char pct[16];
                std::snprintf(pct, sizeof pct, "%.0f%%",
                              100.0 * static_cast<double>(current) / static_cast<double>(total));
                line += " of " + human_bytes(static_cast<double>(total)) + ", " + pct;
                if (rate > 0) {
                    char left[32];
                    std::snprintf(left, sizeof left, ", %.0f s left",
                                  static_cast<double>(total - current) / rate);
                    line += left;
                }
            }
            line += ")";
        }
        char tail[48];
        std::snprintf(tail, sizeof tail, ", %s/s, %.1f s", human_bytes(rate).c_str(), seconds);
        line += tail;
        if (plain_) {
            // No escape code: the shorter line is padded over the longer one before it.
            const size_t width = line.size();
            if (line.size() < drawn_) line.append(drawn_ - line.size(), ' ');
            drawn_ = width;
            std::fprintf(stderr, "\r%s", line.c_str());
        } else {
            std::fprintf(stderr, "\r\033[K%s", line.c_str());
        }
        std::fflush(stderr);
        g_progress_line = 1;
    }

    std::mutex mutex_;
    const std::string label_;
    const bool terminal_;
    const bool plain_;
    const std::chrono::steady_clock::time_point start_;
    unsigned files_ = 0;
    unsigned long long bytes_ = 0;
    corvane::TransferProgress under_way_;
    size_t drawn_ = 0;
};

// --- one picture or file of a series -------------------------------------------------------

struct Picture {
    std::string name;  // the document's name (download: the file's name as the device gave it)
    unsigned pages = 0;
    unsigned long long size = 0;
    std::string path;  // "" when the library could not write it
    std::string problem;
};

// Collects the results of a picture series as the worker hands each over. A result of code
// RESULT_CANCEL without a picture only says that the request was cancelled before it ran.
struct Collector {
    std::string dir;
    std::set<std::string> taken;  // final names given in this run
    Progress* progress = nullptr;
    unsigned page = 0;  // a preview's: the page asked for, which its file is named after
    std::vector<Picture> pictures;
    std::string failure;

    void take(const corvane::ImageResult& picture) {
        // A picture that came but could not be written (code 3 with its picture) is that
        // file's problem alone: it is reported, and the others are listed and kept.
        const bool unwritten = picture.get_result_code() == corvane::RESULT_EXCEPTION &&
                               picture.get_image_size() > 0 && !*picture.get_local_file_path();
        if (picture.get_result_code() != corvane::RESULT_SUCCESS && !unwritten) {
            if (picture.get_result_code() == corvane::RESULT_CANCEL && picture.get_image_size() == 0) return;
            if (failure.empty()) failure = Session::reason_of(picture);
            return;
        }
        Picture p;
        p.name = picture.get_doc_info().get_name();
        p.pages = picture.get_doc_info().get_total_page();
        p.size = picture.get_image_size();
        const std::string path = picture.get_local_file_path();
        if (unwritten) {
            p.problem = "not written: " + Session::reason_of(picture);
        } else if (path.empty()) {
            p.problem = "not written";
        } else if (!directly_in(dir, path)) {
            // The library keeps device names inside the folder; should that ever fail, the
            // file is reported, not used.
            p.problem = "written outside the folder";
        } else {
            p.path = claim(path, taken, page);
            if (p.path.empty()) {
                unlink(path.c_str());
                p.problem = "not moved to its final name";
            } else if (progress) {
                progress->file(p.path, p.size);
            }
        }
        pictures.push_back(std::move(p));
    }
};

void remove_files(const std::vector<Picture>& pictures) {
    for (const Picture& p : pictures)
        if (!p.path.empty()) unlink(p.path.c_str());
}

// The end of an interrupted command: the session stops (no result and no file comes after
// it), files left under temporary names go, and the reason is printed.
int interrupted(Session& session, const std::string& dir, const std::set<std::string>& before,
                const std::string& reason) {
    session.close();
    sweep_library_files(dir, before);
    return fail(reason, EXIT_INTERRUPTED);
}

// --- thumbs --------------------------------------------------------------------------------

int thumbs(Session& session, const CommandLine& line) {
    Box box;
    std::string error, dir;
    if (!read_box(line, box, error)) return fail(error, EXIT_USAGE);
    if (!prepare_dir(line.value("out"), dir, error)) return fail(error, EXIT_SETUP);
    InterruptScope scope;
    const std::set<std::string> library_before = library_files(dir);
    session.set_download_dir(dir);

    // The thumbnails name their documents; pages and dates come from the box's listing.
    corvane::ResultInfo_DocList::Rows rows;
    const std::string list_why = list_documents(session, box.handle(), box.polling(), 100, rows);
    if (InterruptScope::interrupted()) return interrupted(session, dir, library_before, "interrupted");
    std::map<std::string, const corvane::BaseDocInfo*> listed;
    for (const auto& row : rows) listed.emplace(row->get_name(), row.get());

    Collector collector;
    collector.dir = dir;
    const corvane::BoxHandle handle = box.handle();
    // The library gives an answer without thumbnails as a failure ("no data"): a box the
    // listing shows empty is not asked for them.
    const bool empty = list_why.empty() && rows.empty();
    const CallStatus status = empty ? CallStatus() : session.call_series(
        [&](Client& c) {
            return box.polling() ? c.call<&Client::service_get_pollingbox_document_thumbnail>()
                                 : c.call<&Client::service_doc_get_thumbnail>(handle);
        },
        [&](const corvane::ImageResult& r) { collector.take(r); }, &InterruptScope::interrupted);
    if (status.kind == CallStatus::INTERRUPTED)
        return interrupted(session, dir, library_before, status.reason);
    if (status.kind != CallStatus::ANSWERED) return fail(status.reason);
    if (!collector.failure.empty()) {
        // The library refuses an answer of more thumbnails than its store holds, whole.
        if (rows.size() > 1024)
            return fail(collector.failure + " (the box holds " + std::to_string(rows.size()) +
                        " documents; the library takes at most 1024 thumbnails in one answer)");
        return fail(collector.failure);
    }
    if (!list_why.empty())
        std::fprintf(stderr, "corvane: warning: no page counts or dates, the listing failed: %s\n",
                     printable(list_why).c_str());

    std::vector<SheetEntry> entries;
    int problems = 0;
    for (const Picture& p : collector.pictures) {
        if (!p.problem.empty()) {
            fail("the thumbnail of " + p.name + " was " + p.problem);
            ++problems;
            continue;
        }
        SheetEntry e;
        e.name = p.name;
        e.file = base_name(p.path);
        auto row = listed.find(p.name);
        if (row != listed.end()) {
            e.pages = row->second->get_total_page();
            e.pages_known = true;
            e.date = iso_date(row->second->get_timestamp());
        } else if (p.pages > 0) {
            e.pages = p.pages;
            e.pages_known = true;
        }
        entries.push_back(std::move(e));
    }

    std::string index;
    if (line.has("html")) {
        const std::string title = "Thumbnails of " + box.title();
        if (!write_whole(dir, "index.html", contact_sheet_html(title, entries), error))
            return fail(error);
        index = dir + "/index.html";
    }

    if (line.json) {
        Json json;
        json.begin_object();
        box.json(json);
        json.key("thumbnails").begin_array();
        for (const SheetEntry& e : entries) {
            json.begin_object().key("name").value(e.name).key("pages");
            if (e.pages_known) json.value(static_cast<unsigned long long>(e.pages));
            else json.null();
            json.key("date");
            if (e.date.empty()) json.null();
            else json.value(e.date);
            json.key("file").value(dir + "/" + e.file).end_object();
        }
        json.end_array().key("index");
        if (index.empty()) json.null();
        else json.value(index);
        json.end_object();
        print(json.text() + "\n");
    } else {
        Table table({"NAME", "PAGES", "DATE", "FILE"});
        for (const SheetEntry& e : entries)
            table.add({e.name, e.pages_known ? std::to_string(e.pages) : "", e.date,
                       dir + "/" + e.file});
        print(table.text());
        if (!index.empty())
            std::fprintf(stderr, "corvane: contact sheet %s\n", printable(index).c_str());
    }
    return problems ? EXIT_FAILED : EXIT_OK;
}

// --- preview -------------------------------------------------------------------------------

int preview(Session& session, const CommandLine& line) {
    Box box;
    std::string error, dir;
    if (!read_box(line, box, error)) return fail(error, EXIT_USAGE);
    const std::vector<std::string> words = names_after_box(line);
    const std::string name = words[0];
    const unsigned page = static_cast<unsigned>(std::strtoul(words[1].c_str(), nullptr, 10));
    if (!prepare_dir(line.value("out"), dir, error)) return fail(error, EXIT_SETUP);
    InterruptScope scope;
    const std::set<std::string> library_before = library_files(dir);
    session.set_download_dir(dir);

    Collector collector;
    collector.dir = dir;
    collector.page = page;
    const corvane::BoxHandle handle = box.handle();
    const CallStatus status = session.call_series(
        [&](Client& c) {
            return box.polling()
                       ? c.call<&Client::service_get_pollingbox_document_preview>(name.c_str(), page)
                       : c.call<&Client::service_doc_get_preview>(handle, name.c_str(), page);
        },
        [&](const corvane::ImageResult& r) { collector.take(r); }, &InterruptScope::interrupted);
    if (status.kind == CallStatus::INTERRUPTED) {
        remove_files(collector.pictures);
        return interrupted(session, dir, library_before, status.reason);
    }
    if (status.kind != CallStatus::ANSWERED) return fail(status.reason);
    if (!collector.failure.empty()) return fail(collector.failure);
    if (collector.pictures.empty()) return fail("the device sent no preview");
    const Picture& p = collector.pictures.front();
    if (!p.problem.empty()) return fail("the preview was " + p.problem);

    if (line.json) {
        Json json;
        json.begin_object();
        box.json(json);
        json.key("name").value(name).key("page").value(static_cast<unsigned long long>(page));
        json.key("file").value(p.path).key("size").value(p.size).end_object();
        print(json.text() + "\n");
    } else {
        Table table({"NAME", "PAGE", "SIZE", "FILE"});
        table.add({name, std::to_string(page), std::to_string(p.size), p.path});
        print(table.text());
    }
    return EXIT_OK;
}

// --- download ------------------------------------------------------------------------------

bool image_type_of(const std::string& word, corvane::IMAGE_TYPE& type) {
    if (word == "tiff") type = corvane::IMAGE_TYPE_TIFF;
    else if (word == "pdf") type = corvane::IMAGE_TYPE_PDF;
    else if (word == "jpeg") type = corvane::IMAGE_TYPE_JPEG;
    else return false;
    return true;
}

bool color_of(const std::string& word, corvane::COLOR_SELECTION_TYPE& color) {
    static const std::pair<const char*, corvane::COLOR_SELECTION_TYPE> kColors[] = {
        {"full", corvane::COLOR_SELECTION_FULL_COLOR},
        {"gray", corvane::COLOR_SELECTION_GRAYSCALE},
        {"bw", corvane::COLOR_SELECTION_BLACK_AND_WHITE},
        {"auto", corvane::COLOR_SELECTION_AUTO},
        {"auto-bw", corvane::COLOR_SELECTION_AUTO_BLACK_AND_WHITE},
        {"auto-gray", corvane::COLOR_SELECTION_AUTO_GRAYSCALE},
    };
    for (const auto& c : kColors)
        if (word == c.first) {
            color = c.second;
            return true;
        }
    return false;
}

// Asks the device to drop a job; a failure is a warning.
void cancel_job(Session& session, unsigned operation_id, bool warn) {
    const std::string why = failure(session.call<&Client::service_cancel_download>(operation_id));
    if (warn && !why.empty())
        std::fprintf(stderr, "corvane: warning: the device did not confirm the cancel: %s\n",
                     printable(why).c_str());
}

int download(Session& session, const CommandLine& line) {
    Box box;
    std::string error, dir;
    if (!read_box(line, box, error)) return fail(error, EXIT_USAGE);
    corvane::IMAGE_TYPE type = corvane::IMAGE_TYPE_PDF;
    corvane::COLOR_SELECTION_TYPE color = corvane::COLOR_SELECTION_AUTO;
    if (!image_type_of(line.value("type", "pdf"), type) || !color_of(line.value("color", "auto"), color))
        return fail("unknown --type or --color", EXIT_USAGE);
    const corvane::FILE_SEPARATION_TYPE separation =
        line.has("each-page") ? corvane::FILE_SEPARATION_EACH_PAGE : corvane::FILE_SEPARATION_OFF;
    if (!prepare_dir(line.value("out"), dir, error)) return fail(error, EXIT_SETUP);
    InterruptScope scope;
    const std::set<std::string> library_before = library_files(dir);
    session.set_download_dir(dir);

    struct Row {
        std::string document;
        Picture file;
    };
    std::vector<Row> done;
    std::vector<std::pair<std::string, std::string>> refused;
    std::set<std::string> taken;
    const corvane::BoxHandle handle = box.handle();
    for (const std::string& name : names_after_box(line)) {
        // The job: the device converts the document and names its files after `name`.
        unsigned operation_id = 0;
        const auto prepared = session.call<&Client::service_prepare_download>(
            handle, type, name.c_str(), box.type, separation, color);
        if (InterruptScope::interrupted()) {
            if (failure(prepared).empty())
                cancel_job(session, prepared.results[0]->get_operation_id(), true);
            return interrupted(session, dir, library_before, "interrupted");
        }
        std::string why = failure(prepared);
        if (!why.empty()) {
            refused.push_back({name, why});
            continue;
        }
        operation_id = prepared.results[0]->get_operation_id();

        Progress progress(name);
        Collector collector;
        collector.dir = dir;
        collector.taken = taken;
        collector.progress = &progress;
        const CallStatus status = session.call_series(
            [&](Client& c) { return c.call<&Client::service_start_download>(operation_id); },
            [&](const corvane::ImageResult& r) { collector.take(r); }, &InterruptScope::interrupted,
            [&] { progress.tick(session.transfer_progress()); });
        progress.done();
        if (status.kind == CallStatus::INTERRUPTED) {
            // The job's files are not all there: none of them stays.
            remove_files(collector.pictures);
            cancel_job(session, operation_id, true);
            return interrupted(session, dir, library_before,
                               status.reason + ": the download of " + name + " was cancelled");
        }
        why = status.kind != CallStatus::ANSWERED ? status.reason : collector.failure;
        if (why.empty() && collector.pictures.empty()) why = "the device sent no file";
        for (const Picture& p : collector.pictures)
            if (why.empty() && !p.problem.empty()) why = "a file was " + p.problem;
        if (!why.empty()) {
            // A job that failed part way leaves none of its files, and the device drops it.
            remove_files(collector.pictures);
            cancel_job(session, operation_id, false);
            sweep_library_files(dir, library_before);
            refused.push_back({name, why});
            continue;
        }
        taken = collector.taken;
        for (Picture& p : collector.pictures) done.push_back({name, std::move(p)});
    }

    for (const auto& r : refused) fail(r.first + " not downloaded: " + r.second);
    if (line.json) {
        Json json;
        json.begin_object();
        box.json(json);
        json.key("files").begin_array();
        for (const Row& r : done)
            json.begin_object()
                .key("document").value(r.document)
                .key("file").value(r.file.path)
                .key("size").value(r.file.size)
                .end_object();
        json.end_array().key("refused").begin_array();
        for (const auto& r : refused)
            json.begin_object().key("name").value(r.first).key("reason").value(r.second).end_object();
        json.end_array().end_object();
        print(json.text() + "\n");
    } else if (!done.empty()) {
        Table table({"DOCUMENT", "SIZE", "FILE"});
        for (const Row& r : done) table.add({r.document, std::to_string(r.file.size), r.file.path});
        print(table.text());
    }
    return refused.empty() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

int run_picture_command(Session& session, const CommandLine& line) {
    if (line.command == "thumbs") return thumbs(session, line);
    if (line.command == "preview") return preview(session, line);
    if (line.command == "download") return download(session, line);
    return fail("unknown command " + line.command, EXIT_USAGE);
}

}  // namespace corvane_cli
