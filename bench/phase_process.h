#pragma once
// Runs one benchmark phase in a child process: this program executed afresh with the phase's
// arguments. Every phase then starts from the same state, and its memory figure is the
// client's alone: the simulator stays in the parent and is reached over loopback, and a fresh
// program inherits no heap from it (a plain fork would hand the child the parent's freed heap,
// whose reuse the resident set does not show).
#include <string>
#include <vector>

namespace corvane_bench {

/// What a phase hands back to the parent: plain data, written whole through a pipe.
struct PhaseReport {
    bool ok = true;
    char error[240] = {};
    double seconds = 0;       // the timed section only (the median round, for a phase of rounds)
    double min_seconds = 0;   // the fastest and the slowest round
    double max_seconds = 0;
    long rounds = 1;
    long items = 0;           // requests made or rows read in the timed section
    long rss_before_kb = 0;   // VmRSS just before the timed section
    long hwm_after_kb = 0;    // VmHWM just after it
    bool hwm_reset = false;   // the high-water mark was reset to the RSS before the timed section
    long max_rss_kb = 0;      // ru_maxrss of the whole child, from wait4 (set by the parent)
    double cpu_seconds = -1;  // CPU time (user and system, all threads) of the timed section;
                              // -1 when not known

    /// Marks the phase failed; the first reason is kept.
    void fail(const std::string& why);
    /// How far the resident set rose above its level before the timed section.
    long peak_growth_kb() const;
};

/// Brackets the timed section of a phase for the peak-memory and CPU readings: open() resets the process's
/// resident-set high-water mark (writing "5" to /proc/self/clear_refs) and reads VmRSS, close()
/// reads VmHWM. Without the reset the mark still starts at the RSS of the fork, so the growth
/// then also covers the phase's set-up; the report says which applied.
class MemoryWindow {
public:
    void open(PhaseReport& report);
    /// Also sets the report's CPU time of the window.
    void close(PhaseReport& report);

private:
    double cpu_at_open_ = 0;
};

/// The descriptor on which a phase's process finds the pipe for its report.
constexpr int kReportFd = 3;

/// Runs this program again with `args` (argv[1] onwards) and returns the report it sends on
/// kReportFd. The child gets `time_limit_seconds`; after that it is killed (by its own id) and
/// the phase counts as failed.
PhaseReport run_phase(const std::vector<std::string>& args, int time_limit_seconds);

/// In a phase's process: sends `report` to the parent; false when it could not be written.
bool send_report(const PhaseReport& report);

}  // namespace corvane_bench
