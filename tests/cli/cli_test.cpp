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

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string describe(const Outcome& r) {
    return "exit " + std::to_string(r.status) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// Runs `program` with `args` in a new session (so it has no terminal and reads secrets from
// standard input), `env` added to the environment and `input` on standard input. The child is
// killed when it has not finished after 60 s.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {},
                const std::string& input = "") {
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
        pipe2(in_pipe, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(in_pipe[0], 0);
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
    close(in_pipe[0]);
    if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) {
        // The program may not read at all; what it prints tells.
    }
    close(in_pipe[1]);

    Outcome run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    if (open_fds > 0) kill(pid, SIGKILL);
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Outcome cli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
        const std::string& input = "") {
    return run_program(CORVANE_CLI_PATH, args, env, input);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// --- against the embedded simulator -----------------------------------------------------------

struct Case {
    const char* label;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    const char* out;  // regular expression searched in standard output ("" for none wanted)
    const char* err;  // regular expression searched in standard error ("" for none wanted)
};

class CliEmbedded : public ::testing::TestWithParam<Case> {};

TEST_P(CliEmbedded, PrintsAndExitsAsExpected) {
    const Case& c = GetParam();
    const Outcome r = cli(c.args, c.env);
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

const std::map<std::string, std::string> kSalesPassword = {{"CORVANE_BOX_PASSWORD", "1111"}};
// The embedded simulator's sample user admin.
const std::map<std::string, std::string> kAdminPassword = {{"CORVANE_PASSWORD", "Admin-pass-1"}};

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
             "^corvane: INVALID_PASSWORD_ERROR\n$"},
        Case{"show_missing_box", {"box", "show", "99"}, {}, 1, "",
             "^corvane: BOX_NOT_FOUND_ERROR\n$"},
        Case{"create_user_box",
             {"box", "create", "--name", "Archive", "--owner", "dave", "--permission", "shared",
              "--quota", "300", "--storage-days", "7"},
             {}, 0,
             "name +Archive\nowner +dave\nowner type +local\npermission +shared\n"
             "password +none\nquota +300\n(.*\n)*storage days +7\n",
             ""},
        Case{"create_fax_box_json", {"--json", "box", "create", "--fax", "--name", "Inbox 2"},
             {}, 0, "^\\{\"type\":\"fax\",\"number\":null,\"name\":\"Inbox 2\"", ""},
        Case{"modify_keeps_other_settings", {"box", "modify", "2", "--name", "Drafts"}, {}, 0,
             "number +2\nname +Drafts\nowner +bob\nowner type +network\npermission +shared\n", ""},
        Case{"modify_wrong_password", {"box", "modify", "1", "--name", "X"}, {}, 1, "",
             "INVALID_PASSWORD_ERROR"},
        Case{"remove_empty_box", {"box", "remove", "2"}, {}, 0,
             "^TYPE +NUMBER +RESULT\nuser +2 +removed\n$", ""},
        Case{"remove_box_with_documents", {"box", "remove", "1", "2", "--box-password"},
             kSalesPassword, 1, "^TYPE +NUMBER +RESULT\nuser +2 +removed\n$",
             "^corvane: user box 1 not removed: REMAINING_DOCUMENT_ERROR\n$"},
        Case{"remove_refused_json", {"--json", "box", "remove", "1", "--fax"}, {}, 1,
             "^\\{\"removed\":\\[\\],\"refused\":\\[\\{\"type\":\"fax\",\"number\":1,"
             "\"reason\":\"INVALID_PASSWORD_ERROR\"\\}\\]\\}\n$",
             "fax box 1 not removed: INVALID_PASSWORD_ERROR"},
        Case{"quota", {"box", "quota", "1"}, {}, 0, "^maximum quota +[0-9]+\n$", ""},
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
             "^corvane: INVALID_PASSWORD_ERROR\n$"},
        Case{"doc_list_missing_box", {"doc", "list", "99"}, {}, 1, "",
             "^corvane: BOX_NOT_FOUND_ERROR\n$"},
        Case{"login", {"--user", "admin", "--password", "login"}, kAdminPassword, 0,
             "^user +admin\nlogin +accepted\nlogout +done\n$", ""},
        Case{"login_network_json", {"--json", "--user", "admin", "--password", "login", "--method",
             "network"}, kAdminPassword, 0,
             "^\\{\"user\":\"admin\",\"logged_in\":true,\"logged_out\":true\\}\n$", ""},
        Case{"login_without_password", {"--user", "carol", "login"}, {}, 0, "login +accepted", ""},
        Case{"login_wrong_password", {"--user", "admin", "--password", "login"},
             {{"CORVANE_PASSWORD", "Admin-pass-2"}}, 1, "",
             "^corvane: login failed: INVALID_PASSWORD_OR_USERID_ERROR\n$"},
        Case{"auth_status", {"auth-status"}, {}, 0, "^authentication +local\n$", ""},
        Case{"box_fill", {"box", "fill", "--count", "250", "--first", "100"}, {}, 0,
             "^asked +250\ncreated +250\n$", ""},
        Case{"box_fill_refused_json", {"--json", "box", "fill", "--count", "5"}, {}, 1,
             "^\\{\"asked\":5,\"created\":3,\"first_refused\":1\\}\n$",
             "^corvane: user box 1 not created: OVERLAPED_ID_ERROR\n$"},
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
             "^corvane: INDIVIDUAL_ERROR\n$"},
        Case{"doc_move_to_fax_box",
             {"doc", "move", "1", "Site plan", "Nope", "--to", "1", "--to-fax", "--box-password",
              "--to-box-password"},
             {{"CORVANE_BOX_PASSWORD", "1111"}, {"CORVANE_TO_BOX_PASSWORD", "2222"}}, 1,
             "^NAME +RESULT\nSite plan +moved\n$",
             "^corvane: Nope not moved: DOCUMENT_NOT_FOUND_ERROR\n$"},
        Case{"doc_move_wrong_target_password",
             {"--json", "doc", "move", "1", "Site plan", "--to", "1", "--to-fax", "--box-password"},
             kSalesPassword, 1,
             "^\\{\"moved\":\\[\\],\"refused\":\\[\\{\"name\":\"Site plan\","
             "\"reason\":\"INVALID_PASSWORD_ERROR\"\\}\\]\\}\n$",
             "^corvane: Site plan not moved: INVALID_PASSWORD_ERROR\n$"},
        Case{"doc_remove_keeps_the_missing",
             {"doc", "remove", "1", "Site plan", "Missing", "--box-password"}, kSalesPassword, 1,
             "^NAME +RESULT\nSite plan +removed\n$",
             "^corvane: Missing not removed: DOCUMENT_NOT_FOUND_ERROR\n$"},
        Case{"doc_remove_polling_name",
             {"--json", "doc", "remove", "--polling", "\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99"},
             {}, 0,
             "^\\{\"removed\":\\[\"\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99\"\\],\"refused\":\\[\\]\\}\n$",
             ""},
        Case{"doc_remove_all", {"doc", "remove", "1", "--fax", "--all", "--box-password"},
             {{"CORVANE_BOX_PASSWORD", "2222"}}, 0, "^NAME +RESULT\n\\* +removed\n$", ""},
        Case{"doc_remove_wrong_password", {"doc", "remove", "1", "--all"}, {}, 1, "",
             "^corvane: INVALID_PASSWORD_ERROR\n$"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.label); });

