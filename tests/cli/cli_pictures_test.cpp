// The picture commands of the command-line host (thumbs, preview, download) run as a child
// process against a simulator in this process, whose documents each test sets: the files the
// program writes are compared byte for byte with the pictures the simulator makes, hostile
// document names stay inside the folder, Ctrl-C leaves no partial file, and the contact sheet
// is read back, by text and in a headless browser.
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "terminal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/pictures.h"
#include "sim/simulator.h"
#include "support/temp_dir.h"

namespace {

using corvane::sim::Document;
using corvane_test::TempDir;
using corvane_test::read_file;

struct Outcome {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string describe(const Outcome& r) {
    return "exit " + std::to_string(r.status) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// The program as a child in a session of its own (no terminal), its output read until it
// exits; killed when it has not after 60 s.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env = {}) {
        int out_pipe[2], err_pipe[2];
        if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(out_pipe[1], 1);
            dup2(err_pipe[1], 2);
            for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out_pipe[1]);
        close(err_pipe[1]);
        fds_[0] = out_pipe[0];
        fds_[1] = err_pipe[0];
    }
    ~Child() { wait(); }

    void signal(int sig) {
        if (pid_ > 0) kill(pid_, sig);
    }

    Outcome wait() {
        if (pid_ <= 0) return run_;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((fds_[0] >= 0 || fds_[1] >= 0) && std::chrono::steady_clock::now() < deadline)
            pump(200);
        for (int& fd : fds_)
            if (fd >= 0) {
                kill(pid_, SIGKILL);
                close(fd);
                fd = -1;
            }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run_;
    }

private:
    void pump(int msec) {
        pollfd p[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
        if (poll(p, 2, msec) <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds_[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds_[i], buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? run_.out : run_.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds_[i]);
                fds_[i] = -1;
            }
        }
    }

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1};
    Outcome run_;
};

// Every regular file under `dir`, by its path relative to `dir`.
std::set<std::string> files_under(const std::string& dir) {
    static std::set<std::string>* found = nullptr;
    static size_t prefix = 0;
    std::set<std::string> result;
    found = &result;
    prefix = dir.size() + 1;
    nftw(dir.c_str(), [](const char* p, const struct stat* st, int, struct FTW*) {
        if (S_ISREG(st->st_mode)) found->insert(std::string(p).substr(prefix));
        return 0;
    }, 16, FTW_PHYS);
    return result;
}

// The contents of the files directly in `dir`, sorted, leaving out `except`.
std::vector<std::string> contents_in(const std::string& dir, const std::set<std::string>& names,
                                     const std::string& except = "") {
    std::vector<std::string> all;
    for (const std::string& n : names)
        if (n != except) all.push_back(read_file(dir + "/" + n));
    std::sort(all.begin(), all.end());
    return all;
}

// Polls `done` for at most 20 s (a hang bound).
bool corvane_test_eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

constexpr int kUserBox = 0;
constexpr int kBox = 7;  // a box of the tests' own, without a password

Document doc(const std::string& name, int pages, int form = 1) {
    Document d;
    d.name = name;
    d.page_count = pages;
    d.form = form;
    d.data_size = 1000 * pages;
    d.register_date.year = 124;  // years from 1900
    d.register_date.month = 5;  // June: months count from 0
    d.register_date.day = 21;
    d.register_date.hour = 9;
    d.register_date.minute = 30;
    return d;
}

class PictureCli : public ::testing::Test {
protected:
    void SetUp() override {
        corvane::sim::Simulator::Options options;
        options.https_port = -1;
        std::string error;
        ASSERT_TRUE(sim_.start(options, &error)) << error;
        corvane::sim::DeviceState& state = sim_.state();
        std::lock_guard<std::mutex> lock(state.mutex);
        corvane::sim::Box box;
        box.type = kUserBox;
        box.number = kBox;
        box.name = "Pictures";
        box.owner = "alice";
        state.boxes.push_back(box);
        state.documents[{kUserBox, kBox}];
        ASSERT_TRUE(dir_.path().size() > 1);
    }
    void TearDown() override { sim_.stop(); }

