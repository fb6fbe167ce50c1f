// The command-line host as a user meets it: the program run as a child process, against its
// embedded simulator and against a corvane-sim started on its own, with what it prints, what it
// logs and how it exits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "terminal.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A default-constructed Outcome reads as a failure: status is -1 and the texts are empty.
// run_program returns one when it cannot make its pipes, so a test that compares the status with
// 0, 1, 2 or 3 fails instead of passing by chance.
struct Outcome {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
    std::string note;  // the line that says the embedded simulator is used, taken out of err
};

// Streamed into failed expectations so that a failure shows the whole run. The note is not part of
// it: cli has already taken that line out of err, so a test about it has to look at note itself.
std::string describe(const Outcome& r) {
    return "exit " + std::to_string(r.status) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// The folder the programs run in; "" for the test's own.
std::string g_child_dir;

// Runs `program` with `args` in a new session (so it has no terminal and reads secrets from
// standard input), `env` added to the environment and `input` on standard input. The child is
// killed when it has not finished after 60 s.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {},
                const std::string& input = "") {
    // Both ends of each pipe are made close-on-exec. The child keeps only the copies dup2 makes on
    // 0, 1 and 2; if it inherited the writing end of its own input pipe as well, it would never
    // see the end of its input.
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
        pipe2(in_pipe, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // A new session has no controlling terminal, so a prompt cannot reach the terminal the
        // tests were started from, and the program has to take its "no terminal" path.
        setsid();
        // The child leaves with _exit here and after execv: exit would flush the parent's copied
        // stdio buffers a second time and run its exit handlers. Status 126 means the folder could
        // not be entered, 127 that the program could not be started; neither is a status the tests
        // expect.
        if (!g_child_dir.empty() && chdir(g_child_dir.c_str()) != 0) _exit(126);
        // dup2 gives the copies without the close-on-exec flag, so these three survive execv while
        // the originals close by themselves.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The device is what the test names, never one of the environment the tests run in.
        for (const char* name : {"CORVANE_DEVICE", "CORVANE_PORT", "CORVANE_CA", "CORVANE_USER",
                                 "CORVANE_PASSWORD", "CORVANE_BOX_PASSWORD"})
            unsetenv(name);
        // Set after the variables above are removed, so a CORVANE_ variable in `env` does reach
        // the program. The last argument 1 replaces an inherited value, which matters for
        // variables such as XDG_STATE_HOME that may be set already.
        for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        // execv wants pointers to non-const characters and a null pointer at the end. The strings
        // belong to `program` and `args`, which outlive the call, and execv does not write to
        // them.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent has to give up the child's ends. As long as it held a writing end open itself,
    // read would not report the end of the output and the loop below would run until its deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(in_pipe[0]);
    // The input goes out in one piece before any output is read, so it has to stay small enough
    // for the pipe's buffer. The tests send at most a few short lines.
    if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) {
        // The program may not read at all; what it prints tells.
    }
    // Closing gives the program the end of its input. One that asks for more lines than the test
    // supplied gets end of file instead of waiting; with an empty `input` that is the first thing
    // it reads.
    close(in_pipe[1]);

    Outcome run;
    // The steady clock is not moved by a change of the system time, so the limit neither fires
    // early nor stretches.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    // Runs until both streams have reached their end or the time is up. Reading the two together
    // matters: a program that filled the error pipe while only its output was being read would
    // block for good.
    while (open_fds > 0 && std::chrono::steady_clock::now() < deadline) {
        // The 200 ms limit brings control back to the deadline test even when the program prints
        // nothing. A timeout and an interrupted poll are handled alike, by trying again.
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A pipe whose writers have all gone may report POLLHUP without POLLIN. It still has
            // to be read once more, because only the read returning 0 closes the entry and counts
            // open_fds down.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            // One read of at most 4096 bytes a round. Anything left stays in the pipe and makes
            // the next poll return at once, so longer output arrives in several appends.
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
            } else {
                // End of file and a read error end the stream in the same way. Setting fd to -1
                // makes poll ignore the entry, and the test above skips it, so open_fds is lowered
                // once per stream.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    // A stream is still open here only when the deadline has passed. The killed program does not
    // exit normally, so the status below becomes -1 and whatever it printed until then is still
    // returned.
    if (open_fds > 0) kill(pid, SIGKILL);
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    // Waiting comes after the pipes are drained, when the program can no longer be stuck writing
    // to a full one. It also collects the child, so no zombie is left behind by the many runs of
    // this test.
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A folder of its own, removed with what is in it when the object goes.
class Folder {
public:
    // mkdtemp writes the unique name over the XXXXXX in place, hence the writable pointer into the
    // string, and creates the folder for its owner only. If that fails path_ stays empty, which
    // the destructor takes as nothing to remove.
    Folder() {
        std::string tmpl = ::testing::TempDir() + "corvane_cli_XXXXXX";
        if (mkdtemp(&tmpl[0])) path_ = tmpl;
    }
    // The overload with an error_code does not throw for file system errors, and a throw out of a
    // destructor would end the test program. A folder that cannot be removed is left where it is.
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // Two copies would both own the same path, and the first to go would delete the folder while
    // the other was still in use.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The text up to the path. cli recognises the line by this beginning, and a test of the device
// settings puts the whole line together from it, so it has to match the program's wording to the
// last blank.
const char kEmbeddedNote[] = "corvane: no device given: using the embedded simulator, state in ";

// Runs the program. Unless `env` names them, the state and configuration folders are fresh
// ones of this run: the embedded simulator starts from its samples and no configuration file
// names a device. The line saying that the embedded simulator is used goes to `note`.
Outcome cli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
        const std::string& input = "") {
    // Lives until cli returns, so what a run wrote is gone when the caller gets its result. Two
    // calls share a state only when the caller passes its own XDG_STATE_HOME, as the tests of
    // lasting state do.
    Folder home;
    std::map<std::string, std::string> full = env;
    // emplace does nothing when the key exists already, so a folder named by the caller wins over
    // the fresh one. An assignment through [] would replace the caller's and cut the link between
    // consecutive runs.
    full.emplace("XDG_STATE_HOME", home.path() + "/state");
    full.emplace("XDG_CONFIG_HOME", home.path() + "/config");
    Outcome r = run_program(CORVANE_CLI_PATH, args, full, input);
    // Only a note at the very start of the error output is taken out. Removing it lets the tests
    // compare err as a whole, or expect it to be empty, whether the embedded simulator was used or
    // not.
    if (r.err.compare(0, std::strlen(kEmbeddedNote), kEmbeddedNote) == 0) {
        const size_t end = r.err.find('\n');
        // The line break stays with the note, so an expected note has to end in one too.
        r.note = r.err.substr(0, end + 1);
        r.err.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    }
    return r;
}

// A file that cannot be opened gives "", the same as an empty one. A test that only checks that
// something is absent from the text should therefore also look for something that must be there,
// as the log tests do.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// --- against the embedded simulator -----------------------------------------------------------

struct Case {
    // Becomes the last part of the test's name, so it has to be unique in its list and made of
    // letters, digits and underscores only; GoogleTest refuses blanks and dashes.
    const char* label;
    // The words after the program's name, which run_program puts in front.
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    const char* out;  // regular expression searched in standard output ("" for none wanted)
    const char* err;  // regular expression searched in standard error ("" for none wanted)
};

// Each case is one run of the program in fresh folders, so the cases can come in any order and do
// not see each other's changes: one removes box 2 while another shows, renames or fills it from
// the samples.
class CliEmbedded : public ::testing::TestWithParam<Case> {};

// Runs one Case and checks its status, its two streams and the note. The note is wanted from
// refusals too, those with status 2 included, so only command lines that get as far as choosing a
// device belong in this list.
TEST_P(CliEmbedded, PrintsAndExitsAsExpected) {
    const Case& c = GetParam();
    const Outcome r = cli(c.args, c.env);
    EXPECT_EQ(r.status, c.status) << describe(r);
    EXPECT_NE(r.note, "") << "no word of the embedded simulator\n" << describe(r);
    // An empty expression demands an empty stream; it does not mean that anything goes. A filled
    // one is searched for, so it may describe a part of the output, and expressions that must
    // cover all of it carry ^ and $.
    if (*c.out)
        EXPECT_TRUE(std::regex_search(r.out, std::regex(c.out))) << c.out << "\n" << describe(r);
    else
        EXPECT_EQ(r.out, "") << describe(r);
    if (*c.err)
        EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.err << "\n" << describe(r);
    else
        EXPECT_EQ(r.err, "") << describe(r);
}

// Opens user box 1, Sales, of the samples. Fax box 1 has a different password, so its cases spell
// out an environment of their own. The variable counts only together with --box-password.
const std::map<std::string, std::string> kSalesPassword = {{"CORVANE_BOX_PASSWORD", "1111"}};
// The embedded simulator's sample user admin.
const std::map<std::string, std::string> kAdminPassword = {{"CORVANE_PASSWORD", "Admin-pass-1"}};

// The expected numbers follow from the samples: user boxes 1 (Sales, holds documents) and 2
// (Design, empty, no password) and fax box 1. A created user box therefore gets number 3 and a
// created fax box 2. Filling 5 boxes from number 1 creates 3, since 1 and 2 are taken, and reports
// 1 as the first refused; starting at 100 none is taken and all 250 are made. Names in Japanese
// are written as UTF-8 bytes, so they do not depend on how the source is read.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliEmbedded,
    ::testing::Values(
        Case{"list_table", {"box", "list"}, {}, 0,
             "^TYPE +NUMBER +NAME +OWNER +OWNER TYPE +PERMISSION +PASSWORD\n"
             "user +1 +Sales +alice +local +private +required\n"
             "(.*\n)*fax +1 +Fax inbox +admin",
             ""},
        Case{"list_json", {"--json", "box", "list"}, {}, 0,
             "^\\{\"boxes\":\\[\\{\"type\":\"user\",\"number\":1,\"name\":\"Sales\","
             "\"owner\":\"alice\",\"owner_type\":\"local\",\"permission\":\"private\","
             "\"password_required\":true\\}.*\\{\"type\":\"fax\",\"number\":1,.*\\]\\}\n$",
             ""},
        Case{"list_fax_only", {"box", "list", "--type", "fax"}, {}, 0,
             "^TYPE.*\nfax +1 +Fax inbox +admin +local +private +required\n$", ""},
        Case{"list_over_tls", {"--tls", "box", "list"}, {}, 0, "user +2 +Design +bob", ""},
        Case{"show_open_box", {"box", "show", "2"}, {}, 0,
             "type +user\nnumber +2\nname +Design\nowner +bob\nowner type +network\n"
             "permission +shared\npassword +none\nquota +500\n",
             ""},
        Case{"show_with_box_password", {"box", "show", "1", "--box-password", "--json"},
             kSalesPassword, 0,
             "^\\{\"type\":\"user\",\"number\":1,\"name\":\"Sales\".*\"password_set\":true.*"
             "\"storage_days\":30",
             ""},
        Case{"show_wrong_password", {"box", "show", "1"}, {}, 1, "",
             "^corvane: INVALID_PASSWORD_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"show_missing_box", {"box", "show", "99"}, {}, 1, "",
             "^corvane: BOX_NOT_FOUND_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"create_user_box",
             {"box", "create", "--name", "Archive", "--owner", "dave", "--permission", "shared",
              "--quota", "300", "--storage-days", "7"},
             {}, 0,
             "^type +user\nnumber +3\nname +Archive\nowner +dave\nowner type +local\npermission +shared\n"
             "password +none\nquota +300\n(.*\n)*storage days +7\n",
             ""},
        Case{"create_fax_box_json", {"--json", "box", "create", "--fax", "--name", "Inbox 2"},
             {}, 0, "^\\{\"type\":\"fax\",\"number\":2,\"name\":\"Inbox 2\"", ""},
        Case{"modify_keeps_other_settings", {"box", "modify", "2", "--name", "Drafts"}, {}, 0,
             "number +2\nname +Drafts\nowner +bob\nowner type +network\npermission +shared\n", ""},
        Case{"modify_wrong_password", {"box", "modify", "1", "--name", "X"}, {}, 1, "",
             "INVALID_PASSWORD_ERROR"},
        Case{"remove_empty_box", {"box", "remove", "2", "--yes"}, {}, 0,
             "^TYPE +NUMBER +RESULT\nuser +2 +removed\n$", ""},
        Case{"remove_box_with_documents", {"box", "remove", "1", "2", "--box-password", "--yes"},
             kSalesPassword, 1, "^TYPE +NUMBER +RESULT\nuser +2 +removed\n$",
             "^corvane: user box 1 not removed: REMAINING_DOCUMENT_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"remove_refused_json", {"--json", "box", "remove", "1", "--fax", "--yes"}, {}, 1,
             "^\\{\"removed\":\\[\\],\"refused\":\\[\\{\"type\":\"fax\",\"number\":1,"
             "\"reason\":\"INVALID_PASSWORD_ERROR\"\\}\\]\\}\n$",
             "fax box 1 not removed: INVALID_PASSWORD_ERROR"},
        Case{"quota", {"box", "quota", "1"}, {}, 0, "^maximum quota +[0-9]+\n$", ""},
        Case{"polling_box", {"box", "polling"}, {}, 0,
             "^type +polling\nauto delete +off\noverwrite +off\n$", ""},
        Case{"polling_box_changed_json", {"--json", "box", "polling", "--overwrite", "on"}, {}, 0,
             "^\\{\"type\":\"polling\",\"auto_delete\":false,\"overwrite\":true\\}\n$", ""},
        Case{"remove_all_keeps_boxes_with_documents", {"box", "remove-all", "--fax", "--yes"}, {}, 1,
             "^removed +every fax box but those holding documents\n$",
             "^corvane: fax box 1 \\(the first of those kept\\) not removed: REMAINING_DOCUMENT_ERROR"},
        Case{"remove_all_empty_user_boxes_json", {"--json", "box", "remove-all", "--yes"}, {}, 1,
             "^\\{\"type\":\"user\",\"first_kept\":1\\}\n$", "user box 1 \\(the first of those kept\\)"},
        Case{"remove_all_asks_first", {"box", "remove-all"}, {}, 2, "",
             "remove every user box is not undone: without a terminal to ask on, give --yes"},
        Case{"quota_json", {"--json", "box", "quota"}, {}, 0, "^\\{\"maximum_quota\":[0-9]+\\}\n$",
             ""},
        Case{"doc_list_table", {"doc", "list", "1", "--box-password"}, kSalesPassword, 0,
             "^NAME +PAGES +SIZE +RESOLUTION +PAPER +COLOR +REGISTERED\n"
             "Quarterly report +12 +2048 +RESOLUTION_300X300 +A4 +color +2009-03-07T14:05:09\n"
             "\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8 +2 +300 +RESOLUTION_200X200 +A4 +monochrome +2024-06-21T09:30:00\n"
             "Site plan +1 +5120 +RESOLUTION_600X600 +A3 +gray +2024-06-21T09:30:00\n$",
             ""},
        Case{"doc_list_polling_json", {"--json", "doc", "list", "--polling"}, {}, 0,
             "^\\{\"box\":\\{\"type\":\"polling\",\"number\":null\\},\"documents\":\\["
             "\\{\"name\":\"\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99\",\"pages\":4,\"size\":640,"
             "\"resolution\":\"RESOLUTION_200X200\",\"paper_size\":\"B4\",\"color\":\"monochrome\","
             "\"registered\":\"2024-06-21T09:30:00\"\\},\\{\"name\":\"Price list\".*\\]\\}\n$",
             ""},
        Case{"doc_list_fax_json", {"--json", "doc", "list", "1", "--fax", "--box-password"},
             {{"CORVANE_BOX_PASSWORD", "2222"}}, 0,
             "^\\{\"box\":\\{\"type\":\"fax\",\"number\":1\\},\"documents\":\\[\\{\"name\":\"Fax 0001\"",
             ""},
        Case{"doc_list_empty_box", {"doc", "list", "2"}, {}, 0,
             "^NAME +PAGES +SIZE +RESOLUTION +PAPER +COLOR +REGISTERED\n$", ""},
        Case{"doc_list_wrong_password", {"doc", "list", "1"}, {}, 1, "",
             "^corvane: INVALID_PASSWORD_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"doc_list_missing_box", {"doc", "list", "99"}, {}, 1, "",
             "^corvane: BOX_NOT_FOUND_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"login", {"--user", "admin", "--password", "login"}, kAdminPassword, 0,
             "^user +admin\nlogin +accepted\nlogout +done\n$", ""},
        Case{"login_network_json", {"--json", "--user", "admin", "--password", "login", "--method",
             "network"}, kAdminPassword, 0,
             "^\\{\"user\":\"admin\",\"logged_in\":true,\"logged_out\":true\\}\n$", ""},
        Case{"login_without_password", {"--user", "carol", "login"}, {}, 0, "login +accepted", ""},
        // The variable is read only with its option, as the box passwords are.
        Case{"login_password_variable_needs_its_option", {"--user", "admin", "login"}, kAdminPassword,
             1, "", "^corvane: login failed: INVALID_PASSWORD_OR_USERID_ERROR"},
        Case{"login_wrong_password", {"--user", "admin", "--password", "login"},
             {{"CORVANE_PASSWORD", "Admin-pass-2"}}, 1, "",
             "^corvane: login failed: INVALID_PASSWORD_OR_USERID_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"auth_status", {"auth-status"}, {}, 0, "^authentication +local\n$", ""},
        Case{"box_fill", {"box", "fill", "--count", "250", "--first", "100"}, {}, 0,
             "^asked +250\ncreated +250\n$", ""},
        Case{"box_fill_refused_json", {"--json", "box", "fill", "--count", "5"}, {}, 1,
             "^\\{\"asked\":5,\"created\":3,\"first_refused\":1\\}\n$",
             "^corvane: user box 1 not created: OVERLAPED_ID_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"users_list", {"users", "list", "--chunk", "2"}, {}, 0,
             "^ID +LOGIN +NAME +READING\n1 +admin +Administrator +\xe3\x82\xa2.*\n"
             "2 +alice +Alice +.*\n3 +carol +\xe5\xb1\xb1\xe7\x94\xb0 +.*\n$",
             ""},
        Case{"users_list_json", {"--json", "users", "list"}, {}, 0,
             "^\\{\"users\":\\[\\{\"id\":\"1\",\"login\":\"admin\",\"name\":\"Administrator\","
             "\"reading\":\"[^\"]+\"\\},.*\\]\\}\n$",
             ""},
        Case{"auth_status_json", {"--json", "auth-status"}, {}, 0,
             "^\\{\"authentication\":\"local\"\\}\n$", ""},
        Case{"doc_rename", {"doc", "rename", "1", "Site plan", "Site map", "--box-password"},
             kSalesPassword, 0, "^NAME +NEW NAME\nSite plan +Site map\n$", ""},
        Case{"doc_rename_polling_json", {"--json", "doc", "rename", "--polling", "Price list", "Prices"},
             {}, 0, "^\\{\"renamed\":\\{\"from\":\"Price list\",\"to\":\"Prices\"\\}\\}\n$", ""},
        Case{"doc_rename_missing", {"doc", "rename", "2", "Nope", "Other"}, {}, 1, "",
             "^corvane: INDIVIDUAL_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"doc_move_to_fax_box",
             {"doc", "move", "1", "Site plan", "Nope", "--to", "1", "--to-fax", "--box-password",
              "--to-box-password"},
             {{"CORVANE_BOX_PASSWORD", "1111"}, {"CORVANE_TO_BOX_PASSWORD", "2222"}}, 1,
             "^NAME +RESULT\nSite plan +moved\n$",
             "^corvane: Nope not moved: DOCUMENT_NOT_FOUND_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"doc_move_wrong_target_password",
             {"--json", "doc", "move", "1", "Site plan", "--to", "1", "--to-fax", "--box-password"},
             kSalesPassword, 1,
             "^\\{\"moved\":\\[\\],\"refused\":\\[\\{\"name\":\"Site plan\","
             "\"reason\":\"INVALID_PASSWORD_ERROR\"\\}\\]\\}\n$",
             "^corvane: Site plan not moved: INVALID_PASSWORD_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"doc_remove_keeps_the_missing",
             {"doc", "remove", "1", "Site plan", "Missing", "--box-password"}, kSalesPassword, 1,
             "^NAME +RESULT\nSite plan +removed\n$",
             "^corvane: Missing not removed: DOCUMENT_NOT_FOUND_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
        Case{"doc_remove_polling_name",
             {"--json", "doc", "remove", "--polling", "\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99"},
             {}, 0,
             "^\\{\"removed\":\\[\"\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99\"\\],\"refused\":\\[\\]\\}\n$",
             ""},
        Case{"doc_remove_all", {"doc", "remove", "1", "--fax", "--all", "--box-password", "--yes"},
             {{"CORVANE_BOX_PASSWORD", "2222"}}, 0, "^NAME +RESULT\nFax 0001 +removed\n$", ""},
        Case{"doc_remove_wrong_password", {"doc", "remove", "1", "--all", "--yes"}, {}, 1, "",
             "^corvane: INVALID_PASSWORD_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.label); });

// Help at every level goes to standard output with status 0; wrong usage is status 2 with a
// pointer to the help of the level reached.
TEST(CliUsage, HelpAtEveryLevel) {
    // The words of the command line, with the text its help must begin with. Only the beginning is
    // fixed, so descriptions further down can change without touching this list.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "usage: corvane [options] COMMAND"},
        {{"doc", "--help"}, "usage: corvane doc COMMAND"},
        {{"doc", "list", "--help"}, "usage: corvane doc list BOX"},
        {{"login", "--help"}, "usage: corvane login [options]\nlog in as --user"},
        {{"auth-status", "--help"}, "usage: corvane auth-status [options]"},
        {{"users", "--help"}, "usage: corvane users COMMAND"},
        {{"users", "list", "--help"}, "usage: corvane users list [options]\nlist the device's users"},
        {{"users", "add", "--help"}, "usage: corvane users add FILE.csv [options]"},
        {{"address", "add", "--help"}, "usage: corvane address add FILE.csv [options]"},
        {{"box", "--help"}, "usage: corvane box COMMAND"},
        {{"box", "list", "--help"}, "usage: corvane box list"},
        {{"box", "show", "--help"}, "usage: corvane box show NUMBER"},
        {{"box", "create", "--help"}, "usage: corvane box create"},
        {{"box", "modify", "--help"}, "usage: corvane box modify NUMBER"},
        {{"box", "remove", "--help"}, "usage: corvane box remove NUMBER..."},
        {{"box", "quota", "--help"}, "usage: corvane box quota"},
        {{"box", "fill", "--help"}, "usage: corvane box fill [options]"},
        {{"thumbs", "--help"}, "usage: corvane thumbs BOX --out DIR [options]\nwrite the thumbnails"},
        {{"preview", "--help"}, "usage: corvane preview BOX NAME PAGE --out DIR [options]"},
        {{"download", "--help"}, "usage: corvane download BOX NAME... --out DIR [options]"},
    };
    for (const auto& c : cases) {
        const Outcome r = cli(c.first);
        EXPECT_EQ(r.status, 0) << c.second << "\n" << describe(r);
        // rfind with position 0 can match only at the very start, so this is a test for a prefix:
        // 0 when the output begins with the text, npos otherwise.
        EXPECT_EQ(r.out.rfind(c.second, 0), 0u) << describe(r);
        EXPECT_EQ(r.err, "");
    }
}

// Status 2 belongs to command lines that are wrong in themselves. The pointer has to name the
// deepest level that was understood: "box frob" stops at the group and gets "corvane box --help",
// "box show two" has reached the command and gets "corvane box show --help", and "--bogus box
// list" fails before any command and gets "corvane --help".
TEST(CliUsage, WrongUsageExitsTwoWithAPointerToHelp) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "corvane --help"},
        {{"box"}, "corvane box --help"},
        {{"box", "frob"}, "corvane box --help"},
        {{"box", "show"}, "corvane box show --help"},
        {{"box", "show", "two"}, "corvane box show --help"},
        {{"box", "quota", "abc"}, "corvane box quota --help"},
        {{"box", "create", "--quota", "-1"}, "corvane box create --help"},
        {{"box", "create", "--owner-type", "guest"}, "corvane box create --help"},
        {{"box", "list", "--chunk", "0"}, "corvane box list --help"},
        {{"--bogus", "box", "list"}, "corvane --help"},
        {{"doc"}, "corvane doc --help"},
        {{"doc", "frob"}, "corvane doc --help"},
        {{"doc", "list"}, "corvane doc list --help"},
        {{"doc", "list", "x1"}, "corvane doc list --help"},
        {{"doc", "list", "1", "--polling"}, "corvane doc list --help"},
        {{"doc", "list", "--polling", "--fax"}, "corvane doc list --help"},
        {{"doc", "list", "1", "--type", "user"}, "corvane doc list --help"},
        {{"login"}, "corvane login --help"},
        {{"thumbs", "1"}, "corvane thumbs --help"},  // no --out
        {{"thumbs", "--out", "d"}, "corvane thumbs --help"},
        {{"thumbs", "1", "--polling", "--out", "d"}, "corvane thumbs --help"},
        {{"thumbs", "--polling", "--fax", "--out", "d"}, "corvane thumbs --help"},
        {{"preview", "1", "Plan", "0", "--out", "d"}, "corvane preview --help"},
        {{"preview", "1", "Plan", "--out", "d"}, "corvane preview --help"},
        {{"preview", "1", "Plan", "1", "--html", "--out", "d"}, "corvane preview --help"},
        {{"download", "1", "--out", "d"}, "corvane download --help"},
        {{"download", "1", "Plan", "--out", "d", "--type", "png"}, "corvane download --help"},
        {{"download", "1", "Plan", "--out", "d", "--color", "sepia"}, "corvane download --help"},
        {{"--user", "admin", "login", "--method", "kerberos"}, "corvane login --help"},
        {{"auth-status", "extra"}, "corvane auth-status --help"},
        {{"users"}, "corvane users --help"},
        {{"box", "fill"}, "corvane box fill --help"},
        {{"box", "fill", "--count", "0"}, "corvane box fill --help"},
        {{"users", "frob"}, "corvane users --help"},
        {{"users", "add"}, "corvane users add --help"},
        {{"users", "add", "u.csv", "--encoding", "latin1"}, "corvane users add --help"},
        {{"address"}, "corvane address --help"},
        {{"users", "list", "--type", "fax"}, "corvane users list --help"},
        {{"users", "list", "--chunk", "0"}, "corvane users list --help"},
        {{"box", "list", "--method", "local"}, "corvane box list --help"},
        {{"doc", "rename", "1", "a"}, "corvane doc rename --help"},
        {{"doc", "rename", "--polling", "a", "b", "c"}, "corvane doc rename --help"},
        {{"doc", "move", "1", "a"}, "corvane doc move --help"},
        {{"doc", "move", "1", "a", "--to", "x"}, "corvane doc move --help"},
        {{"doc", "move", "--polling", "a", "--to", "1"}, "corvane doc move --help"},
        {{"doc", "remove", "1"}, "corvane doc remove --help"},
        {{"doc", "remove", "1", "a", "--all"}, "corvane doc remove --help"},
        {{"doc", "remove", "1", ""}, "corvane doc remove --help"},
        {{"doc", "remove", "x", "a"}, "corvane doc remove --help"},
    };
    for (const auto& c : cases) {
        const Outcome r = cli(c.first);
        EXPECT_EQ(r.status, 2) << c.second << "\n" << describe(r);
        // The quotes are part of the text looked for. They pin down the whole suggested command,
        // so a pointer to another level does not pass for the right one.
        EXPECT_NE(r.err.find("Try '" + c.second + "'"), std::string::npos) << describe(r);
        EXPECT_EQ(r.out, "");
    }
}

// A word the command line does not expect may be a password typed after an option that asks
// for it: the error says what was wrong, never what was typed.
TEST(CliUsage, WrongUsageNeverRepeatsWhatWasTyped) {
    // A string that cannot turn up in a message by accident, so finding it means that the typed
    // word was repeated.
    const std::string secret = "Pw-4x9-secret";
    // Places where a mistaken user could type a password: after --password and --box-password,
    // which take no value, so that the next word is read as a command or a box number; as a
    // surplus word; in place of a number; and glued to a dash, where it looks like an unknown
    // option.
    const std::vector<std::vector<std::string>> cases = {
        {"--password", secret, "box", "list"},
        {"box", secret},
        {"box", "show", "1", secret},
        {"box", "show", "--box-password", secret},
        {"box", "quota", secret},
        {"-" + secret, "box", "list"},
        {"doc", "list", "--polling", secret},
    };
    for (const auto& args : cases) {
        const Outcome r = cli(args);
        // Without this check the two searches below would prove little: a run that failed for
        // another reason, or printed nothing, would not contain the word either.
        EXPECT_EQ(r.status, 2) << describe(r);
        EXPECT_EQ(r.err.find(secret), std::string::npos) << describe(r);
        EXPECT_EQ(r.out.find(secret), std::string::npos) << describe(r);
    }
}

// The contradiction lies in the command line itself, an http URL together with --tls, so it counts
// as wrong usage with status 2 and not as a failed exchange, which would be status 1.
TEST(CliUsage, TlsWithAPlainHttpUrlIsWrongUsage) {
    // Refused before anything is sent: the program never quietly goes without TLS.
    const Outcome r = cli({"--device", "http://127.0.0.1:9/ws/qv-wsdl/setting/box_information",
                           "--tls", "box", "list"});
    EXPECT_EQ(r.status, 2) << describe(r);
    EXPECT_NE(r.err.find("--tls goes with"), std::string::npos) << describe(r);
    EXPECT_EQ(r.out, "");
}

// Status 3 is for a well-formed command whose surroundings fail on this side: a file that cannot
// be read or written. It stays apart from 1, where the device refused or the exchange failed, and
// from 2, where the command line or a device setting is wrong.
TEST(CliUsage, SetUpFailuresExitThree) {
    const Outcome no_ca = cli({"--tls", "--ca", "/nonexistent/ca.pem", "box", "list"});
    EXPECT_EQ(no_ca.status, 3) << describe(no_ca);
    EXPECT_NE(no_ca.err.find("cannot read the CA file"), std::string::npos);
    const Outcome no_log = cli({"--log", "/nonexistent/dir/corvane.log", "box", "list"});
    EXPECT_EQ(no_log.status, 3) << describe(no_log);
    EXPECT_NE(no_log.err.find("cannot write the log file"), std::string::npos);
}

// The log file is the user's alone whether the run made it or found it, and a symbolic link
// at its path is refused rather than followed to a file elsewhere.
TEST(CliUsage, TheLogFileIsTheUsersAloneAndNoLinkIsFollowed) {
    const std::string dir = ::testing::TempDir();
    const std::string old_log = dir + "corvane_cli_old.log";
    // The names in the temporary folder are fixed, so a file left by an interrupted run has to go
    // first; its old content would otherwise blur what this run appended.
    std::remove(old_log.c_str());
    {
        std::ofstream make(old_log);
        make << "earlier line\n";
    }
    // Opened up to 0644 on purpose, and by chmod so that the umask has no say. Finding 0600
    // afterwards then shows that the program narrowed a file it had not made itself.
    ASSERT_EQ(::chmod(old_log.c_str(), 0644), 0);
    const Outcome kept = cli({"--log", old_log, "box", "list"});
    EXPECT_EQ(kept.status, 0) << describe(kept);
    struct stat st {};
    ASSERT_EQ(::stat(old_log.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode carries as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string logged = read_file(old_log);
    EXPECT_EQ(logged.rfind("earlier line\n", 0), 0u) << "the log is appended to";
    // The earlier line alone would pass the check before this one, so the size has to show that
    // the run added something of its own.
    EXPECT_GT(logged.size(), std::string("earlier line\n").size());

    const std::string target = dir + "corvane_cli_link_target";
    const std::string link = dir + "corvane_cli_link.log";
    // symlink fails when its path exists already, so leftovers are removed first. remove on a link
    // deletes the link and not the file it points to, which is why both paths are named.
    std::remove(target.c_str());
    std::remove(link.c_str());
    {
        std::ofstream make(target);
        make << "not a log\n";
    }
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const Outcome linked = cli({"--log", link, "box", "list"});
    // Refusing the link counts as a log file that cannot be written, with the same status and
    // message as a missing folder.
    EXPECT_EQ(linked.status, 3) << describe(linked);
    EXPECT_NE(linked.err.find("cannot write the log file"), std::string::npos) << describe(linked);
    // The target must be untouched in both respects: no line appended, and its mode still 0644. A
    // program that tightened the mode before noticing the link would fail on the second.
    EXPECT_EQ(read_file(target), "not a log\n");
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    for (const std::string& p : {old_log, target, link}) std::remove(p.c_str());
}

// A loopback port that was free a moment ago and has no listener now ("" when none was found).
std::string closed_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    // The port stays 0, which asks the system for any free one. getsockname then reads back the
    // number it chose.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    // The socket was bound but never set to listen, so once it is closed a connection to that port
    // is refused at once. Nothing reserves the number from here on, so callers should use it soon.
    close(fd);
    // The port in the address is in network byte order and has to be turned round before it is
    // printed as a number.
    return bound ? std::to_string(ntohs(addr.sin_port)) : "";
}

// Account and box passwords are read from the environment or standard input, and appear
// neither in what the program prints nor in its log, while the log does hold the exchange.
TEST(CliSecrets, NoPasswordInOutputOrLog) {
    // Both steps log to this one file, so the checks after the loop cover the two ways a password
    // can come in.
    const std::string log = ::testing::TempDir() + "corvane_cli_secrets.log";
    std::remove(log.c_str());
    // Neither secret is the real password of the sample user or box, and the two differ from each
    // other, so a leak can be told apart.
    const std::string account = "Acct-9f3-secret";
    const std::string box = "Box-7q2-secret";
    // One run of the program: its words, its variables, what is piped to it, and the status it
    // must end with.
    struct Step {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string input;
        int status;
    };
    // The first step succeeds though the account password is wrong, because the embedded simulator
    // demands no login and a command logs in only when it is refused for want of a session. The
    // second asks for box 1 with a password that is not its own and ends with 1. The order of the
    // piped lines counts: the account's comes first, then the box's.
    const std::vector<Step> steps = {
        // Account password from the environment, box password from the environment.
        {{"--user", "admin", "--password", "--log", log, "box", "create", "--name", "Vault",
          "--box-password"},
         {{"CORVANE_PASSWORD", account}, {"CORVANE_BOX_PASSWORD", box}},
         "",
         0},
        // Both from standard input, one line each, as when piped.
        {{"--user", "admin", "--password", "--log", log, "box", "show", "1", "--box-password"},
         {},
         account + "\n" + box + "\n",
         1},
    };
    for (const Step& s : steps) {
        const Outcome r = cli(s.args, s.env, s.input);
        EXPECT_EQ(r.status, s.status) << describe(r);
        for (const std::string& secret : {account, box}) {
            EXPECT_EQ(r.out.find(secret), std::string::npos) << describe(r);
            EXPECT_EQ(r.err.find(secret), std::string::npos) << describe(r);
        }
    }
    // The log names the user and the device: a new one is the user's alone.
    struct stat st {};
    // A missing log has to stop the test here; going on with the zeroed st would only report a
    // puzzling mode.
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string logged = read_file(log);
    // These two searches show that the request was logged and its account password masked. Only
    // then does the absence of the secrets below mean anything, since an empty log would not hold
    // them either.
    EXPECT_NE(logged.find("add_boxRequest"), std::string::npos);
    EXPECT_NE(logged.find("user[admin] pass[****]"), std::string::npos);
    EXPECT_EQ(logged.find(account), std::string::npos);
    EXPECT_EQ(logged.find(box), std::string::npos);
    std::remove(log.c_str());
}

// A login's password and the token the device issued appear in no output and no log line,
// while the log does hold both exchanges.
TEST(CliSecrets, NoPasswordOrTokenInOutputOrLogOfALogin) {
    // This login succeeds, so a token really is issued; a refused one would leave nothing to look
    // for.
    const std::string log = ::testing::TempDir() + "corvane_cli_login.log";
    std::remove(log.c_str());
    const Outcome r = cli({"--user", "admin", "--password", "--log", log, "login"}, kAdminPassword);
    EXPECT_EQ(r.status, 0) << describe(r);
    const std::string logged = read_file(log);
    // Both requests have to be in the log. The logout is the more telling one, because it is sent
    // for the session whose token must not show up.
    EXPECT_NE(logged.find("login_systemRequest"), std::string::npos);
    EXPECT_NE(logged.find("logout_systemRequest"), std::string::npos);
    // The simulator's tokens are 32 hexadecimal digits.
    const std::regex token("[0-9A-F]{32}");
    // The same two checks run over standard output, standard error and the log. The token is not
    // known to the test, so its shape is searched for: a run of 32 digits and capital letters A to
    // F anywhere fails.
    for (const std::string* text : {&r.out, &r.err, &logged}) {
        EXPECT_EQ(text->find(kAdminPassword.at("CORVANE_PASSWORD")), std::string::npos);
        EXPECT_FALSE(std::regex_search(*text, token)) << *text;
    }
    std::remove(log.c_str());
}

// CSV files as spreadsheets write them: quoted fields with commas, quotes and line breaks,
// CRLF, a byte order mark, Shift_JIS; and the files that cannot be read.
TEST(CliCsv, RegistersTheEntriesOfAFile) {
    // A file given byte for byte, with the options for reading it and what must come back. An
    // empty out or err demands an empty stream.
    struct CsvCase {
        const char* label;
        // The command that takes the file, put in front of "add": users or address.
        const char* group;
        // Written to the file unchanged, so it can hold a byte order mark, CRLF or Shift_JIS.
        std::string bytes;
        std::vector<std::string> options;
        int status;
        const char* out;
        const char* err;
    };
    const CsvCase cases[] = {
        {"quoted", "users",
         "login,name,reading\ndave,\"Dave, Jr.\",\"D\"\"V\"\nerin,\"Erin\nSmith\",\n", {}, 0,
         "^LINE +LOGIN +NAME +READING +RESULT\n2 +dave +Dave, Jr\\. +D\"V +registered\n"
         "3 +erin +Erin\\?Smith +registered\nasked +2\nregistered +2\n$",
         ""},
        {"bom_crlf_any_column_order", "users",
         "\xEF\xBB\xBFname,LOGIN ,id\r\nGina,gina,77\r\n", {}, 0,
         "^LINE +LOGIN +NAME +READING +RESULT\n2 +gina +Gina +registered\nasked +1\nregistered +1\n$", ""},
        {"shift_jis", "users",
         "login,name,reading\r\nfumi,\x8eR\x93\x63,\x82\xe2\x82\xdc\x82\xbe\r\n", {}, 0,
         "fumi +\xe5\xb1\xb1\xe7\x94\xb0 +\xe3\x82\x84\xe3\x81\xbe\xe3\x81\xa0 +registered\n", ""},
        {"shift_jis_named", "users", "login,name\nfumi,\x8eR\x93\x63\n",
         {"--encoding", "shift_jis"}, 0, "fumi +\xe5\xb1\xb1\xe7\x94\xb0", ""},
        {"utf8_forced_on_shift_jis", "users", "login,name\nfumi,\x8eR\x93\x63\n",
         {"--encoding", "utf-8"}, 2, "", "is not UTF-8\n$"},
        {"taken_login", "users", "login,name\nhana,Hana\nalice,Alice\n", {}, 1,
         "^LINE.*\n2 +hana +Hana +registered\n3 +alice +Alice +refused: OVERLAPED_ID_ERROR\n"
         "asked +2\nregistered +1\n$",
         "^corvane: user on line 3 \\(alice\\) not registered: OVERLAPED_ID_ERROR: [^\n]+\n$"},
        {"every_refusal_reported", "users", "login,name\nalice,A\nhana,Hana\ncarol,C\n", {"--json"}, 1,
         "^\\{\"asked\":3,\"registered\":1,\"entries\":\\[\\{\"line\":2,\"login\":\"alice\",\"name\":\"A\","
         "\"reading\":\"\",\"result\":\"refused\",\"reason\":\"OVERLAPED_ID_ERROR\"\\},\\{\"line\":3,"
         "\"login\":\"hana\",\"name\":\"Hana\",\"reading\":\"\",\"result\":\"registered\"\\},\\{\"line\":4,"
         "\"login\":\"carol\",\"name\":\"C\",\"reading\":\"\",\"result\":\"refused\","
         "\"reason\":\"OVERLAPED_ID_ERROR\"\\}\\]\\}\n$",
         "^corvane: user on line 2 \\(alice\\) not registered: OVERLAPED_ID_ERROR[^\n]*\n"
         "corvane: user on line 4 \\(carol\\) not registered: OVERLAPED_ID_ERROR[^\n]*\n$"},
        {"every_bad_line_before_sending", "users",
         "login,name\nhana,Hana\n,NoLogin\nkai,\nhana,Again\n\"x\"y,z\nok,Ok,extra\n\"multi\nline\",\n", {}, 2, "",
         "^corvane: [^ ]+ line 3: no login\ncorvane: [^ ]+ line 4: no name\n"
         "corvane: [^ ]+ line 5: the login of line 2 again\n"
         "corvane: [^ ]+ line 6: text after a closing quote\n"
         "corvane: [^ ]+ line 7: more fields than the first line names\n"
         "corvane: [^ ]+ line 8: no name\n"
         "corvane: [^ ]+: 6 lines cannot be used; nothing was sent\n$"},
        {"open_quote", "users", "login,name\n\"hana,Hana\n", {}, 2, "", "a quote is not closed"},
        {"text_after_quote", "users", "login,name\n\"hana\"x,Hana\n", {}, 2, "",
         "text after a closing quote"},
        {"missing_column", "users", "user,name\nhana,Hana\n", {}, 2, "", "no column 'login'"},
        {"header_only", "users", "login,name\n", {}, 2, "", "no entries"},
        {"people", "address",
         "name,reading,mail,fax\nSato,,s@example.com,\n\"Osaka, office\",,,06-0000-0000\n", {}, 0,
         "^LINE +NAME +MAIL +FAX +RESULT\n2 +Sato +s@example\\.com +registered\n"
         "3 +Osaka, office +06-0000-0000 +registered\nasked +2\nregistered +2\n$",
         ""},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.label);
        // One file for each label, so a failure's trace and the file name in the program's
        // messages belong together.
        const std::string path = ::testing::TempDir() + "corvane_cli_" + c.label + ".csv";
        {
            // Binary mode keeps the bytes as they are. The block closes the stream before the
            // program runs; without that the text could still be in the buffer and the program
            // would read a short file.
            std::ofstream file(path, std::ios::binary);
            file << c.bytes;
        }
        std::vector<std::string> args = {c.group, "add", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = cli(args);
        // Removed before the expectations, so the file goes whether they hold or not.
        std::remove(path.c_str());
        EXPECT_EQ(r.status, c.status) << describe(r);
        if (*c.out)
            EXPECT_TRUE(std::regex_search(r.out, std::regex(c.out))) << c.out << "\n" << describe(r);
        else
            EXPECT_EQ(r.out, "") << describe(r);
        if (*c.err)
            EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.err << "\n" << describe(r);
        else
            EXPECT_EQ(r.err, "") << describe(r);
    }
}

// --- against a corvane-sim of its own ---------------------------------------------------------

// corvane-sim on free loopback ports; it stops by itself after two minutes in any case.
class SeparateSimulator : public ::testing::Test {
protected:
    // Virtual, so a derived fixture decides how the simulator is started, or that none is. An
    // override calls start itself and does not call this one, which would start a second
    // simulator.
    void SetUp() override { start({}); }
    // Starts corvane-sim with `extra` arguments after the ports and the time limit.
    void start(const std::vector<std::string>& extra) {
        // Port 0 lets the system pick free ports, so test programs running side by side do not
        // collide. The time limit is for the case that the test program dies before TearDown.
        std::vector<std::string> args = {CORVANE_SIM_PATH, "--http-port", "0", "--https-port", "0",
                                         "--exit-after", "120"};
        args.insert(args.end(), extra.begin(), extra.end());
        // Built before the fork and pointing into `args`, which must not change between here and
        // execv.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        pid_ = fork();
        if (pid_ == 0) {
            // Only standard output is captured. Standard error stays that of the test program, so
            // the simulator's complaints appear among the test's own output.
            dup2(out[1], 1);
            execv(CORVANE_SIM_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        // "http 127.0.0.1:N", "https 127.0.0.1:M", "ca FILE"
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits for the whole "ca" line and not just its beginning, since a read may end in the
        // middle of the path. The first find gives the line break before "ca", so the second
        // starts one further on to find the one after the path.
        while (text.find("\nca ") == std::string::npos ||
               text.find('\n', text.find("\nca ") + 1) == std::string::npos) {
            // Leaving the loop early is not reported here. The regular expression below then fails
            // on the incomplete text and prints what did arrive.
            if (std::chrono::steady_clock::now() > deadline) break;
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[512];
            const ssize_t n = read(out[0], buf, sizeof buf);
            // End of output before the "ca" line means that the simulator has ended, and waiting
            // for the deadline would gain nothing.
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m,
                                      std::regex("http 127\\.0\\.0\\.1:([0-9]+)\nhttps 127\\.0\\.0\\.1:"
                                                 "([0-9]+)\nca ([^\n]+)\n")))
            << text;
        // The matches point into the local `text`, so they are copied into the fixture's strings
        // before it goes.
        http_ = m[1];
        https_ = m[2];
        ca_ = m[3];
    }
    void TearDown() override {
        // pid_ is still -1 when a fixture started no simulator. The guard is essential: kill with
        // -1 would signal every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            // Collects the child, and makes sure that it is gone before the next test starts its
            // own.
            waitpid(pid_, &status, 0);
        }
    }
    // Puts the device options in front of the command, where options for the whole program are
    // accepted. Taking the words by value lets callers write the list in place.
    std::vector<std::string> at_sim(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--device", "127.0.0.1", "--port", http_});
        return args;
    }

    pid_t pid_ = -1;
    // Ports are kept as text because they are used as arguments. ca_ is the path of the CA file
    // the simulator printed, to be given with --ca.
    std::string http_, https_, ca_;
};

// The device keeps its state between runs of the program: what one run creates, the next sees.
// A device that requires login: a command with --user logs in when the device refuses it for
// want of a session, and out at the end; without --user, or with a wrong password, it fails.
class LoginRequiringSimulator : public SeparateSimulator {
protected:
    // Replaces the base's SetUp, so the one simulator started is the one that demands a login.
    void SetUp() override { start({"--require-login"}); }
};

// One simulator serves all the cases in turn, so a session left open by one could be met by the
// next. Each case runs "box list" and compares both the result and what the log shows of logging
// in and out.
TEST_F(LoginRequiringSimulator, CommandsLogInWhenTheDeviceRefusesWithoutASession) {
    struct LoginCase {
        const char* label;
        // Options placed in front of the command; empty for a run that names no user.
        std::vector<std::string> account;
        std::map<std::string, std::string> env;
        int status;
        const char* out;
        const char* err;
    };
    // Three ways to meet the demand for a login. Without --user the program cannot log in and
    // passes on the refusal with a hint; with the right password it logs in and lists the boxes;
    // with a wrong one the failed login is what it reports, and no list is printed.
    const LoginCase cases[] = {
        {"no user", {}, {}, 1, "",
         "^corvane: ACCESS_ERROR: the device answers this only after a login\n"
         "corvane: hint: log in with --user NAME --password \\(CORVANE_PASSWORD, else asked\\)\n$"},
        {"right password", {"--user", "admin", "--password"}, kAdminPassword, 0,
         "^TYPE +NUMBER.*\nuser +1 +Sales", ""},
        {"wrong password", {"--user", "admin", "--password"}, {{"CORVANE_PASSWORD", "Admin-pass-9"}},
         1, "", "^corvane: login failed: INVALID_PASSWORD_OR_USERID_ERROR: [^\n]+\n(corvane: hint: [^\n]+\n)?$"},
    };
    const std::string log = ::testing::TempDir() + "corvane_cli_require_login.log";
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The program appends to a log it finds, so without this the logout of one case would be
        // counted for the next.
        std::remove(log.c_str());
        std::vector<std::string> args = c.account;
        args.insert(args.end(), {"--log", log, "box", "list"});
        const Outcome r = cli(at_sim(args), c.env);
        EXPECT_EQ(r.status, c.status) << describe(r);
        if (*c.out) EXPECT_TRUE(std::regex_search(r.out, std::regex(c.out))) << describe(r);
        else EXPECT_EQ(r.out, "") << describe(r);
        EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << describe(r);
        const std::string logged = read_file(log);
        // A session made is a session ended, and its token is in no line.
        const bool logged_in = c.status == 0;
        EXPECT_EQ(logged.find("logout_systemRequest") != std::string::npos, logged_in);
        EXPECT_FALSE(std::regex_search(logged, std::regex("[0-9A-F]{32}")));
        // The beginning shared by the right and the wrong password, so one search covers both
        // cases.
        EXPECT_EQ(logged.find("Admin-pass"), std::string::npos);
    }
    std::remove(log.c_str());
}

// A chain of runs against one simulator, each in fresh folders of its own, so whatever one sees of
// another can have come only through the device. The order matters: every step builds on the boxes
// and documents the earlier ones left.
TEST_F(SeparateSimulator, CommandsChangeTheDevice) {
    const Outcome created = cli(at_sim({"box", "create", "--number", "42", "--name", "Projects",
                                    "--owner", "erin"}));
    // The steps below work on box 42, so there is no point in going on without it.
    ASSERT_EQ(created.status, 0) << describe(created);

    const Outcome listed = cli(at_sim({"--json", "box", "list", "--type", "user"}));
    ASSERT_EQ(listed.status, 0) << describe(listed);
    EXPECT_NE(listed.out.find("{\"type\":\"user\",\"number\":42,\"name\":\"Projects\",\"owner\":\"erin\""),
              std::string::npos)
        << listed.out;

    // Only the owner is given. The name checked below has to come through unchanged, which shows
    // that a modification keeps the settings it does not mention.
    const Outcome changed = cli(at_sim({"box", "modify", "42", "--owner", "frank"}));
    EXPECT_EQ(changed.status, 0) << describe(changed);
    const Outcome shown = cli(at_sim({"box", "show", "42"}));
    EXPECT_TRUE(std::regex_search(shown.out, std::regex("name +Projects\nowner +frank\n")))
        << describe(shown);

    const Outcome removed = cli(at_sim({"box", "remove", "42", "--yes"}));
    EXPECT_EQ(removed.status, 0) << describe(removed);
    const Outcome again = cli(at_sim({"box", "show", "42"}));
    EXPECT_EQ(again.status, 1);
    // The box removed in one run is unknown in the next, and the message names it by kind and
    // number. Only the beginning is compared, as a hint may follow.
    EXPECT_EQ(again.err.rfind("corvane: BOX_NOT_FOUND_ERROR: there is no user box 42\n", 0), 0u) << again.err;

    // The password is right, so the refusal can only be about the documents the box still holds.
    const Outcome refused = cli(at_sim({"box", "remove", "1", "--box-password", "--yes"}), kSalesPassword);
    EXPECT_EQ(refused.status, 1) << describe(refused);
    EXPECT_EQ(refused.err.rfind("corvane: user box 1 not removed: REMAINING_DOCUMENT_ERROR: ", 0), 0u) << refused.err;

    // Documents renamed, moved and removed in one run are so in the next.
    EXPECT_EQ(cli(at_sim({"doc", "rename", "1", "Site plan", "Site map", "--box-password"}),
                  kSalesPassword).status, 0);
    // Works with the name the rename before it gave. Without that new name on the device the
    // document would not be found here.
    EXPECT_EQ(cli(at_sim({"doc", "move", "1", "Site map", "--to", "2", "--box-password"}),
                  kSalesPassword).status, 0);
    EXPECT_EQ(cli(at_sim({"doc", "remove", "1", "Quarterly report", "--box-password"}),
                  kSalesPassword).status, 0);
    // Of the three sample documents in box 1, one was renamed and moved away and one removed. The
    // expression allows a single line after the heading, so it fails if either is still there.
    const Outcome sales = cli(at_sim({"doc", "list", "1", "--box-password"}), kSalesPassword);
    EXPECT_TRUE(std::regex_search(sales.out, std::regex("^NAME.*\n\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8 +[^\n]*\n$")))
        << describe(sales);
    // Box 2 began empty. The document has its new name but still the 1 page and 5120 bytes it had
    // as "Site plan" in box 1.
    const Outcome design = cli(at_sim({"doc", "list", "2"}));
    EXPECT_TRUE(std::regex_search(design.out, std::regex("^NAME.*\nSite map +1 +5120 [^\n]*\n$")))
        << describe(design);

    // Only the form of the answer is checked; the quota itself is left open.
    const Outcome quota = cli(at_sim({"--json", "box", "quota", "1"}));
    EXPECT_EQ(quota.status, 0) << describe(quota);
    EXPECT_TRUE(std::regex_search(quota.out, std::regex("^\\{\"maximum_quota\":[0-9]+\\}\n$")));
}

// Over TLS the device's certificate is verified: with the simulator's CA the listing works,
// with the system's CAs alone it is refused.
TEST_F(SeparateSimulator, TlsVerifiesTheDevice) {
    // The CA file the simulator printed is what makes its certificate acceptable. This run has to
    // succeed first, or the refusal below could have any other cause.
    const Outcome trusted = cli({"--device", "127.0.0.1", "--tls", "--port", https_, "--ca", ca_,
                             "box", "list"});
    EXPECT_EQ(trusted.status, 0) << describe(trusted);
    EXPECT_NE(trusted.out.find("Sales"), std::string::npos);

    // The same call without --ca. The limit of 20 keeps a run that waits for an answer from using
    // up the test's own limit.
    const Outcome untrusted = cli({"--device", "127.0.0.1", "--tls", "--port", https_, "--timeout",
                               "20", "box", "list"});
    // A certificate that fails verification is a failed exchange, status 1, and nothing may have
    // been printed as if the listing had worked.
    EXPECT_EQ(untrusted.status, 1) << describe(untrusted);
    EXPECT_EQ(untrusted.out, "");
    EXPECT_EQ(untrusted.err.rfind("corvane: TLS failed (SOAP_SSL_ERROR): ", 0), 0u) << describe(untrusted);
}

// The port is open and answers, but not with TLS. It has to come out as a TLS failure with one
// status and one beginning of the message, the same as for a certificate that is not accepted.
TEST_F(SeparateSimulator, UnreachableDeviceFailsCleanly) {
    // The HTTP port of the simulator spoken to with TLS: no answer the library can read.
    const Outcome r = cli({"--device", "127.0.0.1", "--tls", "--port", http_, "--ca", ca_,
                       "--timeout", "20", "box", "quota"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("corvane: TLS failed (SOAP_SSL_ERROR): ", 0), 0u) << describe(r);
}

// Each way an exchange can fail, staged by the simulator's scripted faults or by a closed port,
// is named in one line on standard error, with exit status 1.
struct FailureCase {
    // The last part of the test's name: unique, with letters, digits and underscores only.
    const char* label;
    std::vector<std::string> sim_args;  // scripted faults of the simulator
    bool closed_port;                   // the program is sent to a port nobody listens on
    // The command alone; the test puts the device and port in front.
    std::vector<std::string> args;
    // Plain text, not a regular expression: the test escapes its parentheses. It must not hold
    // other characters with a meaning there, except where that meaning does no harm.
    const char* reason;
};

// Takes WithParamInterface and not TestWithParam, because SeparateSimulator already derives from
// ::testing::Test and a second such base would make the fixture ambiguous.
class CliFailureKinds : public SeparateSimulator, public ::testing::WithParamInterface<FailureCase> {
protected:
    // For a closed port no simulator is started at all; pid_ keeps its -1 and TearDown has nothing
    // to stop.
    void SetUp() override {
        if (!GetParam().closed_port) start(GetParam().sim_args);
    }
};

TEST_P(CliFailureKinds, NamesHowTheExchangeEnded) {
    // The error output is matched as a whole, so a line beyond the reason and the hint fails. To
    // build the expression every parenthesis of the reason gets a backslash: "(SOAP_EOF)" becomes
    // "\(SOAP_EOF\)" and is then matched literally, not taken as a group.
    const FailureCase& c = GetParam();
    std::vector<std::string> args = c.args;
    // The port is looked up just before it is used, to leave little time for another program to
    // take it.
    if (c.closed_port) {
        const std::string port = closed_loopback_port();
        ASSERT_NE(port, "");
        args.insert(args.begin(), {"--device", "127.0.0.1", "--port", port});
    } else {
        args = at_sim(args);
    }
    const Outcome r = cli(args);
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.out, "");
    // The first line names how it ended, what it means may follow; a hint may come after.
    EXPECT_TRUE(std::regex_match(r.err, std::regex(std::regex_replace(
                    std::string("corvane: ") + c.reason, std::regex("[()]"), "\\$&") +
                    "(: [^\n]+)?\n(corvane: hint: [^\n]+\n)?")))
        << describe(r);
}

// A failure says what it means and what to do, naming the box or document, while the
// device's code stays first for scripts.
TEST(CliErrors, SayWhatAFailureMeansAndWhatToDo) {
    // Whole messages, compared to the letter, so a change of wording has to be made here as well.
    // The device's code comes first in each. INDIVIDUAL_ERROR does not say which of two things
    // went wrong, so that message names both: no document of the old name, or one that has the new
    // name already.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"box", "show", "1"},
         "corvane: INVALID_PASSWORD_ERROR: the password of user box 1 is wrong or was not given\n"
         "corvane: hint: give it with --box-password (CORVANE_BOX_PASSWORD, else asked)\n"},
        {{"doc", "list", "1", "--fax"},
         "corvane: INVALID_PASSWORD_ERROR: the password of fax box 1 is wrong or was not given\n"
         "corvane: hint: give it with --box-password (CORVANE_BOX_PASSWORD, else asked)\n"},
        {{"doc", "rename", "2", "Nope", "Other"},
         "corvane: INDIVIDUAL_ERROR: the device did not rename \"Nope\" to \"Other\" in user box 2: "
         "there is no document \"Nope\", or one named \"Other\" is there\n"
         "corvane: hint: 'corvane doc list 2' lists its documents\n"},
        {{"box", "show", "99"},
         "corvane: BOX_NOT_FOUND_ERROR: there is no user box 99\n"
         "corvane: hint: 'corvane box list' lists the boxes\n"},
        {{"doc", "remove", "--polling", "Nope"},
         "corvane: Nope not removed: DOCUMENT_NOT_FOUND_ERROR: the polling box holds no document of that name\n"
         "corvane: hint: 'corvane doc list --polling' lists its documents\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = cli(c.args);
        EXPECT_EQ(r.status, 1) << describe(r);
        // Equality and not a search: the two lines must be all there is once cli has taken the
        // embedded simulator's note out.
        EXPECT_EQ(r.err, c.err) << describe(r);
    }
}

// The left half of a --fault argument: the operation to disturb, with the kind of fault after the
// "=". "box show" calls this operation; the quota case names the one behind "box quota" instead.
const char kDetail[] = "get_detail_box_information=";

// The staged faults use box 2, which needs no password, so the fault is the only thing that can go
// wrong. The device's own refusal needs no fault: box 1 is asked for without its password. A
// dropped and a truncated answer both end in SOAP_EOF, and the words in front have to tell them
// apart.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CliFailureKinds,
    ::testing::Values(
        FailureCase{"device_refusal", {}, false, {"box", "show", "1"}, "INVALID_PASSWORD_ERROR"},
        FailureCase{"soap_fault", {"--fault", std::string(kDetail) + "soap-fault"}, false,
                    {"box", "show", "2"}, "SOAP fault (SOAP_SVR_FAULT)"},
        FailureCase{"unauthorized", {"--fault", std::string(kDetail) + "http:401"}, false,
                    {"box", "show", "2"}, "HTTP 401 (unauthorized)"},
        FailureCase{"redirected", {"--fault", std::string(kDetail) + "http:307"}, false,
                    {"box", "show", "2"}, "HTTP 307 (redirected)"},
        FailureCase{"server_error", {"--fault", std::string(kDetail) + "http:500"}, false,
                    {"box", "show", "2"}, "HTTP 500"},
        FailureCase{"busy", {"--fault", std::string(kDetail) + "http:503"}, false,
                    {"box", "show", "2"}, "HTTP 503"},
        FailureCase{"dropped", {"--fault", std::string(kDetail) + "drop"}, false,
                    {"box", "show", "2"}, "connection closed without an answer (SOAP_EOF)"},
        FailureCase{"truncated", {"--fault", std::string(kDetail) + "truncate"}, false,
                    {"box", "show", "2"}, "answer cut short (SOAP_EOF)"},
        // The quota's short answer cut in half ends inside the envelope's start tag.
        FailureCase{"truncated_in_the_envelope",
                    {"--fault", "get_user_box_maximum_quota_size=truncate"}, false,
                    {"box", "quota"}, "answer cut short (SOAP_EOF)"},
        FailureCase{"connection_refused", {}, true, {"box", "show", "1"},
                    "connection refused (SOAP_TCP_ERROR)"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.label); });