// Help at every level goes to standard output with status 0; wrong usage is status 2 with a
// pointer to the help of the level reached.
TEST(CliUsage, HelpAtEveryLevel) {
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
        EXPECT_EQ(r.out.rfind(c.second, 0), 0u) << describe(r);
        EXPECT_EQ(r.err, "");
    }
}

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
        EXPECT_NE(r.err.find("Try '" + c.second + "'"), std::string::npos) << describe(r);
        EXPECT_EQ(r.out, "");
    }
}

// A word the command line does not expect may be a password typed after an option that asks
// for it: the error says what was wrong, never what was typed.
TEST(CliUsage, WrongUsageNeverRepeatsWhatWasTyped) {
    const std::string secret = "Pw-4x9-secret";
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
        EXPECT_EQ(r.status, 2) << describe(r);
        EXPECT_EQ(r.err.find(secret), std::string::npos) << describe(r);
        EXPECT_EQ(r.out.find(secret), std::string::npos) << describe(r);
    }
}

TEST(CliUsage, TlsWithAPlainHttpUrlIsWrongUsage) {
    // Refused before anything is sent: the program never quietly goes without TLS.
    const Outcome r = cli({"--device", "http://127.0.0.1:9/ws/qv-wsdl/setting/box_information",
                           "--tls", "box", "list"});
    EXPECT_EQ(r.status, 2) << describe(r);
    EXPECT_NE(r.err.find("--tls goes with"), std::string::npos) << describe(r);
    EXPECT_EQ(r.out, "");
}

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
    std::remove(old_log.c_str());
    {
        std::ofstream make(old_log);
        make << "earlier line\n";
    }
    ASSERT_EQ(::chmod(old_log.c_str(), 0644), 0);
    const Outcome kept = cli({"--log", old_log, "box", "list"});
    EXPECT_EQ(kept.status, 0) << describe(kept);
    struct stat st {};
    ASSERT_EQ(::stat(old_log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string logged = read_file(old_log);
    EXPECT_EQ(logged.rfind("earlier line\n", 0), 0u) << "the log is appended to";
    EXPECT_GT(logged.size(), std::string("earlier line\n").size());

    const std::string target = dir + "corvane_cli_link_target";
    const std::string link = dir + "corvane_cli_link.log";
    std::remove(target.c_str());
    std::remove(link.c_str());
    {
        std::ofstream make(target);
        make << "not a log\n";
    }
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const Outcome linked = cli({"--log", link, "box", "list"});
    EXPECT_EQ(linked.status, 3) << describe(linked);
    EXPECT_NE(linked.err.find("cannot write the log file"), std::string::npos) << describe(linked);
    EXPECT_EQ(read_file(target), "not a log\n");
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    for (const std::string& p : {old_log, target, link}) std::remove(p.c_str());
}

// A loopback port that was free a moment ago and has no listener now ("" when none was found).
std::string closed_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    close(fd);
    return bound ? std::to_string(ntohs(addr.sin_port)) : "";
}