    void add(const Document& d) {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        ASSERT_TRUE(sim_.state().add_document(kUserBox, kBox, d));
    }

    Outcome run(std::vector<std::string> args, const std::map<std::string, std::string>& env = {}) {
        Child child(CORVANE_CLI_PATH, at_sim(std::move(args)), env);
        return child.wait();
    }
    std::vector<std::string> at_sim(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--device", "127.0.0.1", "--port",
                                   std::to_string(sim_.http_port()), "--timeout", "20"});
        return args;
    }

    corvane::sim::Simulator sim_;
    TempDir dir_;
};

// --- thumbs ---------------------------------------------------------------------------------

// Names a device may send that must neither leave the folder nor drive the terminal or page.
const std::vector<std::string>& hostile_names() {
    static const std::vector<std::string> names = {
        "Quarterly report", "../../x", "/etc/corvane-hostile-x", "a\\b", "a/b", "a_b",
        "..", "<img src=x onerror=alert(1)>", "\"quoted\" & 'single'", "bell\x07name",
        "\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8"};
    return names;
}

TEST_F(PictureCli, ThumbsWritesTheDevicesBytesAndNothingOutsideTheFolder) {
    std::vector<Document> docs;
    int i = 0;
    for (const std::string& name : hostile_names()) {
        docs.push_back(doc(name, 1 + i % 4, i % 4));
        ++i;
    }
    for (const Document& d : docs) add(d);
    const bool etc_before = access("/etc/corvane-hostile-x", F_OK) == 0;
    const std::string out = dir_.file("deep/er/out");

    const Outcome r = run({"thumbs", std::to_string(kBox), "--out", out});
    ASSERT_EQ(r.status, 0) << describe(r);

    // One file per document, each holding one document's thumbnail as the device sent it.
    const std::set<std::string> written = files_under(dir_.path());
    std::set<std::string> in_out;
    for (const std::string& f : written) {
        ASSERT_EQ(f.compare(0, 12, "deep/er/out/"), 0) << "written outside the folder: " << f;
        ASSERT_EQ(f.find('/', 12), std::string::npos) << "written below the folder: " << f;
        in_out.insert(f.substr(12));
    }
    std::vector<std::string> expected;
    for (const Document& d : docs) expected.push_back(corvane::sim::thumbnail_of(d));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(in_out.size(), docs.size());
    EXPECT_TRUE(contents_in(out, in_out) == expected) << "the files differ from the thumbnails";
    EXPECT_EQ(access("/etc/corvane-hostile-x", F_OK) == 0, etc_before);

    // The table names every document once, with its pages and date, and no control character.
    for (const Document& d : docs) {
        if (d.name.find('\x07') != std::string::npos) continue;
        EXPECT_NE(r.out.find(d.name), std::string::npos) << d.name << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_NE(r.out.find("bell?name"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nQuarterly report +1 +2024-06-21T09:30:00 +/")))
        << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(PictureCli, ThumbsJsonListsTheFilesItWrote) {
    add(doc("One", 2));
    add(doc("Two", 5));
    const Outcome r = run({"--json", "thumbs", std::to_string(kBox), "--out", dir_.path()});
    ASSERT_EQ(r.status, 0) << describe(r);
    const std::regex entry("\\{\"name\":\"([^\"]*)\",\"pages\":([0-9]+),\"date\":\"([^\"]*)\","
                           "\"file\":\"([^\"]*)\"\\}");
    std::map<std::string, std::string> file_of;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), entry);
         it != std::sregex_iterator(); ++it) {
        file_of[(*it)[1]] = (*it)[4];
        EXPECT_EQ((*it)[3], "2024-06-21T09:30:00");
    }
    ASSERT_EQ(file_of.size(), 2u) << r.out;
    EXPECT_EQ(read_file(file_of["One"]), corvane::sim::thumbnail_of(doc("One", 2)));
    EXPECT_EQ(read_file(file_of["Two"]), corvane::sim::thumbnail_of(doc("Two", 5)));
    EXPECT_NE(r.out.find("\"pages\":5"), std::string::npos);
    EXPECT_NE(r.out.find("\"index\":null"), std::string::npos) << r.out;
}

// The series ends where the device's answer ends, however long it is: every thumbnail of a
// large box is there, none twice.
TEST_F(PictureCli, ThumbsOfALargeBoxAreAllThere) {
    std::vector<std::string> expected;
    for (int i = 0; i < 600; ++i) {
        const Document d = doc("Scan " + std::to_string(i), 1 + i % 7, i % 4);
        add(d);
        expected.push_back(corvane::sim::thumbnail_of(d));
    }
    std::sort(expected.begin(), expected.end());
    const Outcome r = run({"thumbs", std::to_string(kBox), "--out", dir_.path()});
    ASSERT_EQ(r.status, 0) << describe(r);
    const std::set<std::string> files = dir_.entries();
    EXPECT_EQ(files.size(), expected.size());
    EXPECT_TRUE(contents_in(dir_.path(), files) == expected);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 601);
}