// --- which device, and the embedded simulator's lasting state -------------------------------

// A server program (corvane-sim, or corvane sim serve) on a free loopback port: its first
// line "http 127.0.0.1:PORT" gives the port. It stops by itself in any case (--exit-after).
class Server {
public:
    // A constructor cannot use the fatal ASSERT macros, so a failure to start shows as an empty
    // port(), and tests assert on that before they use the server. It returns when the port line
    // has arrived, the output has ended or 20 s have passed.
    Server(const std::string& program, std::vector<std::string> args,
           const std::map<std::string, std::string>& env = {}) {
        // The program's path becomes its own first argument, as execv expects.
        args.insert(args.begin(), program);
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        // Both reading ends stay open for the life of the object: the output is read below for the
        // port, the error text is collected by stop.
        out_ = out[0];
        err_ = err[0];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::smatch m;
        // The text read so far is searched again before each read, so a line that arrives in
        // pieces is found once its line break is there.
        while (!std::regex_search(text_, m, std::regex("http 127\\.0\\.0\\.1:([0-9]+)\n")) &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[512];
            const ssize_t n = read(out_, buf, sizeof buf);
            // The program has closed its output, most likely by ending. port_ then stays empty and
            // stop can still fetch the status and the error text.
            if (n <= 0) break;
            text_.append(buf, static_cast<size_t>(n));
        }
        // Searched once more because a match points into text_, which the loop may have changed by
        // appending since.
        if (std::regex_search(text_, m, std::regex("http 127\\.0\\.0\\.1:([0-9]+)\n"))) port_ = m[1];
    }
    // After an explicit stop this does nothing, so a test may end the server itself to see its
    // status and leave the rest to the destructor.
    ~Server() { stop(SIGTERM); }
    const std::string& port() const { return port_; }
    // What had arrived by the time the port was known; later output is not read.
    const std::string& printed() const { return text_; }
    // Sends `sig` and waits for the end: the exit status (-1 when it did not exit normally),
    // with what it wrote on standard error.
    int stop(int sig, std::string* err = nullptr) {
        // True for a server that never started and for one already stopped. It keeps kill from
        // being called with -1, which would reach every process of the user.
        if (pid_ <= 0) return -1;
        // With `sig` 0 nothing is sent, and the call simply waits for a program that ends on its
        // own. The error text is then read to its end before waitpid, so the program cannot hang
        // on a full pipe while it is being waited for.
        kill(pid_, sig);
        std::string errors;
        char buf[512];
        ssize_t n;
        while ((n = read(err_, buf, sizeof buf)) > 0) errors.append(buf, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        // Forgets the process once it is collected; its number may be given to another one, which
        // a second stop must not signal.
        pid_ = -1;
        close(out_);
        close(err_);
        if (err) *err = errors;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // -1 while no server is running; stop relies on it.
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string text_, port_;
};

// Creates the folders on the way, so a test can name a file in a state or configuration folder
// that no run has made yet. An existing file is replaced, and the bytes are written unchanged.
void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// Which device a command speaks to: --device, else CORVANE_DEVICE (with CORVANE_PORT), else
// the configuration file; the embedded simulator only when none names one, and then it says
// so. A forgotten --device never quietly changes the embedded simulator instead.
TEST(CliDevice, OptionThenEnvironmentThenConfigurationFile) {
    Folder home;
    // All the cases share this state folder. It is looked at after the loop, where a state file
    // would betray a case that fell back to the embedded simulator.
    const std::string state = home.path() + "/state", config = home.path() + "/config";
    Server sim(CORVANE_SIM_PATH, {"--http-port", "0", "--https-port", "-1", "--exit-after", "120"});
    ASSERT_NE(sim.port(), "") << sim.printed();
    const std::string closed = closed_loopback_port();
    ASSERT_NE(closed, "");
    const std::string config_file = config + "/corvane/config";
    struct DeviceCase {
        const char* label;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string config;  // the configuration file; "" for none
        bool reaches_sim;    // false: the closed port is spoken to
    };
    const std::string at_sim = "device = 127.0.0.1\nport = " + sim.port() + "\n";
    // The same settings written untidily, with a comment, an indent, a blank at the end and no
    // blanks round one "=", so the closed-port cases also check that the file is read leniently.
    const std::string at_closed = "# a comment\n  device = 127.0.0.1 \nport=" + closed + "\n";
    // Only one of the sources named in a case leads to the open port, or none does, so the result
    // tells which one was used. In "option before the environment" both the variables and the file
    // give the closed port, and success can come only from the options. The last case mixes
    // sources: the port from the option, the device from the environment.
    const DeviceCase cases[] = {
        {"environment", {}, {{"CORVANE_DEVICE", "127.0.0.1"}, {"CORVANE_PORT", sim.port()}}, "", true},
        {"environment, closed port", {}, {{"CORVANE_DEVICE", "127.0.0.1"}, {"CORVANE_PORT", closed}}, "",
         false},
        {"configuration file", {}, {}, at_sim, true},
        {"configuration file, closed port", {}, {}, at_closed, false},
        {"environment before the file", {}, {{"CORVANE_DEVICE", "127.0.0.1"}, {"CORVANE_PORT", closed}},
         at_sim, false},
        {"option before the environment", {"--device", "127.0.0.1", "--port", sim.port()},
         {{"CORVANE_DEVICE", "127.0.0.1"}, {"CORVANE_PORT", closed}}, at_closed, true},
        {"the option's port with the environment's device", {"--port", sim.port()},
         {{"CORVANE_DEVICE", "127.0.0.1"}, {"CORVANE_PORT", closed}}, "", true},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the file of the case before; an empty `config` then really means that there is
        // none.
        std::filesystem::remove_all(config);
        if (!c.config.empty()) write_file(config_file, c.config);
        std::map<std::string, std::string> env = c.env;
        // Both folders are set here, so cli adds neither of its own and the state stays in the one
        // place that is checked at the end.
        env["XDG_STATE_HOME"] = state;
        env["XDG_CONFIG_HOME"] = config;
        std::vector<std::string> args = c.args;
        // The command of the forgotten --device: it must not remove an embedded box 2.
        args.insert(args.end(), {"box", "remove", "2", "--yes"});
        const Outcome r = cli(args, env);
        // No note means that the embedded simulator was not used, which must hold for the failing
        // cases as well: an unreachable device is an error and not a reason to fall back.
        EXPECT_EQ(r.note, "") << describe(r);
        if (c.reaches_sim) {
            EXPECT_EQ(r.status, 0) << describe(r);
            // The table pads each column to its widest entry and puts two blanks between columns.
            // NUMBER is 6 wide, so the "2" is followed by 5 blanks of padding and 2 of spacing.
            EXPECT_NE(r.out.find("user  2       removed"), std::string::npos) << describe(r);
            // Box 2 back for the next case.
            ASSERT_EQ(cli({"--device", "127.0.0.1", "--port", sim.port(), "box", "create",
                           "--number", "2", "--name", "Design"}).status, 0);
        } else {
            EXPECT_EQ(r.status, 1) << describe(r);
            EXPECT_EQ(r.out, "") << describe(r);
            // The refusal is the proof that the closed port was tried. Any other failure would
            // leave open which source was used.
            EXPECT_NE(r.err.find("connection refused"), std::string::npos) << describe(r);
        }
    }
    // None of them wrote the embedded simulator's state.
    EXPECT_FALSE(std::filesystem::exists(state + "/corvane/simulator-state"));

    // With none, the embedded simulator, in one line that says where its state is.
    std::filesystem::remove_all(config);
    // The same state folder as before, now without option, variable or file. The output is not
    // examined; what counts is the note, compared whole with its path and line break, and that
    // nothing else is on standard error.
    const Outcome embedded = cli({"box", "list"}, {{"XDG_STATE_HOME", state}, {"XDG_CONFIG_HOME", config}});
    EXPECT_EQ(embedded.status, 0) << describe(embedded);
    EXPECT_EQ(embedded.note, std::string(kEmbeddedNote) + state + "/corvane/simulator-state\n");
    EXPECT_EQ(embedded.err, "");
}

// A device setting that is wrong where it was found is wrong usage, named with its place; a
// password in the configuration file is refused, and no line's text is repeated.
TEST(CliDevice, WrongSettingsAreNamedWithTheirPlace) {
    Folder home;
    const std::string config = home.path() + "/config";
    struct BadCase {
        const char* label;
        std::map<std::string, std::string> env;
        std::string config;
        const char* err;
    };
    const BadCase cases[] = {
        {"port of the environment", {{"CORVANE_DEVICE", "127.0.0.1"}, {"CORVANE_PORT", "http"}}, "",
         "CORVANE_PORT takes a number from 1 to 65535"},
        {"a line without =", {}, "device = 127.0.0.1\nSecret-9x\n", "config line 2: a setting is"},
        {"an unknown setting", {}, "device = 127.0.0.1\nSecret-9x = 1\n", "config line 2: unknown setting"},
        {"a password", {}, "device = 127.0.0.1\npassword = Secret-9x\n",
         "config line 2: passwords do not go in the configuration file"},
        {"a port out of range", {}, "device = 127.0.0.1\nport = 70000\n", "config line 2: port takes"},
        {"tls neither yes nor no", {}, "device = h\ntls = maybe\n", "config line 2: tls takes yes or no"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(config);
        if (!c.config.empty()) write_file(config + "/corvane/config", c.config);
        std::map<std::string, std::string> env = c.env;
        // Only the configuration folder is set; cli adds a fresh state folder. The variables are
        // in the environment of the one case that needs them.
        env["XDG_CONFIG_HOME"] = config;
        const Outcome r = cli({"box", "list"}, env);
        // Bad settings count as wrong usage wherever they come from, so the status is 2 as for a
        // bad option, and not 3.
        EXPECT_EQ(r.status, 2) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.err), std::string::npos) << describe(r);
        EXPECT_EQ(r.err.find("Secret-9x"), std::string::npos) << describe(r);
    }
}

// The embedded simulator keeps its state in the state folder: one command sees what the last
// one did (the README's steps, in order), `sim reset` brings the samples back.
TEST(CliEmbeddedState, OneCommandSeesWhatTheLastOneDid) {
    Folder home;
    // Handed to every run below. Naming the state folder here is what links the runs: cli would
    // otherwise give each one a fresh folder that vanishes afterwards.
    const std::map<std::string, std::string> env = {
        {"XDG_STATE_HOME", home.path() + "/state"}, {"XDG_CONFIG_HOME", home.path() + "/config"},
        {"CORVANE_BOX_PASSWORD", "1111"}};
    const std::string file = home.path() + "/state/corvane/simulator-state";
    const Outcome renamed = cli({"doc", "rename", "1", "Site plan", "Site map", "--box-password"}, env);
    // The move that follows uses the new name, so it cannot work without this.
    ASSERT_EQ(renamed.status, 0) << describe(renamed);
    const Outcome moved = cli({"doc", "move", "1", "Site map", "--to", "2", "--box-password"}, env);
    EXPECT_EQ(moved.status, 0) << describe(moved);
    EXPECT_EQ(cli({"box", "create", "--number", "42", "--name", "Projects"}, env).status, 0);
    // A separate run has to find the document in box 2 under its new name, with the page and size
    // it had before.
    const Outcome design = cli({"doc", "list", "2"}, env);
    EXPECT_TRUE(std::regex_search(design.out, std::regex("^NAME.*\nSite map +1 +5120 [^\n]*\n$")))
        << describe(design);
    const Outcome boxes = cli({"box", "list", "--type", "user"}, env);
    // The number column is 6 wide with 2 blanks after it, so "42" is followed by 6.
    EXPECT_NE(boxes.out.find("user  42      Projects"), std::string::npos) << describe(boxes);

    // The file: the user's alone, in its format, with no temporary file left beside it.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The first line is the format's name, a tab and its version. Other tests write files with
    // this line by hand, so a new version has to be followed there.
    EXPECT_EQ(read_file(file).rfind("corvane-simulator-state\t1\n", 0), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/state/corvane"))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();

    // The note stays empty, as this command acts on the state file and does not speak to a device.
    // It prints the path so that the user sees what was reset.
    const Outcome reset = cli({"sim", "reset"}, env);
    EXPECT_EQ(reset.status, 0) << describe(reset);
    EXPECT_EQ(reset.note, "");
    EXPECT_NE(reset.out.find(file), std::string::npos) << describe(reset);
    // With no rows the columns are as wide as their headings, so the table is exactly this line.
    // It also shows that the moved document is gone from box 2.
    const Outcome empty = cli({"doc", "list", "2"}, env);
    EXPECT_EQ(empty.out, "NAME  PAGES  SIZE  RESOLUTION  PAPER  COLOR  REGISTERED\n") << describe(empty);
    // And here it is back in box 1 under its first name, so the reset brought back the samples and
    // did not merely empty the boxes.
    const Outcome sales = cli({"doc", "list", "1", "--box-password"}, env);
    EXPECT_NE(sales.out.find("Site plan"), std::string::npos) << describe(sales);
}

// A damaged state file gives one clear error (exit 3) that names the file, the line and the
// way out, is left as it was, and `sim reset` mends it.
TEST(CliEmbeddedState, ADamagedStateFileIsAClearErrorNeverACrash) {
    Folder home;
    const std::map<std::string, std::string> env = {
        {"XDG_STATE_HOME", home.path() + "/state"}, {"XDG_CONFIG_HOME", home.path() + "/config"}};
    const std::string file = home.path() + "/state/corvane/simulator-state";
    // A first run on a fresh folder writes the state file that is damaged below.
    ASSERT_EQ(cli({"box", "list"}, env).status, 0);
    const std::string whole = read_file(file);
    // The damage "no end line" cuts off the last 4 characters, which are "end" and its line break.
    // If the file did not finish that way, that case would test something else.
    ASSERT_NE(whole.find("\nend\n"), std::string::npos);
    struct Damage {
        const char* label;
        std::string text;
        const char* why;
    };
    const Damage damages[] = {
        {"empty", "", "the file is empty"},
        {"cut short", whole.substr(0, whole.size() / 2), "line "},
        {"no end line", whole.substr(0, whole.size() - 4), "no end line"},
        {"another program's file", "\x7f" "ELF\x02\x01\x01\n", "line 1: not a simulator state file"},
        {"a later version", "corvane-simulator-state\t2\nend\n", "line 1: a state file of version 2"},
        {"a field too few", "corvane-simulator-state\t1\nbox\t0\t1\tSales\nend\n", "line 2: a box line"},
        {"a number too large", "corvane-simulator-state\t1\nbox\t0\t99999999999\tA\tB\t0\t0\t1\t0\t0\t0\t0\t0\t\nend\n",
         "line 2: a box field is out of range"},
        {"a bad escape", "corvane-simulator-state\t1\nuser\t1\tadmin\t%G1\tA\tB\nend\n", "line 2: a bad %-escape"},
        {"an escape cut short", "corvane-simulator-state\t1\nuser\t1\tadmin\tx%4\nend\n", "line 2: a bad %-escape"},
        {"a document of no box", "corvane-simulator-state\t1\ndocument\t0\t5\tX\t1\t2\t\tA4\t0,0,0,1,0,100,0,0,0,0\t1\t2\t0,0,0,1,0,100,0,0,0,0\t0\nend\n",
         "line 2: a document of a box not listed before it"},
        {"a bad date", "corvane-simulator-state\t1\nbox\t0\t5\tA\tB\t0\t0\t1\t0\t0\t0\t0\t0\t\ndocument\t0\t5\tX\t1\t2\t\tA4\t0,0\t1\t2\t0,0,0,1,0,100,0,0,0,0\t0\nend\n",
         "line 3: a document field is out of range"},
        {"an unknown record", "corvane-simulator-state\t1\nprinter\tX\nend\n", "line 2: an unknown record"},
        {"text after the end", "corvane-simulator-state\t1\nend\nbox\n", "line 3: text after the end line"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.label);
        // Replaces the file as a whole, so the cases do not depend on each other.
        write_file(file, d.text);
        const Outcome r = cli({"box", "list"}, env);
        // Status 3, as for the other files on this side that cannot be used, and no partial list
        // on standard output.
        EXPECT_EQ(r.status, 3) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("the embedded simulator's state cannot be read: " + file + ": "),
                  std::string::npos) << describe(r);
        EXPECT_NE(r.err.find(d.why), std::string::npos) << describe(r);
        EXPECT_NE(r.err.find("corvane sim reset"), std::string::npos) << describe(r);
        // The program must not replace a file it could not read, or the user would lose what might
        // still be saved from it. Only an explicit reset may.
        EXPECT_EQ(read_file(file), d.text) << "the damaged file was changed";
    }
    // The file still holds the last damage of the list, so this shows that a reset does not need
    // to be able to read what it replaces.
    EXPECT_EQ(cli({"sim", "reset"}, env).status, 0);
    const Outcome mended = cli({"box", "list"}, env);
    EXPECT_EQ(mended.status, 0) << describe(mended);
    EXPECT_NE(mended.out.find("Sales"), std::string::npos);
}

// `corvane sim serve` runs the embedded simulator, with its state, for other programs; it
// stops at Ctrl-C with what they changed kept. corvane-sim --state FILE keeps a state the
// same way across its runs.
TEST(CliEmbeddedState, ServedAndStandaloneSimulatorsKeepTheirState) {
    Folder home;
    const std::map<std::string, std::string> env = {
        {"XDG_STATE_HOME", home.path() + "/state"}, {"XDG_CONFIG_HOME", home.path() + "/config"}};
    {
        // The server gets the same folders as the plain runs in this test, so both work on one
        // state file.
        Server served(CORVANE_CLI_PATH, {"sim", "serve", "--http-port", "0", "--exit-after", "120"}, env);
        ASSERT_NE(served.port(), "") << served.printed();
        EXPECT_NE(served.printed().find("state " + home.path() + "/state/corvane/simulator-state\n"),
                  std::string::npos) << served.printed();
        // Called without `env`: this run goes over the network and has folders of its own, so the
        // change can reach the state file only through the server.
        const Outcome removed = cli({"--device", "127.0.0.1", "--port", served.port(), "box", "remove", "2", "--yes"});
        EXPECT_EQ(removed.status, 0) << describe(removed);
        // While it serves, a command without a device does not touch the state under it.
        const Outcome meanwhile = cli({"--timeout", "1", "box", "list"}, env);
        // The state is held by the server, so a second user of it is turned away with status 3
        // before it reads or writes anything.
        EXPECT_EQ(meanwhile.status, 3) << describe(meanwhile);
        EXPECT_NE(meanwhile.err.find("in use by another corvane"), std::string::npos) << describe(meanwhile);
        std::string err;
        // stop returns only after the server has ended, so whatever it writes on the way out is in
        // the file before the next run reads it. An interrupt is its regular way to end, hence
        // status 0.
        EXPECT_EQ(served.stop(SIGINT, &err), 0) << err;
        EXPECT_NE(err.find("stopping..."), std::string::npos) << err;
    }
    // Box 2 was removed through the server; a plain run on the same state must miss it and still
    // have box 1.
    const Outcome after = cli({"box", "list", "--type", "user"}, env);
    EXPECT_EQ(after.status, 0) << describe(after);
    EXPECT_EQ(after.out.find("Design"), std::string::npos) << describe(after);
    EXPECT_NE(after.out.find("Sales"), std::string::npos) << describe(after);

    const std::string file = home.path() + "/standalone/state";
    // The first round starts without a state file, sees the samples and removes box 2. The second
    // starts a new process on the same file and must not see that box.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Server sim(CORVANE_SIM_PATH, {"--http-port", "0", "--https-port", "-1", "--exit-after", "120",
                                      "--state", file});
        ASSERT_NE(sim.port(), "") << sim.printed();
        const Outcome listed = cli({"--device", "127.0.0.1", "--port", sim.port(), "box", "list"});
        // "Not listed" has to be false in round 0 and true in round 1, so one line covers both: a
        // box missing too early fails as much as one that comes back.
        EXPECT_EQ(listed.out.find("Design") == std::string::npos, run == 1) << describe(listed);
        if (run == 0) {
            EXPECT_EQ(cli({"--device", "127.0.0.1", "--port", sim.port(), "box", "remove", "2", "--yes"}).status, 0);
        }
        // Ending by SIGTERM is a regular end too, and it waits until the state is on disk for the
        // next round.
        EXPECT_EQ(sim.stop(SIGTERM), 0);
    }
    // A heading without the end line, which is how a file cut short looks.
    write_file(file, "corvane-simulator-state\t1\n");
    Server damaged(CORVANE_SIM_PATH, {"--http-port", "0", "--https-port", "-1", "--exit-after", "5",
                                      "--state", file});
    std::string err;
    // Signal 0 sends nothing: the program should end by itself because of the file. The short
    // --exit-after limits the wait if it does not. The standalone simulator reports this with
    // status 2, where corvane uses 3.
    EXPECT_EQ(damaged.stop(0, &err), 2) << err;
    EXPECT_NE(err.find("no end line"), std::string::npos) << err;
}

