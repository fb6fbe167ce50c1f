#pragma once
// The process-wide log and the lock class it is built on.
#include <corvane/export.h>

#include <atomic>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {

/// A re-entrant lock (the same thread may take it again while it holds it).
class CORVANE_API LockObject {
public:
    LockObject() = default;
    LockObject(const LockObject&) = delete;
    LockObject& operator=(const LockObject&) = delete;
    void lock() { mutex_.lock(); }
    void release() { mutex_.unlock(); }
    // BasicLockable, so that std::lock_guard<LockObject> works.
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

/// Writes time-stamped lines to any number of host streams:
/// "[LEVEL][tid][MM/DD-hh:mm:ss.mmm] text". The log does not own the streams.
class CORVANE_API Log {
public:
    enum LOG_LEVEL { FINE = 0, INFO = 1, WARN = 2, ERR = 3, FATAL = 4 };
    /// Formatted messages longer than this (terminator included) are cut.
    static constexpr size_t MESSAGE_BUFFER_SIZE = 512;

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void set_enable(bool enable);
    void set_level(LOG_LEVEL level);

    bool append_output(std::ostream* os);
    bool remove_output(std::ostream* os);
    void remove_all_output();

    /// True when a line of `level` would reach at least one output, so that a caller can skip
    /// preparing a costly message nobody reads.
    bool is_active(LOG_LEVEL level) const {
        return enable_ && static_cast<int>(level) >= level_ && output_count_ != 0;
    }
    /// printf-style line, subject to the enable flag and the threshold.
    bool puts(LOG_LEVEL level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    /// One line of text as it is, whatever the enable flag and the threshold say.
    bool puts(LOG_LEVEL level, const std::string& text);

    static const char* level_name(LOG_LEVEL level);

private:
    std::atomic<bool> enable_{true};
    std::atomic<int> level_{FINE};
    std::atomic<size_t> output_count_{0};
    std::recursive_mutex lock_;
    std::vector<std::ostream*> outputs_;
};

class CORVANE_API LogManager {
public:
    /// The library's log; built on first use, so that no static order matters.
    static Log& log();
};

}  // namespace corvane