// A thumbnail that cannot be written is reported with its reason, and the others are listed,
// kept and on the contact sheet; the command ends as failed.
TEST_F(PictureCli, AnUnwritableThumbnailIsReportedAndTheOthersKept) {
    add(doc("Open", 2));
    add(doc("Blocked", 3));
    add(doc("Also open", 1));
    // A directory, not empty, where the library would write one of the files.
    const std::string blocked = dir_.file("USER_" + std::to_string(kBox) + "_Blocked.JPEG");
    ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
    {
        std::ofstream keep(blocked + "/keep");
        keep << "x";
    }
    const Outcome r = run({"thumbs", std::to_string(kBox), "--out", dir_.path(), "--html"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("the thumbnail of Blocked was not written: "
                                                    ".*Blocked.*: Is a directory")))
        << describe(r);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nOpen +2 +2024-06-21T09:30:00 +/"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nAlso open +1 +"))) << r.out;
    EXPECT_EQ(r.out.find("Blocked"), std::string::npos) << r.out;
    const std::string sheet = read_file(dir_.file("index.html"));
    EXPECT_NE(sheet.find("Also open"), std::string::npos);
    EXPECT_NE(sheet.find("<span id=\"total\">2</span>"), std::string::npos) << sheet;
    for (const Document& d : {doc("Open", 2), doc("Also open", 1)}) {
        bool found = false;
        for (const std::string& f : dir_.entries())
            found = found || (dir_.file(f) != blocked &&
                              read_file(dir_.file(f)) == corvane::sim::thumbnail_of(d));
        EXPECT_TRUE(found) << d.name;
    }
}

// An empty box is no failure: the table has its heading only, the sheet no picture.
TEST_F(PictureCli, ThumbsOfAnEmptyBoxListNothing) {
    const Outcome r = run({"thumbs", std::to_string(kBox), "--out", dir_.path(), "--html"});
    ASSERT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.out, "NAME  PAGES  DATE  FILE\n");
    EXPECT_EQ(dir_.entries(), std::set<std::string>{"index.html"});
    EXPECT_NE(read_file(dir_.file("index.html")).find("<span id=\"total\">0</span>"), std::string::npos);
}

TEST_F(PictureCli, FailuresGiveTheDevicesReasonAndNoResults) {
    struct FailCase {
        const char* label;
        std::vector<std::string> args;
        const char* err;
    };
    const std::string out = dir_.path();
    const FailCase cases[] = {
        {"thumbs wrong password", {"thumbs", "1", "--out", out},
         "^corvane: INVALID_PASSWORD_ERROR: the password of user box 1 is wrong or was not given\n"
         "corvane: hint: give it with --box-password"},
        {"thumbs missing box", {"thumbs", "99", "--out", out},
         "^corvane: BOX_NOT_FOUND_ERROR: there is no user box 99\ncorvane: hint: [^\n]+\n$"},
        {"preview missing document", {"preview", std::to_string(kBox), "Nope", "1", "--out", out},
         "^corvane: [A-Z_]+ERROR(: [^\n]+)?\n(corvane: hint: [^\n]+\n)?$"},
        {"download missing document", {"download", std::to_string(kBox), "Nope", "--out", out},
         "^corvane: Nope not downloaded: [A-Z_]+ERROR(: [^\n]+)?\n(corvane: hint: [^\n]+\n)?$"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1) << describe(r);
        EXPECT_EQ(r.out, "") << describe(r);
        EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.err << "\n" << describe(r);
    }
    EXPECT_TRUE(files_under(out).empty());
}