// Runs the program on a terminal of its own (standard input and error on it, standard
// output to a pipe), typing `answer` once it has asked.
Outcome on_terminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                    const std::string& answer, std::string& screen) {
    // The answer is typed by the helper, and the wait is limited to 30 s in case the program asks
    // for something else.
    const corvane_test::TerminalRun run =
        corvane_test::run_on_terminal(args, env, true, answer, std::chrono::seconds(30));
    // Appended, so a caller that uses one string for several runs has to clear it in between.
    screen += run.screen;
    // err and note stay empty, because standard error went to the terminal. Tests print `screen`
    // in their messages instead of using describe, and the embedded simulator's note is in there
    // too.
    Outcome r;
    r.out = run.out;
    r.status = run.status;
    return r;
}

// box remove and doc remove --all ask first on a terminal; without one, only --yes does it.
TEST(CliConfirm, RemovalsAskOnATerminalAndNeedYesWithoutOne) {
    // One state for the whole test, so each listing shows whether the run before it removed
    // anything. The password in the environment is that of fax box 1.
    Folder home;
    const std::map<std::string, std::string> env = {
        {"XDG_STATE_HOME", home.path() + "/state"}, {"XDG_CONFIG_HOME", home.path() + "/config"},
        {"CORVANE_BOX_PASSWORD", "2222"}};
    // No terminal, no --yes: refused, nothing removed.
    const Outcome refused = cli({"box", "remove", "2"}, env);
    EXPECT_EQ(refused.status, 2) << describe(refused);
    EXPECT_NE(refused.err.find("remove user box 2 is not undone: without a terminal to ask on, give --yes"),
              std::string::npos) << describe(refused);
    // --yes is demanded although the password was given: being allowed to remove is not the same
    // as having confirmed it.
    const Outcome all_refused = cli({"doc", "remove", "1", "--fax", "--all", "--box-password"}, env);
    EXPECT_EQ(all_refused.status, 2) << describe(all_refused);
    // The refusal alone is not enough; the box has to be there still.
    EXPECT_NE(cli({"box", "list"}, env).out.find("Design"), std::string::npos);

    std::string screen;
    // Declining gives the same status as not being able to ask, so a script sees in both cases
    // that nothing was done.
    const Outcome no = on_terminal({"box", "remove", "2"}, env, "n", screen);
    EXPECT_EQ(no.status, 2) << screen;
    EXPECT_NE(screen.find("corvane: remove user box 2? [y/N] "), std::string::npos) << screen;
    EXPECT_NE(cli({"box", "list"}, env).out.find("Design"), std::string::npos);

    screen.clear();
    const Outcome yes = on_terminal({"box", "remove", "2"}, env, "y", screen);
    EXPECT_EQ(yes.status, 0) << screen;
    // Standard output is a pipe here and holds the table alone. The question went to the terminal,
    // so it does not get into output that is being saved.
    EXPECT_EQ(yes.out, "TYPE  NUMBER  RESULT\nuser  2       removed\n") << screen;
    EXPECT_EQ(cli({"box", "list"}, env).out.find("Design"), std::string::npos);

    screen.clear();
    // The password comes from the environment through --box-password, so the only thing left to
    // type is the answer to the question.
    const Outcome all = on_terminal({"doc", "remove", "1", "--fax", "--all", "--box-password"}, env, "y", screen);
    EXPECT_EQ(all.status, 0) << screen;
    EXPECT_NE(screen.find("remove every document of fax box 1? [y/N] "), std::string::npos) << screen;
    EXPECT_EQ(all.out, "NAME      RESULT\nFax 0001  removed\n") << screen;
}

