#pragma once
// Test helpers for the spine: a log output that can be read while threads write to it, a
// callback that collects results, and an engine whose behaviour the test supplies.
#include <corvane/corvane.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test {

/// A log output (a stream buffer for append_log_output) that runs `action`, once, on the
/// thread that writes the first line holding `text`: to act at a chosen point of the worker.
class ActOnLine : public std::streambuf {
public:
    ActOnLine(std::string text, std::function<void()> action)
        : text_(std::move(text)), action_(std::move(action)) {}

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return c;
        line_.push_back(static_cast<char>(c));
        if (c == '\n') {
            if (!done_ && line_.find(text_) != std::string::npos) {
                done_ = true;
                action_();
            }
            line_.clear();
        }
        return c;
    }

private:
    std::string text_;
    std::function<void()> action_;
    std::string line_;
    bool done_ = false;
};

/// A std::ostream registered with the library's log for the life of the object.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const;
    std::vector<std::string> lines() const;
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    /// Lines whose text (after the prefix) equals `message`.
    int count_message(const std::string& message) const;
    /// Whether the text of any line (after the prefix, whose thread id and time are digits
    /// that a numeric secret may happen to match) holds `part`.
    bool message_contains(const std::string& part) const;
    void clear();
    std::ostream& stream() { return stream_; }

private:
    class Buf : public std::streambuf {
    public:
        std::string get() const;
        void clear();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

    private:
        mutable std::mutex mutex_;
        std::string data_;
    };
    Buf buf_;
    std::ostream stream_;
};

/// Text after the "[LEVEL][tid][MM/DD-hh:mm:ss.mmm] " prefix of a log line.
std::string message_of(const std::string& line);

/// Adds a secret that the test program's final check looks for in every log line it wrote.
void register_secret(const std::string& secret);

struct Delivered {
    int req_id;
    int service_id;
    int code;
    std::string fault_code, fault_string, error_code, error_msg;
};

/// A FunctionCallback that records every result it receives.
class ResultCollector {
public:
    ResultCollector();
    corvane::Callback& callback() { return callback_; }
    /// Waits until at least `count` results arrived, at most `timeout`.
    bool wait_for(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<Delivered> results() const;
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Delivered> results_;
    corvane::FunctionCallback callback_;
};

/// An engine that runs the test's function for each request.
class TestEngine : public corvane::SoapWrapper {
public:
    using Handler = std::function<corvane::ResultInfo*(corvane::RequestInfo&)>;
    using AbortHandler = std::function<void()>;
    explicit TestEngine(Handler handler, AbortHandler on_abort = nullptr)
        : handler_(std::move(handler)), on_abort_(std::move(on_abort)) {}
    corvane::ResultInfo* exec(corvane::RequestInfo& request) override { return handler_(request); }
    void set_handler(Handler handler) { handler_ = std::move(handler); }
    /// The client the worker told this engine it serves.
    corvane::MfpSoapClient* client() const { return client_; }
    void abort() override {
        if (on_abort_) on_abort_();
    }

private:
    Handler handler_;
    AbortHandler on_abort_;
};

/// A result with code 0 for any request.
inline corvane::ResultInfo* success_for(corvane::RequestInfo& r) {
    return new corvane::ResultInfo(r, corvane::RESULT_SUCCESS);
}

}  // namespace corvane_test