// --- the contact sheet -----------------------------------------------------------------------

// Decodes %XX in a relative URL.
std::string url_decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST_F(PictureCli, ContactSheetEscapesNamesAndLinksEveryFileInTheFolder) {
    for (const std::string& name : hostile_names()) add(doc(name, 3));
    const Outcome r = run({"thumbs", std::to_string(kBox), "--out", dir_.path(), "--html"});
    ASSERT_EQ(r.status, 0) << describe(r);
    const std::string html = read_file(dir_.file("index.html"));
    ASSERT_FALSE(html.empty());

    // A name is text in the page, never markup.
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(html.find("&quot;quoted&quot; &amp; &#39;single&#39;"), std::string::npos);
    EXPECT_EQ(html.find('\x07'), std::string::npos);
    // No resource from elsewhere.
    EXPECT_EQ(html.find("http:"), std::string::npos);
    EXPECT_EQ(html.find("https:"), std::string::npos);
    EXPECT_EQ(html.find("//"), std::string::npos);

    // Every picture links a file of the folder by a plain relative name, each file once.
    const std::regex src("<img src=\"([^\"]*)\"");
    std::set<std::string> linked;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), src);
         it != std::sregex_iterator(); ++it) {
        const std::string url = (*it)[1];
        EXPECT_TRUE(std::regex_match(url, std::regex("[A-Za-z0-9._~%-]+"))) << url;
        const std::string name = url_decode(url);
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_NE(name, "..");
        EXPECT_EQ(access(dir_.file(name).c_str(), R_OK), 0) << name;
        linked.insert(name);
    }
    std::set<std::string> files = dir_.entries();
    files.erase("index.html");
    EXPECT_EQ(linked, files);
    EXPECT_EQ(linked.size(), hostile_names().size());
    // The date is one piece that does not break; names outside Latin-1 have fonts to go to.
    EXPECT_NE(html.find("3 pages, <span class=\"date\">2024-06-21T09:30:00</span>"), std::string::npos);
    EXPECT_NE(html.find(".date{white-space:nowrap}"), std::string::npos);
    EXPECT_NE(html.find("\"Noto Sans CJK JP\""), std::string::npos);
}

// The sheet opened by a real browser: every picture decodes. The page's own script writes the
// count of decoded pictures into the DOM, which the browser dumps after loading.
TEST_F(PictureCli, ContactSheetDecodesInAHeadlessBrowser) {
    const char* browser = "/usr/bin/chromium";
    if (access(browser, X_OK) != 0)
        GTEST_SKIP() << "chromium is not installed (/usr/bin/chromium): the contact sheet is "
                        "not checked in a browser";
    const int count = 12;
    for (int i = 0; i < count; ++i)
        add(doc(i % 3 == 0 ? "<b>doc " + std::to_string(i) + "</b>" : "doc " + std::to_string(i),
                1 + i % 5, i % 4));
    const std::string out = dir_.file("sheet");
    const Outcome r = run({"thumbs", std::to_string(kBox), "--out", out, "--html"});
    ASSERT_EQ(r.status, 0) << describe(r);

    // file:// only; every kind of background traffic off, names resolve to nothing and any
    // request that still wanted the network would meet a proxy that is not there.
    const std::string profile = dir_.file("profile");
    Child chromium(browser, {"--headless", "--no-sandbox", "--disable-gpu",
                             "--user-data-dir=" + profile, "--no-first-run",
                             "--disable-background-networking", "--disable-component-update",
                             "--disable-sync", "--disable-default-apps", "--disable-extensions",
                             "--disable-domain-reliability", "--disable-client-side-phishing-detection",
                             "--no-pings", "--metrics-recording-only", "--dns-prefetch-disable",
                             "--host-resolver-rules=MAP * ~NOTFOUND",
                             "--proxy-server=http://127.0.0.1:9", "--virtual-time-budget=10000",
                             "--dump-dom", "file://" + out + "/index.html"},
                   {{"HOME", dir_.path()}});
    const Outcome page = chromium.wait();
    ASSERT_EQ(page.status, 0) << describe(page);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page.out, m, std::regex("<span id=\"decoded\">([^<]*)</span>")))
        << page.out.substr(0, 2000);
    EXPECT_EQ(m[1], std::to_string(count)) << page.out.substr(0, 4000);
    ASSERT_TRUE(std::regex_search(page.out, m, std::regex("<span id=\"total\">([^<]*)</span>")));
    EXPECT_EQ(m[1], std::to_string(count));
}

