/*
 * Gathers what the library logs and what its callbacks deliver, so that a test can read both while
 * other threads still write. Log text passes through a stream buffer into a string guarded by a
 * mutex; the line and message queries work on a copy of that string, so each sees one moment of
 * the log. Results are flattened into plain records under a lock, and a condition variable wakes a
 * test waiting for a number of them.
 */
#include "support/log_capture.h"

#include <sstream>

namespace corvane_test {

std::string LogCapture::Buf::get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
}
void LogCapture::Buf::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    data_.clear();
}
// An end-of-file argument carries no character to store. It is answered with a different value,
// because returning eof would tell the stream that the write failed.
LogCapture::Buf::int_type LogCapture::Buf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::lock_guard<std::mutex> lock(mutex_);
    data_.push_back(traits_type::to_char_type(c));
    return c;
}
std::streamsize LogCapture::Buf::xsputn(const char* s, std::streamsize n) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_.append(s, static_cast<size_t>(n));
    return n;
}

LogCapture::LogCapture() : stream_(&buf_) {
    corvane::LogManager::log().append_output(&stream_);
    buf_.clear();  // the registration line is not what the test looks at
}
// The body runs before the members are destroyed, so the stream is unregistered while it still
// exists.
LogCapture::~LogCapture() { corvane::LogManager::log().remove_output(&stream_); }

std::string LogCapture::text() const { return buf_.get(); }

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> out;
    std::istringstream in(text());
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

int LogCapture::count_message(const std::string& message) const {
    int n = 0;
    for (const std::string& l : lines())
        if (message_of(l) == message) ++n;
    return n;
}

bool LogCapture::message_contains(const std::string& part) const {
    for (const std::string& l : lines())
        if (message_of(l).find(part) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() { buf_.clear(); }

// For "[I][7][01/02-03:04:05.678] ready" pos becomes 3, 6 and 26; the blank is at 26, so the
// result starts at 27: "ready". Later brackets belong to the message. A line without this prefix
// gives an empty string.
std::string message_of(const std::string& line) {
    // The prefix is three bracketed fields and a blank.
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        pos = line.find(']', pos);
        if (pos == std::string::npos) return std::string();
        ++pos;
    }
    return pos < line.size() && line[pos] == ' ' ? line.substr(pos + 1) : std::string();
}

ResultCollector::ResultCollector()
    : callback_([this](corvane::ResultInfo& r) {
          std::lock_guard<std::mutex> lock(mutex_);
          results_.push_back({r.get_req_id(), static_cast<int>(r.get_service_id()),
                              static_cast<int>(r.get_result_code()), r.get_fault_code(),
                              r.get_fault_string(), r.get_soap_fault().get_error_code(),
                              r.get_error_msg()});
          cv_.notify_all();
      }) {}

// The predicate covers results that came before the call and spurious wakeups; on timeout its last
// value is returned.
bool ResultCollector::wait_for(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return results_.size() >= count; });
}

std::vector<Delivered> ResultCollector::results() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

size_t ResultCollector::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_.size();
}

}  // namespace corvane_test
