#pragma once
// Runs the command-line host on a terminal of its own: standard error (and standard input, when
// asked) on the terminal, standard output to a pipe, the environment given set in the child.
// What it wrote to each is read until both end or the limit passes (the program is then
// killed); an `answer` is typed once it asks "[y/N] ".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace corvane_test {

struct TerminalRun {
    int status = -1;     // the exit status, -1 when it did not exit (or did not start)
    std::string screen;  // what reached the terminal
    std::string out;     // what reached standard output
};

inline TerminalRun run_on_terminal(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env,
                                   bool input_on_terminal, const std::string& answer,
                                   std::chrono::seconds limit) {
    TerminalRun r;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (input_on_terminal) {
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
        } else {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
        }
        dup2(out[1], 1);
        dup2(slave, 2);
        for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CORVANE_CLI_PATH));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CORVANE_CLI_PATH, argv.data());
        _exit(127);
    }
    close(slave);
    close(out[1]);
    bool answered = answer.empty();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.screen : r.out).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);  // a terminal whose last writer left reads EIO
                fds[i].fd = -1;
                --open_fds;
            }
        }
        if (!answered && r.screen.find("[y/N] ") != std::string::npos) {
            answered = true;
            const std::string line = answer + "\n";
            if (write(master, line.data(), line.size()) < 0) break;
        }
    }
    if (open_fds > 0) kill(pid, SIGKILL);
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace corvane_test