// --- preview ---------------------------------------------------------------------------------

TEST_F(PictureCli, PreviewWritesThePagesPicture) {
    const Document d = doc("Plan", 4);
    add(d);
    for (int page : {1, 4}) {
        SCOPED_TRACE(page);
        const std::string out = dir_.file("p" + std::to_string(page));
        const Outcome r = run({"preview", std::to_string(kBox), "Plan", std::to_string(page),
                               "--out", out});
        ASSERT_EQ(r.status, 0) << describe(r);
        const std::set<std::string> files = files_under(out);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(read_file(out + "/" + *files.begin()), corvane::sim::preview_of(d, page));
        EXPECT_TRUE(std::regex_search(r.out, std::regex("^NAME +PAGE +SIZE +FILE\nPlan +" +
                                                        std::to_string(page) + " +[0-9]+ +/")))
            << r.out;
    }
}

// Two pages of one document previewed into one folder: the library names every preview
// after page 1, the program names each file after the page it asked for, so the second
// does not replace the first.
TEST_F(PictureCli, PreviewsOfTwoPagesKeepTheirOwnFiles) {
    const Document d = doc("Plan", 4);
    add(d);
    const std::string out = dir_.file("pages");
    for (int page : {1, 2}) {
        const Outcome r = run({"preview", std::to_string(kBox), "Plan", std::to_string(page),
                               "--out", out});
        ASSERT_EQ(r.status, 0) << describe(r);
        EXPECT_NE(r.out.find("_Plan_" + std::to_string(page) + ".jpeg\n"), std::string::npos)
            << r.out;
    }
    const std::set<std::string> files = files_under(out);
    ASSERT_EQ(files.size(), 2u) << "one preview replaced the other";
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        const std::string name = "USER_" + std::to_string(kBox) + "_Plan_" + std::to_string(page) + ".jpeg";
        ASSERT_EQ(files.count(name), 1u) << *files.begin();
        EXPECT_EQ(read_file(out + "/" + name), corvane::sim::preview_of(d, page));
    }
}

// --- download --------------------------------------------------------------------------------

TEST_F(PictureCli, DownloadWritesOneFilePerPageOrPerDocument) {
    const Document d = doc("Contract", 3);
    add(d);
    struct DownloadCase {
        const char* label;
        std::vector<std::string> options;
        int file_type;  // stored-data FILE_TYPE: 0 JPEG, 1 TIFF, 2 PDF
        int color;      // COLOR_SELECTION_TYPE
        bool each_page;
    };
    const DownloadCase cases[] = {
        {"pdf, one file", {}, 2, 3, false},
        {"tiff each page gray", {"--each-page", "--type", "tiff", "--color", "gray"}, 1, 1, true},
        {"jpeg each page bw", {"--each-page", "--type", "jpeg", "--color", "bw"}, 0, 2, true},
        {"tiff one file full", {"--type", "tiff", "--color", "full"}, 1, 0, false},
    };
    int n = 0;
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string out = dir_.file("d" + std::to_string(n++));
        std::vector<std::string> args = {"download", std::to_string(kBox), "Contract", "--out", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << describe(r);
        const std::set<std::string> files = files_under(out);
        std::vector<std::string> expected;
        if (c.each_page)
            for (int page = 1; page <= d.page_count; ++page)
                expected.push_back(corvane::sim::job_file(d, c.file_type, c.color, page));
        else
            expected.push_back(corvane::sim::job_file(d, c.file_type, c.color, 0));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files.size(), expected.size());
        EXPECT_TRUE(contents_in(out, files) == expected) << "the files differ from the job's";
        // One table row per file; a plain progress line per file on standard error.
        const size_t rows = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_EQ(rows, expected.size() + 1) << r.out;
        for (size_t i = 1; i <= expected.size(); ++i)
            EXPECT_NE(r.err.find("corvane: Contract: file " + std::to_string(i) + ": "),
                      std::string::npos)
                << r.err;
    }
}

