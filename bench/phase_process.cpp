/*
 * Runs a benchmark phase in a child process and carries its measurements back as the raw bytes of
 * a PhaseReport. The parent forks, executes its own binary again with the phase's arguments, and
 * reads the report from a pipe under one deadline that also covers the child's exit. Inside the
 * child, MemoryWindow's open() must precede close(), since the CPU figure is the difference of two
 * readings and the memory growth compares the levels around the section. Copying the struct byte
 * for byte works because both ends run the same executable and so share its layout.
 */
#include "phase_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace corvane_bench {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in kB; -1 when it cannot be read.
long status_kb(const char* name) {
    // If the file cannot be opened, the first getline fails and the result is -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(name);
    while (std::getline(in, line)) {
        // The colon check keeps a name from matching a longer one it begins. For "VmRSS:   1234
        // kB", length is 5, parsing starts at index 6, and strtol skips the blanks and stops
        // before " kB", giving 1234.
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    }
    return -1;
}

// A pipe may accept fewer bytes than asked, so the loop goes on from where the last write stopped.
bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void PhaseReport::fail(const std::string& why) {
    if (!ok) return;
    ok = false;
    // The text is cut to 239 characters plus the terminator, because the report must stay plain
    // data with no pointers.
    std::snprintf(error, sizeof error, "%s", why.c_str());
}

// With 50000 kB before and 62000 kB after, the growth is 12000; a mark below the starting level
// gives 0.
long PhaseReport::peak_growth_kb() const {
    const long growth = hwm_after_kb - rss_before_kb;
    return growth > 0 ? growth : 0;
}

namespace {
double process_cpu_seconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

void MemoryWindow::open(PhaseReport& report) {
    cpu_at_open_ = process_cpu_seconds();
    // "5" resets the peak resident set size of the process to its present size.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    // A failed reset does not fail the phase; it is only recorded, since the reading then has a
    // different meaning.
    report.hwm_reset = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0) ::close(fd);
    report.rss_before_kb = status_kb("VmRSS");
    if (report.rss_before_kb < 0) report.fail("cannot read VmRSS from /proc/self/status");
}

void MemoryWindow::close(PhaseReport& report) {
    const double cpu = process_cpu_seconds();
    // A reading of -1 at either end makes the result -1, not a misleading difference.
    report.cpu_seconds = cpu >= 0 && cpu_at_open_ >= 0 ? cpu - cpu_at_open_ : -1;
    report.hwm_after_kb = status_kb("VmHWM");
    if (report.hwm_after_kb < 0) report.fail("cannot read VmHWM from /proc/self/status");
}

bool send_report(const PhaseReport& report) {
    const bool sent = write_all(kReportFd, &report, sizeof report);
    ::close(kReportFd);
    return sent;
}

PhaseReport run_phase(const std::vector<std::string>& args, int time_limit_seconds) {
    PhaseReport report;
    char exe[4096];
    // readlink writes no terminator, so one byte is kept back for it.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        report.fail(std::string("cannot find this program: ") + std::strerror(errno));
        return report;
    }
    exe[length] = '\0';
    // Everything the child needs is built before the fork: between fork and exec a child of a
    // threaded process may only make plain system calls.
    std::vector<std::string> words;
    words.push_back(exe);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once words is complete, as growing the vector could move the
    // strings.
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        report.fail(std::string("pipe: ") + std::strerror(errno));
        return report;
    }
    // Buffered text goes out first, so it precedes anything the child prints to the same streams.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        report.fail(std::string("fork: ") + std::strerror(errno));
        return report;
    }
    if (child == 0) {
        // The report pipe becomes kReportFd (dup2 clears close-on-exec); every other inherited
        // descriptor above it, such as the simulator's sockets, is closed.
        if (::dup2(fds[1], kReportFd) < 0) ::_exit(126);
        ::close_range(kReportFd + 1, ~0U, 0);
        ::execv(exe, argv.data());
        ::_exit(127);
    }

    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    size_t received = 0;
    char* into = reinterpret_cast<char*>(&report);
    bool timed_out = false;
    while (received < sizeof report) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;  // the deadline is checked above
        const ssize_t n = ::read(fds[0], into + received, sizeof report - received);
        if (n < 0 && errno == EINTR) continue;
        // End of file arrives once no process holds the write end, which is why the parent closed
        // its own copy.
        if (n <= 0) break;  // the child ended without a whole report
        received += static_cast<size_t>(n);
    }
    ::close(fds[0]);
    if (timed_out) ::kill(child, SIGKILL);

    // The child still has until the deadline to end; one that hangs past it is killed.
    int status = 0;
    rusage usage{};
    pid_t waited;
    for (;;) {
        waited = ::wait4(child, &status, WNOHANG, &usage);
        // Zero means the child is still running; its pid or an error other than EINTR ends the
        // wait.
        if (waited != 0 && !(waited < 0 && errno == EINTR)) break;
        if (!timed_out && std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            // A child killed here after delivering its whole report does not count as timed out,
            // so its figures are kept.
            timed_out = received < sizeof report;
        }
        ::usleep(10 * 1000);
    }

    if (timed_out) {
        // Partial bytes may have overwritten the report, including ok, and fail() does nothing
        // once ok is false, so a fresh one is used.
        report = PhaseReport();
        report.fail("the phase did not end within " + std::to_string(time_limit_seconds) + " s");
        return report;
    }
    if (received < sizeof report) {
        report = PhaseReport();
        // The status is meaningful only if wait4 returned this child; 127 is the code the child
        // exits with when execv returns.
        if (waited == child && WIFSIGNALED(status))
            report.fail("the phase's process died of signal " + std::to_string(WTERMSIG(status)));
        else if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 127)
            report.fail(std::string("cannot execute ") + exe);
        else
            report.fail("the phase's process ended without a report");
        return report;
    }
    report.error[sizeof report.error - 1] = '\0';
    report.max_rss_kb = waited == child ? usage.ru_maxrss : 0;  // kB on Linux
    return report;
}

}  // namespace corvane_bench