// Account and box passwords are read from the environment or standard input, and appear
// neither in what the program prints nor in its log, while the log does hold the exchange.
TEST(CliSecrets, NoPasswordInOutputOrLog) {
    const std::string log = ::testing::TempDir() + "corvane_cli_secrets.log";
    std::remove(log.c_str());
    const std::string account = "Acct-9f3-secret";
    const std::string box = "Box-7q2-secret";
    struct Step {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string input;
        int status;
    };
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
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string logged = read_file(log);
    EXPECT_NE(logged.find("add_boxRequest"), std::string::npos);
    EXPECT_NE(logged.find("user[admin] pass[****]"), std::string::npos);
    EXPECT_EQ(logged.find(account), std::string::npos);
    EXPECT_EQ(logged.find(box), std::string::npos);
    std::remove(log.c_str());
}

// A login's password and the token the device issued appear in no output and no log line,
// while the log does hold both exchanges.
TEST(CliSecrets, NoPasswordOrTokenInOutputOrLogOfALogin) {
    const std::string log = ::testing::TempDir() + "corvane_cli_login.log";
    std::remove(log.c_str());
    const Outcome r = cli({"--user", "admin", "--password", "--log", log, "login"}, kAdminPassword);
    EXPECT_EQ(r.status, 0) << describe(r);
    const std::string logged = read_file(log);
    EXPECT_NE(logged.find("login_systemRequest"), std::string::npos);
    EXPECT_NE(logged.find("logout_systemRequest"), std::string::npos);
    // The simulator's tokens are 32 hexadecimal digits.
    const std::regex token("[0-9A-F]{32}");
    for (const std::string* text : {&r.out, &r.err, &logged}) {
        EXPECT_EQ(text->find(kAdminPassword.at("CORVANE_PASSWORD")), std::string::npos);
        EXPECT_FALSE(std::regex_search(*text, token)) << *text;
    }
    std::remove(log.c_str());
}

