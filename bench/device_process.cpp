/*
 * Runs a device program as a child process and exchanges single-line text commands with it,
 * holding the code for both ends. On the benchmark's end, start() forks the child and waits for
 * its ready line, tally() and command() each write a line and block in read_line() for the answer,
 * and stop() ends and reaps the child. On the device's end, handle_command() splits the input into
 * lines, runs the DeviceControl callbacks and answers through write_line(), and serve_commands()
 * repeats that until a time limit. Replies carry no identifier, so they are matched to commands by
 * order alone.
 */
#include "device_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace corvane_bench {

double own_cpu_seconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    // Seconds and microseconds are summed separately: 1.7 s user and 0.6 s system give 1 + 1300000
    // / 1e6 = 2.3.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

namespace {
// A pipe may accept just part of the text, so this advances past what was taken and goes on until
// nothing is left. An interrupted write is retried; other errors return false, possibly after part
// of the text has gone out.
bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool DeviceProcess::start(const std::vector<std::string>& args, int ready_seconds,
                          std::string& error) {
    if (args.empty()) {
        error = "no device program";
        return false;
    }
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    // These pointers refer into the strings of `words`, which must stay unchanged until exec.
    // Building the array before fork spares the child any allocation.
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int in[2], out[2];
    // Close-on-exec keeps the pipe ends out of programs this process executes; the copies dup2
    // puts on 0 and 1 do not carry the flag, so the device keeps those.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        return false;
    }
    // If exec fails, the child exits and its end of the pipe closes, which the parent sees as a
    // missing ready line.
    if (child == 0) {
        // Plain system calls only until exec; standard error stays the benchmark's.
        if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0) ::_exit(126);
        ::close_range(3, ~0U, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Stored before the handshake so that stop() can end the child and close both pipes if the
    // ready line does not come.
    pid_ = child;
    to_device_ = in[1];
    from_device_ = out[0];
    std::string line;
    if (!read_line(line, ready_seconds * 1000) || line.compare(0, 6, "ready ") != 0) {
        error = "the device " + args[0] + " did not say it was ready" +
                (line.empty() ? std::string() : " (it said: " + line + ")");
        stop();
        return false;
    }
    ready_ = line;
    return true;
}

std::string DeviceProcess::ready_field(const std::string& name) const {
    std::istringstream words(ready_);
    std::string word;
    // The "=" is part of the comparison, so "http" does not match "https=8443"; for "http=8080"
    // the value starts at index 5. Values end at the first space.
    while (words >> word)
        if (word.compare(0, name.size() + 1, name + "=") == 0) return word.substr(name.size() + 1);
    return {};
}

bool DeviceProcess::read_line(std::string& line, int timeout_ms) {
    line.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Bytes past a newline stay in pending_ for the next call, so a line already buffered is
        // returned even with a zero timeout.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // This also keeps the timeout given to poll above zero; a negative one would wait forever.
        if (left.count() <= 0 || from_device_ < 0) return false;
        pollfd p{from_device_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(from_device_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Bounds memory when no newline comes: once 65536 bytes are held, further input is read
        // and dropped until the deadline or end of input.
        if (pending_.size() < 65536) pending_.append(buffer, static_cast<size_t>(n));
    }
}

DeviceTally DeviceProcess::tally() {
    DeviceTally t;
    std::string line;
    if (to_device_ < 0 || !write_all(to_device_, "tally\n") || !read_line(line, 10000)) return t;
    std::istringstream words(line);
    std::string word;
    words >> word >> t.requests >> t.connections >> t.cpu_seconds;
    // Reaching the end of the line on the last number does not set fail(), so "tally 120 4 0.35"
    // is accepted, while a missing number is not.
    t.ok = word == "tally" && !words.fail();
    return t;
}

bool DeviceProcess::command(const std::string& text) {
    std::string line;
    return to_device_ >= 0 && write_all(to_device_, text + "\n") && read_line(line, 60000) &&
           line == "ok";
}

// Each part resets its member to -1, so a second call, such as the destructor's, does nothing.
void DeviceProcess::stop() {
    if (to_device_ >= 0) {
        write_all(to_device_, "quit\n");
        ::close(to_device_);
        to_device_ = -1;
    }
    if (pid_ > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        for (;;) {
            const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
            // An error other than an interruption means there is no child left to wait for.
            if (waited == pid_ || (waited < 0 && errno != EINTR)) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                // The blocking wait collects the killed child, so no zombie remains.
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            ::usleep(10 * 1000);
        }
        pid_ = -1;
    }
    if (from_device_ >= 0) {
        ::close(from_device_);
        from_device_ = -1;
    }
}

bool write_line(const std::string& line) {
    std::string whole = line;
    whole += '\n';
    return write_all(1, whole);
}

// Answers all complete lines already waiting, then returns without blocking. A partial line stays
// in `pending`, so the caller must pass the same string each time.
bool handle_command(int input, std::string& pending, const DeviceControl& control) {
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "quit") return false;
            if (line == "tally") {
                const DeviceTally t = control.tally ? control.tally() : DeviceTally();
                char text[128];
                std::snprintf(text, sizeof text, "tally %lu %lu %.6f", t.requests, t.connections,
                              t.cpu_seconds);
                if (!write_line(text)) return false;
            } else if (line.compare(0, 5, "seed ") == 0) {
                // Text without a leading number becomes 0, which the range check refuses.
                const int count = std::atoi(line.c_str() + 5);
                const bool done =
                    control.seed && count >= 1 && count <= 100000 && control.seed(count);
                if (!write_line(done ? "ok" : "refused")) return false;
            } else if (line.compare(0, 5, "body ") == 0) {
                // In "body Get /tmp/a" the space is at 8, giving "Get" and "/tmp/a". Only the
                // first space splits, so the path may contain more.
                const size_t space = line.find(' ', 5);
                const bool done = control.save_body && space != std::string::npos &&
                                  space > 5 && space + 1 < line.size() &&
                                  control.save_body(line.substr(5, space - 5), line.substr(space + 1));
                if (!write_line(done ? "ok" : "none")) return false;
            } else if (!write_line("unknown")) {
                return false;
            }
            continue;
        }
        pollfd p{input, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return true;  // nothing waiting
        char buffer[512];
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the benchmark is gone
        // Complete lines are already removed here, so this stops the device on a single unfinished
        // line of over 4096 bytes.
        if (pending.size() > 4096) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

void serve_commands(const DeviceControl& control, int limit_seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    std::string pending;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{0, POLLIN, 0};
        // Waking every 200 ms lets the loop notice the time limit when no input arrives.
        const int ready = ::poll(&p, 1, 200);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && !handle_command(0, pending, control)) break;
    }
}

}  // namespace corvane_bench
