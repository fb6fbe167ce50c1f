#pragma once
// The command line of corvane: which command, its words and its options.
#include <map>
#include <string>
#include <vector>

namespace corvane_cli {

/// Exit statuses.
enum Exit : int {
    EXIT_OK = 0,
    EXIT_FAILED = 1,  // a request failed: the device refused it, or no answer came
    EXIT_USAGE = 2,   // the command line is wrong
    EXIT_SETUP = 3,   // the program could not set itself up (log file, simulator, service)
    EXIT_INTERRUPTED = 130,  // stopped by Ctrl-C (SIGINT), as a shell reports it
};

struct CommandLine {
    // Options every command takes.
    std::string device;  // empty: the embedded simulator
    int port = 0;        // 0: the library's default port
    bool tls = false;
    std::string ca_file;
    std::string user;
    bool ask_password = false;
    bool json = false;
    std::string log_file;
    int timeout_seconds = 30;

    std::string group;    // "box"
    std::string command;  // "list", "show", ...
    std::vector<std::string> words;              // the command's positional words
    std::map<std::string, std::string> values;   // the command's own options, by name without "--"
    bool help = false;    // print the help of the level reached, then exit 0
    bool version = false; // print the versions, then exit 0
    std::string print;    // "bash-completion" or "man-page": print it, then exit 0

    bool has(const char* name) const { return values.count(name) > 0; }
    std::string value(const char* name, const char* fallback = "") const;
};

/// Reads argv into `out`. False with `error` set for a usage error.
bool parse_command_line(int argc, char** argv, CommandLine& out, std::string& error);

/// The help text of the level the command line reached: the program, "box", or one command.
std::string help_text(const CommandLine& line);

/// A bash completion script and the manual page, made from the same tables as --help.
std::string bash_completion();
std::string man_page();

/// "corvane box list" or as far as the line got, for "Try '... --help'".
std::string command_path(const CommandLine& line);

}  // namespace corvane_cli