// CSV files as spreadsheets write them: quoted fields with commas, quotes and line breaks,
// CRLF, a byte order mark, Shift_JIS; and the files that cannot be read.
TEST(CliCsv, RegistersTheEntriesOfAFile) {
    struct CsvCase {
        const char* label;
        const char* group;
        std::string bytes;
        std::vector<std::string> options;
        int status;
        const char* out;
        const char* err;
    };
    const CsvCase cases[] = {
        {"quoted", "users",
         "login,name,reading\ndave,\"Dave, Jr.\",\"D\"\"V\"\nerin,\"Erin\nSmith\",\n", {}, 0,
         "^LOGIN +NAME +READING\ndave +Dave, Jr\\. +D\"V\nerin +Erin\\?Smith *\nasked +2\n"
         "registered +2\n$",
         ""},
        {"bom_crlf_any_column_order", "users",
         "\xEF\xBB\xBFname,LOGIN ,id\r\nGina,gina,77\r\n", {}, 0,
         "^LOGIN +NAME +READING\ngina +Gina *\nasked +1\nregistered +1\n$", ""},
        {"shift_jis", "users",
         "login,name,reading\r\nfumi,\x8eR\x93\x63,\x82\xe2\x82\xdc\x82\xbe\r\n", {}, 0,
         "fumi +\xe5\xb1\xb1\xe7\x94\xb0 +\xe3\x82\x84\xe3\x81\xbe\xe3\x81\xa0\n", ""},
        {"shift_jis_named", "users", "login,name\nfumi,\x8eR\x93\x63\n",
         {"--encoding", "shift_jis"}, 0, "fumi +\xe5\xb1\xb1\xe7\x94\xb0", ""},
        {"utf8_forced_on_shift_jis", "users", "login,name\nfumi,\x8eR\x93\x63\n",
         {"--encoding", "utf-8"}, 2, "", "is not UTF-8\n$"},
        {"taken_login", "users", "login,name\nhana,Hana\nalice,Alice\n", {}, 1,
         "^LOGIN.*\nhana +Hana *\nasked +2\nregistered +1\n$",
         "^corvane: user 2 \\(alice\\) not registered: OVERLAPED_ID_ERROR\n$"},
        {"open_quote", "users", "login,name\n\"hana,Hana\n", {}, 2, "", "a quote is not closed"},
        {"text_after_quote", "users", "login,name\n\"hana\"x,Hana\n", {}, 2, "",
         "text after a closing quote"},
        {"missing_column", "users", "user,name\nhana,Hana\n", {}, 2, "", "no column 'login'"},
        {"header_only", "users", "login,name\n", {}, 2, "", "no entries"},
        {"people", "address",
         "name,reading,mail,fax\nSato,,s@example.com,\n\"Osaka, office\",,,06-0000-0000\n", {}, 0,
         "^NAME +MAIL +FAX\nSato +s@example\\.com *\nOsaka, office +06-0000-0000\n"
         "asked +2\nregistered +2\n$",
         ""},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = ::testing::TempDir() + "corvane_cli_" + c.label + ".csv";
        {
            std::ofstream file(path, std::ios::binary);
            file << c.bytes;
        }
        std::vector<std::string> args = {c.group, "add", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = cli(args);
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
    void SetUp() override { start({}); }
    // Starts corvane-sim with `extra` arguments after the ports and the time limit.
    void start(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {CORVANE_SIM_PATH, "--http-port", "0", "--https-port", "0",
                                         "--exit-after", "120"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            execv(CORVANE_SIM_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        // "http 127.0.0.1:N", "https 127.0.0.1:M", "ca FILE"
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (text.find("\nca ") == std::string::npos ||
               text.find('\n', text.find("\nca ") + 1) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) break;
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[512];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m,
                                      std::regex("http 127\\.0\\.0\\.1:([0-9]+)\nhttps 127\\.0\\.0\\.1:"
                                                 "([0-9]+)\nca ([^\n]+)\n")))
            << text;
        http_ = m[1];
        https_ = m[2];
        ca_ = m[3];
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    std::vector<std::string> at_sim(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--device", "127.0.0.1", "--port", http_});
        return args;
    }

    pid_t pid_ = -1;
    std::string http_, https_, ca_;
};

// The device keeps its state between runs of the program: what one run creates, the next sees.
// A device that requires login: a command with --user logs in when the device refuses it for
// want of a session, and out at the end; without --user, or with a wrong password, it fails.
class LoginRequiringSimulator : public SeparateSimulator {
protected:
    void SetUp() override { start({"--require-login"}); }
};

TEST_F(LoginRequiringSimulator, CommandsLogInWhenTheDeviceRefusesWithoutASession) {
    struct LoginCase {
        const char* label;
        std::vector<std::string> account;
        std::map<std::string, std::string> env;
        int status;
        const char* out;
        const char* err;
    };
    const LoginCase cases[] = {
        {"no user", {}, {}, 1, "", "^corvane: ACCESS_ERROR\n$"},
        {"right password", {"--user", "admin", "--password"}, kAdminPassword, 0,
         "^TYPE +NUMBER.*\nuser +1 +Sales", ""},
        {"wrong password", {"--user", "admin", "--password"}, {{"CORVANE_PASSWORD", "Admin-pass-9"}},
         1, "", "^corvane: login failed: INVALID_PASSWORD_OR_USERID_ERROR\n$"},
    };
    const std::string log = ::testing::TempDir() + "corvane_cli_require_login.log";
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.label);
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
        EXPECT_EQ(logged.find("Admin-pass"), std::string::npos);
    }
    std::remove(log.c_str());
}

TEST_F(SeparateSimulator, CommandsChangeTheDevice) {
    const Outcome created = cli(at_sim({"box", "create", "--number", "42", "--name", "Projects",
                                    "--owner", "erin"}));
    ASSERT_EQ(created.status, 0) << describe(created);

    const Outcome listed = cli(at_sim({"--json", "box", "list", "--type", "user"}));
    ASSERT_EQ(listed.status, 0) << describe(listed);
    EXPECT_NE(listed.out.find("{\"type\":\"user\",\"number\":42,\"name\":\"Projects\",\"owner\":\"erin\""),
              std::string::npos)
        << listed.out;

    const Outcome changed = cli(at_sim({"box", "modify", "42", "--owner", "frank"}));
    EXPECT_EQ(changed.status, 0) << describe(changed);
    const Outcome shown = cli(at_sim({"box", "show", "42"}));
    EXPECT_TRUE(std::regex_search(shown.out, std::regex("name +Projects\nowner +frank\n")))
        << describe(shown);

    const Outcome removed = cli(at_sim({"box", "remove", "42"}));
    EXPECT_EQ(removed.status, 0) << describe(removed);
    const Outcome again = cli(at_sim({"box", "show", "42"}));
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "corvane: BOX_NOT_FOUND_ERROR\n");

    const Outcome refused = cli(at_sim({"box", "remove", "1", "--box-password"}), kSalesPassword);
    EXPECT_EQ(refused.status, 1) << describe(refused);
    EXPECT_EQ(refused.err, "corvane: user box 1 not removed: REMAINING_DOCUMENT_ERROR\n");

    // Documents renamed, moved and removed in one run are so in the next.
    EXPECT_EQ(cli(at_sim({"doc", "rename", "1", "Site plan", "Site map", "--box-password"}),
                  kSalesPassword).status, 0);
    EXPECT_EQ(cli(at_sim({"doc", "move", "1", "Site map", "--to", "2", "--box-password"}),
                  kSalesPassword).status, 0);
    EXPECT_EQ(cli(at_sim({"doc", "remove", "1", "Quarterly report", "--box-password"}),
                  kSalesPassword).status, 0);
    const Outcome sales = cli(at_sim({"doc", "list", "1", "--box-password"}), kSalesPassword);
    EXPECT_TRUE(std::regex_search(sales.out, std::regex("^NAME.*\n\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8 +[^\n]*\n$")))
        << describe(sales);
    const Outcome design = cli(at_sim({"doc", "list", "2"}));
    EXPECT_TRUE(std::regex_search(design.out, std::regex("^NAME.*\nSite map +1 +5120 [^\n]*\n$")))
        << describe(design);

    const Outcome quota = cli(at_sim({"--json", "box", "quota", "1"}));
    EXPECT_EQ(quota.status, 0) << describe(quota);
    EXPECT_TRUE(std::regex_search(quota.out, std::regex("^\\{\"maximum_quota\":[0-9]+\\}\n$")));
}