// With standard error on a terminal the progress is one line redrawn in place (carriage
// return, erase to the end of the line; on a terminal without cursor control, TERM=dumb, the
// carriage return alone and no escape code) and ended once; standard output still holds the
// table alone.
TEST_F(PictureCli, ProgressOnATerminalIsOneLineRedrawn) {
    add(doc("Contract", 4));
    for (const char* term : {"xterm", "dumb"}) {
        SCOPED_TRACE(term);
        const bool dumb = std::string(term) == "dumb";
        const std::string out = dir_.file(std::string("out-") + term);
        const corvane_test::TerminalRun run = corvane_test::run_on_terminal(
            at_sim({"download", std::to_string(kBox), "Contract", "--each-page", "--out", out}),
            {{"TERM", term}}, false, std::string(), std::chrono::seconds(60));
        const std::string& terminal = run.screen;
        const std::string& table = run.out;
        ASSERT_EQ(run.status, 0) << terminal << table;
        EXPECT_NE(terminal.find(dumb ? "\rcorvane: Contract: 4 files, "
                                     : "\r\033[Kcorvane: Contract: 4 files, "),
                  std::string::npos)
            << terminal;
        if (dumb) {
            EXPECT_EQ(terminal.find('\033'), std::string::npos)
                << "an escape code on a dumb terminal";
        }
        // One line: every redraw starts with a carriage return, and the only line end is the last.
        const size_t first_end = terminal.find('\n');
        ASSERT_NE(first_end, std::string::npos) << terminal;
        EXPECT_EQ(first_end, terminal.size() - 1) << terminal;
        EXPECT_EQ(terminal.find("file 1:"), std::string::npos) << "plain lines on a terminal";
        EXPECT_TRUE(std::regex_match(
            table, std::regex("DOCUMENT +SIZE +FILE\n(Contract +[0-9]+ +/[^\n]+\n){4}")))
            << table;
    }
}

TEST_F(PictureCli, DownloadOfHostileNamesStaysInTheFolder) {
    std::vector<Document> docs;
    for (const std::string& name : {std::string("../../x"), std::string("/etc/corvane-hostile-x"),
                                    std::string("a\\b"), std::string("a/b"), std::string("a_b")})
        docs.push_back(doc(name, 2));
    for (const Document& d : docs) add(d);
    const bool etc_before = access("/etc/corvane-hostile-x_1.pdf", F_OK) == 0;
    const std::string out = dir_.file("one/two/out");
    std::vector<std::string> args = {"download", std::to_string(kBox)};
    for (const Document& d : docs) args.push_back(d.name);
    args.insert(args.end(), {"--out", out, "--each-page"});
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << describe(r);
    std::set<std::string> in_out;
    for (const std::string& f : files_under(dir_.path())) {
        ASSERT_EQ(f.compare(0, 12, "one/two/out/"), 0) << "written outside the folder: " << f;
        ASSERT_EQ(f.find('/', 12), std::string::npos) << f;
        in_out.insert(f.substr(12));
    }
    std::vector<std::string> expected;
    for (const Document& d : docs)
        for (int page = 1; page <= d.page_count; ++page)
            expected.push_back(corvane::sim::job_file(d, 2, 3, page));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(in_out.size(), expected.size()) << r.out;
    EXPECT_TRUE(contents_in(out, in_out) == expected);
    EXPECT_EQ(access("/etc/corvane-hostile-x_1.pdf", F_OK) == 0, etc_before);
}