// --version, the help command, an unknown word with the likely one, the exit statuses in
// --help, and output that cannot be written.
TEST(CliUsage, VersionHelpCommandSuggestionsAndExitStatuses) {
    // The whole output must be these three lines. The numbers are left open, so a new release of
    // the program or of a library does not break the test.
    const Outcome version = cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("corvane [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                                         "SOAP runtime: gSOAP [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                                         "TLS: OpenSSL [^\n]+\n")))
        << version.out;
    // Compared with each other and not with a fixed text, so the two ways to ask for help cannot
    // drift apart. The check for "usage:" below keeps two equally empty outputs from passing.
    EXPECT_EQ(cli({"help"}).out, cli({"--help"}).out);
    EXPECT_EQ(cli({"help", "box", "list"}).out, cli({"box", "list", "--help"}).out);
    EXPECT_EQ(cli({"help", "box", "list"}).out.rfind("usage: corvane box list", 0), 0u);
    const Outcome help = cli({"--help"});
    // The line break is part of the text looked for: the help is wrapped there, so a change to the
    // paragraph before it can move the break.
    EXPECT_NE(help.out.find("130 stopped by\nCtrl-C"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("$XDG_CONFIG_HOME/corvane/config"), std::string::npos) << help.out;

    // The likely word is suggested from the level where the mistake was made: "boxx" among the
    // commands, "lst" among those of box.
    const Outcome typo = cli({"boxx", "list"});
    EXPECT_EQ(typo.status, 2);
    EXPECT_NE(typo.err.find("unknown command; did you mean 'box'?"), std::string::npos) << typo.err;
    const Outcome group_typo = cli({"box", "lst"});
    EXPECT_NE(group_typo.err.find("unknown box command; did you mean 'list'?"), std::string::npos)
        << group_typo.err;

    // Standard output on a full disk: exit status 1 and a line that says so.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"box", "list"}, std::vector<std::string>{"--help"}}) {
        Folder home;
        // Forked here because run_program connects the output to a pipe, and this test needs a
        // device that refuses to be written to.
        const pid_t pid = fork();
        if (pid == 0) {
            // Every write to /dev/full fails as on a full disk. With buffered output the error may
            // not show until the buffer is flushed, so the program has to check at its end too.
            // Standard error goes to /dev/null, which leaves the status as the only thing
            // examined.
            const int full = open("/dev/full", O_WRONLY);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(full, 1);
            dup2(null, 2);
            // Folders of this round, so that neither the user's state nor a configured device
            // plays a part. The parent removes them after waitpid; the child does not return from
            // here, so its copy of `home` is not destroyed.
            setenv("XDG_STATE_HOME", (home.path() + "/state").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
            std::vector<char*> argv = {const_cast<char*>(CORVANE_CLI_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(CORVANE_CLI_PATH, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Both parts are needed: a program ended by a signal has no exit status, and the raw value
        // must not be compared with 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args[0] << " " << status;
    }
}

// The command-line host's examples in the README, run in their order as written against the
// embedded simulator, each with its own variables: every one succeeds. The one example that
// names a device outside this machine (a documentation address) is not run.
TEST(CliReadme, EveryExampleRunsInOrder) {
    std::ifstream file(std::string(CORVANE_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    // The examples are found by this heading and the first block marked sh after it, so renaming
    // the section or putting another such block first changes what is run.
    const size_t section = readme.find("## The command-line host");
    ASSERT_NE(section, std::string::npos);
    const size_t begin = readme.find("```sh\n", section);
    ASSERT_NE(begin, std::string::npos);
    const size_t end = readme.find("```", begin + 6);
    // The 6 is the length of the opening mark, three backquotes, "sh" and the line break. The text
    // between it and the closing backquotes is read line by line.
    std::istringstream block(readme.substr(begin + 6, end - begin - 6));

    // One home for all the lines, since later examples build on what earlier ones did to the
    // state.
    Folder home;
    std::filesystem::create_directories(home.path() + "/work/examples");
    for (const char* name : {"users.csv", "people.csv", "groups.csv"})
        std::filesystem::copy_file(std::string(CORVANE_SOURCE_DIR) + "/examples/" + name,
                                   home.path() + "/work/examples/" + name);
    // The examples use relative paths, for the files they read and the folders they write. The
    // programs are started in this folder while the test itself stays where it is.
    g_child_dir = home.path() + "/work";
    std::string line;
    int run = 0;
    while (std::getline(block, line)) {
        if (line.find("192.0.2.") != std::string::npos) continue;  // no device here
        // Words, with double quotes, up to a comment.
        std::vector<std::string> words;
        std::string word;
        // in_word is kept apart from the text of the word, so that a pair of quotes with nothing
        // between them still counts as an empty argument, while several blanks in a row give none.
        bool quoted = false, in_word = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                // The quotes themselves are dropped, and text on either side of them joins into
                // one word, as in a shell.
                quoted = !quoted;
                in_word = true;
            } else if (!quoted && c == '#' && (i == 0 || line[i - 1] == ' ')) {
                // A "#" begins a comment only outside quotes and at the start of a word; one in
                // the middle of a word is kept.
                break;
            } else if (!quoted && c == ' ') {
                if (in_word) words.push_back(word);
                word.clear();
                in_word = false;
            } else {
                word += c;
                in_word = true;
            }
        }
        // The last word has no blank after it when the line or the comment ends there, so it is
        // added here.
        if (in_word) words.push_back(word);
        std::map<std::string, std::string> env = {{"XDG_STATE_HOME", home.path() + "/state"},
                                                  {"XDG_CONFIG_HOME", home.path() + "/config"}};
        size_t at = 0;
        // Leading words with a "=" are variables for this line only, as in a shell. "A=x corvane
        // box list" sets A to x and leaves `at` at 1, the program's name. The split is at the
        // first "=", so a value may contain more of them, and options with one come after the name
        // and are not reached.
        while (at < words.size() && words[at].find('=') != std::string::npos) {
            const size_t eq = words[at].find('=');
            env[words[at].substr(0, eq)] = words[at].substr(eq + 1);
            ++at;
        }
        // Blank lines and lines with only a comment have no words left.
        if (at >= words.size()) continue;
        // The words are run without a shell, so a line that starts another program, or uses a pipe
        // or a variable, cannot be tested this way and must not appear in that block.
        ASSERT_EQ(words[at], "corvane") << line;
        SCOPED_TRACE(line);
        const Outcome r = cli(std::vector<std::string>(words.begin() + at + 1, words.end()), env);
        EXPECT_EQ(r.status, 0) << describe(r);
        ++run;
    }
    // Back to the test program's own folder; later tests would otherwise start their programs in a
    // folder that is about to be deleted.
    g_child_dir.clear();
    // If the heading or the block were found but nearly empty, the loop would pass without testing
    // much. The lower bound prevents that and leaves room to add examples.
    EXPECT_GE(run, 20) << "the README's examples were not found";
    // What the examples wrote went where they said.
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/work/thumbs-1/index.html"));
    EXPECT_FALSE(std::filesystem::is_empty(home.path() + "/work/files"));
}

// Groups of the address book, whose members are entries registered before.
TEST(CliCsv, GroupsOfEntriesRegistered) {
    Folder home;
    const std::map<std::string, std::string> env = {
        {"XDG_STATE_HOME", home.path() + "/state"}, {"XDG_CONFIG_HOME", home.path() + "/config"}};
    // Both commands work on one state, and the entries get their ids in the order of the file:
    // Sato 1, Ito 2. The groups below refer to those ids.
    write_file(home.path() + "/people.csv", "name,mail\nSato,s@example.com\nIto,i@example.com\n");
    ASSERT_EQ(cli({"address", "add", home.path() + "/people.csv"}, env).status, 0);
    // The first group names two entries that exist, the second one that does not. The device
    // refuses the second with a status of 1 for the run, and the first stays registered.
    write_file(home.path() + "/groups.csv", "name,members\nTeam,1 2\nNobody,999\n");
    const Outcome r = cli({"address", "add-groups", home.path() + "/groups.csv"}, env);
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^LINE +NAME +MEMBERS +RESULT\n2 +Team +1 2 +registered\n"
                                                    "3 +Nobody +999 +refused: INVALID_VALUE_ERROR\n")))
        << describe(r);
    // Members that are not numbers are a mistake in the file. It is found while reading, so the
    // status is 2 as for the other unusable files, and the message gives the line.
    write_file(home.path() + "/bad.csv", "name,members\nTeam,one two\n");
    const Outcome bad = cli({"address", "add-groups", home.path() + "/bad.csv"}, env);
    EXPECT_EQ(bad.status, 2) << describe(bad);
    EXPECT_NE(bad.err.find("line 2: members are entry ids between blanks"), std::string::npos) << describe(bad);
}

// The bash completion script and the manual page come from the tables --help is made from:
// the script completes commands and each command's own options, the page names every
// command and passes groff without a warning.
TEST(CliDocs, CompletionAndManualPageFollowTheOptionTables) {
    Folder home;
    const Outcome script = cli({"--bash-completion"});
    ASSERT_EQ(script.status, 0);
    write_file(home.path() + "/corvane.bash", script.out);
    // The words typed so far, the last being the one to complete, and every completion joined by
    // blanks. An empty last word asks for all that can follow, which for "sim" is reset and serve.
    const struct {
        std::vector<std::string> words;
        const char* completions;
    } cases[] = {
        {{"corvane", "box", "li"}, "list\n"},
        {{"corvane", "d"}, "doc download\n"},
        {{"corvane", "box", "remove", "--y"}, "--yes\n"},
        {{"corvane", "doc", "remove", "--a"}, "--all\n"},
        {{"corvane", "login", "--me"}, "--method\n"},
        {{"corvane", "sim", ""}, "reset serve\n"},
        {{"corvane", "--ver"}, "--version\n"},
    };
    for (const auto& c : cases) {
        // Each word is put in single quotes, so the empty one stays a word of its own and the
        // shell expands none of them.
        std::string words;
        for (const std::string& w : c.words) words += " '" + w + "'";
        // Does by hand what bash does when Tab is pressed: it fills COMP_WORDS, sets COMP_CWORD to
        // the index of the last word (2 for "corvane box li") and calls the script's function,
        // which leaves its answer in COMPREPLY. No interactive shell is needed for that.
        const Outcome r = run_program("/bin/bash", {"-c", "source '" + home.path() + "/corvane.bash'; COMP_WORDS=(" +
                                                          words + "); COMP_CWORD=" +
                                                          std::to_string(c.words.size() - 1) +
                                                          "; _corvane; echo \"${COMPREPLY[*]}\""});
        EXPECT_EQ(r.out, c.completions) << words << "\n" << describe(r);
    }

    const Outcome page = cli({"--man-page"});
    ASSERT_EQ(page.status, 0);
    write_file(home.path() + "/corvane.1", page.out);
    // The page is roff source, in which a dash that must stay a plain minus sign is written "\-".
    // The command names are therefore looked for in that form.
    for (const char* command : {"box list", "box remove\\-all", "doc move", "address add\\-groups",
                                "sim serve", "auth\\-status", "download"})
        EXPECT_NE(page.out.find(std::string(".B corvane ") + command), std::string::npos) << command;
    EXPECT_NE(page.out.find("130 stopped by Ctrl\\-C"), std::string::npos);
    // The formatter need not be installed. Without it this last check is left out and the test can
    // still pass.
    if (access("/usr/bin/groff", X_OK) == 0) {
        // -ww turns on all warnings and -z suppresses the formatted page. A warning alone need not
        // change the exit status, so the error output has to be empty as well.
        const Outcome groff = run_program("/usr/bin/groff", {"-ww", "-man", "-z", home.path() + "/corvane.1"});
        EXPECT_EQ(groff.status, 0) << describe(groff);
        EXPECT_EQ(groff.err, "") << describe(groff);
    }
}

}  // namespace