// Over TLS the device's certificate is verified: with the simulator's CA the listing works,
// with the system's CAs alone it is refused.
TEST_F(SeparateSimulator, TlsVerifiesTheDevice) {
    const Outcome trusted = cli({"--device", "127.0.0.1", "--tls", "--port", https_, "--ca", ca_,
                             "box", "list"});
    EXPECT_EQ(trusted.status, 0) << describe(trusted);
    EXPECT_NE(trusted.out.find("Sales"), std::string::npos);

    const Outcome untrusted = cli({"--device", "127.0.0.1", "--tls", "--port", https_, "--timeout",
                               "20", "box", "list"});
    EXPECT_EQ(untrusted.status, 1) << describe(untrusted);
    EXPECT_EQ(untrusted.out, "");
    EXPECT_EQ(untrusted.err, "corvane: TLS failed (SOAP_SSL_ERROR)\n") << describe(untrusted);
}

TEST_F(SeparateSimulator, UnreachableDeviceFailsCleanly) {
    // The HTTP port of the simulator spoken to with TLS: no answer the library can read.
    const Outcome r = cli({"--device", "127.0.0.1", "--tls", "--port", http_, "--ca", ca_,
                       "--timeout", "20", "box", "quota"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "corvane: TLS failed (SOAP_SSL_ERROR)\n") << describe(r);
}

// Each way an exchange can fail, staged by the simulator's scripted faults or by a closed port,
// is named in one line on standard error, with exit status 1.
struct FailureCase {
    const char* label;
    std::vector<std::string> sim_args;  // scripted faults of the simulator
    bool closed_port;                   // the program is sent to a port nobody listens on
    std::vector<std::string> args;
    const char* reason;
};

class CliFailureKinds : public SeparateSimulator, public ::testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override {
        if (!GetParam().closed_port) start(GetParam().sim_args);
    }
};

TEST_P(CliFailureKinds, NamesHowTheExchangeEnded) {
    const FailureCase& c = GetParam();
    std::vector<std::string> args = c.args;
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
    EXPECT_EQ(r.err, std::string("corvane: ") + c.reason + "\n") << describe(r);
}

const char kDetail[] = "get_detail_box_information=";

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

}  // namespace
