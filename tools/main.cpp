// corvane: manages the document boxes of a device, or of an embedded simulator, from the
// command line. A thin program over the library's public API.
#include <pthread.h>
#include <signal.h>

#include <openssl/crypto.h>
#include <stdsoap2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "auth_commands.h"
#include "box_commands.h"
#include "cli_options.h"
#include "device_config.h"
#include "doc_commands.h"
#include "explain.h"
#include "picture_commands.h"
#include "session.h"
#include "sim_commands.h"
#include "user_commands.h"

namespace {

int run_command(corvane_cli::Session& session, const corvane_cli::CommandLine& line) {
    using namespace corvane_cli;
    if (line.group == "doc") return run_doc_command(session, line);
    if (line.group == "box") return run_box_command(session, line);
    if (line.group == "thumbs" || line.group == "preview" || line.group == "download")
        return run_picture_command(session, line);
    if (line.group == "users") return run_user_command(session, line);
    if (line.group == "address") return run_address_command(session, line);
    return run_auth_command(session, line);
}

// What went to standard output must have been written: a full disk or a closed pipe is a
// failure, not a success.
int finish_output(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "corvane: cannot write the output: %s\n", std::strerror(errno));
        return status == corvane_cli::EXIT_OK ? corvane_cli::EXIT_FAILED : status;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane_cli;
    // A closed pipe on standard output ends the program through write errors, not a signal.
    signal(SIGPIPE, SIG_IGN);

    CommandLine line;
    std::string error;
    if (!parse_command_line(argc, argv, line, error)) {
        std::fprintf(stderr, "corvane: %s\nTry '%s --help'.\n", error.c_str(),
                     command_path(line).c_str());
        return EXIT_USAGE;
    }
    if (line.help) {
        std::fputs(help_text(line).c_str(), stdout);
        return finish_output(EXIT_OK);
    }
    if (!line.print.empty()) {
        std::fputs((line.print == "man-page" ? man_page() : bash_completion()).c_str(), stdout);
        return finish_output(EXIT_OK);
    }
    if (line.version) {
        std::printf("corvane %s\nSOAP runtime: gSOAP %d.%d.%d\nTLS: %s\n", CORVANE_VERSION,
                    GSOAP_VERSION / 100000, GSOAP_VERSION / 1000 % 100, GSOAP_VERSION % 1000,
                    OpenSSL_version(OPENSSL_VERSION));
        return finish_output(EXIT_OK);
    }

    if (line.group == "sim") return run_sim_command(line);
    std::string source;
    if (!choose_device(line, source, error)) {
        std::fprintf(stderr, "corvane: %s\n", error.c_str());
        return EXIT_USAGE;
    }

    // What the failures' sentences name.
    Subject& about = subject();
    about.command = line.group + "." + line.command;
    const bool polling = line.has("polling");
    const bool names_box = line.group == "doc" || line.group == "thumbs" ||
                           line.group == "preview" || line.group == "download" ||
                           (line.group == "box" && (line.command == "show" || line.command == "modify"));
    if (polling) about.box = "the polling box";
    else if (names_box && !line.words.empty())
        about.box = std::string(line.has("fax") ? "fax box " : "user box ") + line.words[0];
    if (line.group == "doc" || line.group == "preview" || line.group == "download")
        about.names.assign(line.words.begin() + (polling || line.words.empty() ? 0 : 1), line.words.end());

    Session session;
    // The library's and the simulator's threads start with SIGINT blocked, so that Ctrl-C
    // reaches this thread, where a transfer turns it into a cancel.
    sigset_t interrupt_set, saved_set;
    sigemptyset(&interrupt_set);
    sigaddset(&interrupt_set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt_set, &saved_set);
    const int opened = session.open(line, error);
    pthread_sigmask(SIG_SETMASK, &saved_set, nullptr);
    if (opened != EXIT_OK) {
        std::fprintf(stderr, "corvane: %s\n", error.c_str());
        return opened;
    }
    return finish_output(session.finish(run_command(session, line)));
}