// --timeout bounds the wait for the next byte: a download whose files keep coming on a slow
// link takes as long as it takes; one whose third file stops coming fails within the
// time-out, and none of the job's files stays, under its name or a temporary one.
TEST_F(PictureCli, DownloadTimeOutIsAnIdleBoundAndAFailedJobKeepsNoFile) {
    add(doc("Slow", 3));
    {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        sim_.state().job_file_size = 192u << 10;
    }
    struct Case {
        const char* label;
        std::chrono::milliseconds pace;  // between two pieces of 8 KiB of a paced file
        int after;                       // files sent at full speed first
        int status;
    };
    const Case cases[] = {
        // 24 pieces a file, about 1.9 s each, with --timeout 1.
        {"every file slow but moving", std::chrono::milliseconds(80), 0, 0},
        {"the third file stalls", std::chrono::milliseconds(4000), 2, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        corvane::sim::Fault slow;
        slow.pace = c.pace;
        slow.pace_bytes = 8 << 10;
        slow.after = c.after;
        sim_.clear_faults();
        sim_.script_fault("start_downloading_data", slow);
        const std::string out = dir_.file("idle" + std::to_string(n++));
        Child child(CORVANE_CLI_PATH,
                    {"--device", "127.0.0.1", "--port", std::to_string(sim_.http_port()), "--timeout",
                     "1", "download", std::to_string(kBox), "Slow", "--each-page", "--out", out});
        const Outcome r = child.wait();
        EXPECT_EQ(r.status, c.status) << describe(r);
        if (c.status == 0) {
            EXPECT_EQ(files_under(out).size(), 3u) << describe(r);
        } else {
            EXPECT_TRUE(files_under(out).empty()) << describe(r);
            EXPECT_NE(r.err.find("Slow not downloaded: "), std::string::npos) << describe(r);
        }
    }
    sim_.clear_faults();
}

// Ctrl-C while the device is sending: the program asks the device to drop the job, exits
// non-zero with one line, and no file of the job is left, under its name or a temporary one.
TEST_F(PictureCli, InterruptCancelsTheDownloadAndLeavesNoFile) {
    add(doc("Big", 6));
    corvane::sim::Fault slow;
    slow.delay = std::chrono::milliseconds(15000);
    sim_.script_fault("start_downloading_data", slow);
    const std::string out = dir_.file("out");
    const std::string log = dir_.file("corvane.log");
    Child child(CORVANE_CLI_PATH, at_sim({"--log", log, "download", std::to_string(kBox), "Big",
                                          "--each-page", "--out", out}));
    auto seen = [&](const char* operation) {
        for (const auto& q : sim_.requests())
            if (q.operation.compare(0, std::strlen(operation), operation) == 0) return true;
        return false;
    };
    auto within = [](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    // The device holds the transfer; the program waits for it.
    ASSERT_TRUE(within([&] { return seen("start_downloading_data"); }));
    child.signal(SIGINT);
    // The program has cancelled the running request (the library logs it) ...
    ASSERT_TRUE(within([&] { return read_file(log).find("cancel_request(") != std::string::npos; }));
    // ... and then the answer arrives whole: the program must still keep none of it.
    sim_.clear_faults();
    sim_.release_delays();
    const Outcome r = child.wait();
    EXPECT_EQ(r.status, 130) << describe(r);
    EXPECT_EQ(r.out, "") << describe(r);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("corvane: interrupted: the download of Big was "
                                                    "cancelled\n$")))
        << describe(r);
    EXPECT_TRUE(files_under(out).empty()) << describe(r);
    EXPECT_TRUE(seen("cancel_downloading_data"))
        << "the device was not told to drop the job";
}

