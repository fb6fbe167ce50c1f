/*
 * Formats levelled log lines and writes them to the registered streams, through one shared
 * instance that LogManager::log() hands out. The formatted puts decides whether a line is wanted,
 * expands it in a fixed buffer, gives the text to an active refusal capture, and then passes it to
 * the string overload, which adds the prefix and writes. The stream list and its count change
 * together under a recursive lock. Level filtering sits in the formatted overload alone, so a
 * direct call of the string overload is written at whatever level it names.
 */
#include <corvane/log.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <iostream>

#include "core/refusal.h"
#include "platform/sys.h"

namespace corvane {

namespace {
const char* const LEVEL_NAMES[] = {"FINE", "INFO", "WARN", "ERR", "FATAL"};
}

Log::Log() = default;
Log::~Log() = default;

const char* Log::level_name(LOG_LEVEL level) {
    int i = static_cast<int>(level);
    return (i >= 0 && i <= 4) ? LEVEL_NAMES[i] : "";
}

void Log::set_enable(bool enable) { enable_ = enable; }
void Log::set_level(LOG_LEVEL level) { level_ = level; }

bool Log::append_output(std::ostream* os) {
    // The lock must be recursive, because the puts calls below take it again on this thread.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (std::find(outputs_.begin(), outputs_.end(), os) != outputs_.end()) {
        puts(WARN, "Log::append_output() - os was already regist.");
        return false;
    }
    outputs_.push_back(os);
    output_count_ = outputs_.size();
    // Logged once the stream is in the list, so the new output can receive this line itself.
    puts(FINE, "Log::append_output() Total[%d]", static_cast<int>(outputs_.size()));
    return true;
}

bool Log::remove_output(std::ostream* os) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto it = std::find(outputs_.begin(), outputs_.end(), os);
    if (it == outputs_.end()) return false;
    int index = static_cast<int>(it - outputs_.begin());
    outputs_.erase(it);
    output_count_ = outputs_.size();
    // The index is the position before the erase; the removed stream no longer gets this line.
    puts(FINE, "Log::remove_output(%d)", index);
    return true;
}

void Log::remove_all_output() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    outputs_.clear();
    output_count_ = 0;
}

bool Log::puts(LOG_LEVEL level, const char* format, ...) {
    // A waited call learns why it was refused from its ERR line, written anywhere or not.
    const bool capture = level >= ERR && detail::RefusalCapture::active();
    if (!capture && !is_active(level)) return true;
    char buffer[MESSAGE_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer message at the buffer's end and always terminates it.
    int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
    std::string text(buffer);
    if (capture) {
        detail::RefusalCapture::note(text);
        // A capture lets a line past the first level test, so the test is made again before
        // writing.
        if (!is_active(level)) return true;
    }
    return puts(level, text);
}

bool Log::puts(LOG_LEVEL level, const std::string& text) {
    const platform::LocalTime t = platform::local_time_now();
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "[%-5.5s][%4d][%02d/%02d-%02d:%02d:%02d.%03d] ",
                  level_name(level), platform::current_thread_id(), t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    std::string line(prefix);
    line += text;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (std::ostream* os : outputs_) {
        // Guarded per stream, so that one output that throws does not keep the line from those
        // after it.
        try {
            *os << line << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "### Exeption: " << e.what() << "\n";
        } catch (...) {
            std::cerr << "### Exeption: unknown\n";
        }
    }
    return true;
}

Log& LogManager::log() {
    // Never destroyed: worker threads may still write while the process exits.
    static Log* log_ = new Log;
    return *log_;
}

}  // namespace corvane