// Ctrl-C during a slow transfer that would go on for minutes: the program says at once that
// it is stopping, aborts the exchange (the device sees its connection closed long before the
// answer could have ended), tells the device to drop the job, keeps no file and exits 130.
TEST_F(PictureCli, InterruptAbortsASlowTransferAtOnce) {
    add(doc("Huge", 1));
    {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        sim_.state().job_file_size = 16u << 20;
    }
    corvane::sim::Fault slow;
    slow.pace = std::chrono::milliseconds(100);  // 8 KiB a tenth of a second: 200 s in all
    slow.pace_bytes = 8 << 10;
    sim_.script_fault("start_downloading_data", slow);
    const std::string out = dir_.file("out");
    Child child(CORVANE_CLI_PATH, at_sim({"download", std::to_string(kBox), "Huge", "--out", out}));
    auto seen = [&](const char* operation) {
        for (const auto& q : sim_.requests())
            if (q.operation.compare(0, std::strlen(operation), operation) == 0) return true;
        return false;
    };
    ASSERT_TRUE(corvane_test_eventually([&] { return seen("start_downloading_data"); }));
    // Bytes are on their way.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    child.signal(SIGINT);
    const Outcome r = child.wait();
    EXPECT_EQ(r.status, 130) << describe(r);
    EXPECT_EQ(r.out, "") << describe(r);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("corvane: stopping\\.\\.\\.\n"
                                                   "corvane: interrupted: the download of Huge was "
                                                   "cancelled\n")))
        << describe(r);
    EXPECT_TRUE(files_under(out).empty()) << describe(r);
    EXPECT_TRUE(seen("cancel_downloading_data")) << "the device was not told to drop the job";
    // The paced answer would last minutes; its connection is gone now (a hang bound).
    EXPECT_TRUE(corvane_test_eventually([&] { return sim_.connections_open() == 0; }));
    sim_.clear_faults();
}

// A certificate the program refuses is explained: why it is refused, and --ca.
TEST(CliTlsErrors, SayWhyTheCertificateIsRefused) {
    struct TlsCase {
        const char* label;
        corvane::sim::CertificateFlaw flaw;
        const char* certificate_host;
        const char* device;
        bool give_ca;
        const char* why;
    };
    const TlsCase cases[] = {
        {"expired", corvane::sim::CertificateFlaw::EXPIRED, "localhost", "localhost", true,
         "the device's certificate has expired"},
        {"another host", corvane::sim::CertificateFlaw::NONE, "device.example", "localhost", true,
         "the device's certificate is made out to another host than localhost"},
        {"unknown CA", corvane::sim::CertificateFlaw::NONE, "localhost", "localhost", false,
         "the device's certificate is signed by a CA that is not trusted"},
    };
    for (const TlsCase& c : cases) {
        SCOPED_TRACE(c.label);
        corvane::sim::Simulator sim;
        corvane::sim::Simulator::Options options;
        options.http_port = -1;
        options.certificate_flaw = c.flaw;
        options.certificate_host = c.certificate_host;
        std::string error;
        ASSERT_TRUE(sim.start(options, &error)) << error;
        std::vector<std::string> args = {"--device", c.device, "--tls", "--port",
                                         std::to_string(sim.https_port()), "--timeout", "20"};
        if (c.give_ca) args.insert(args.end(), {"--ca", sim.ca_file()});
        args.insert(args.end(), {"box", "show", "2"});
        Child child(CORVANE_CLI_PATH, args);
        const Outcome r = child.wait();
        sim.stop();
        EXPECT_EQ(r.status, 1) << describe(r);
        EXPECT_EQ(r.err.rfind(std::string("corvane: TLS failed (SOAP_SSL_ERROR): ") + c.why, 0), 0u)
            << describe(r);
        EXPECT_NE(r.err.find("corvane: hint: give the CA that signed the device's certificate with --ca"),
                  std::string::npos) << describe(r);
    }
}

// --timeout bounds a device that does not answer: the call ends with its reason once the
// time-out passed without a byte, and the program does not linger after it.
TEST_F(PictureCli, TimeOutEndsACallTheDeviceDoesNotAnswer) {
    corvane::sim::Fault silent;
    silent.delay = std::chrono::milliseconds(30000);
    sim_.script_fault("get_detail_box_information", silent);
    const auto began = std::chrono::steady_clock::now();
    Child child(CORVANE_CLI_PATH, {"--device", "127.0.0.1", "--port", std::to_string(sim_.http_port()),
                                   "--timeout", "2", "box", "show", std::to_string(kBox)});
    const Outcome r = child.wait();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.err.rfind("corvane: no answer within 2 s", 0), 0u) << describe(r);
    // Reported, not asserted: the run took this long with --timeout 2.
    std::printf("--timeout 2 ended after %.1f s\n", took);
    sim_.clear_faults();
    sim_.release_delays();
}

}  // namespace
