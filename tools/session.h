#pragma once
// One client for the run of the program: the device (or the embedded simulator), the log, and
// a synchronous way to issue a call and wait for its result.
#include <corvane/corvane.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>

#include "cli_options.h"

namespace corvane {
namespace sim {
class Simulator;
}
}  // namespace corvane

namespace corvane_cli {

/// Keeps the last ERR line the library logged, so that a call the library refused before any
/// exchange can name its reason. Written by any thread.
class LogCatcher : public std::streambuf {
public:
    void clear();
    std::string last_error() const;  // text of the last "[ERR]" line

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    void take(const char* s, size_t n);
    mutable std::mutex mutex_;
    std::string line_;
    std::string last_error_;
};

/// How a synchronous call ended.
struct CallStatus {
    enum Kind { ANSWERED, REFUSED, NO_ANSWER, INTERRUPTED } kind = ANSWERED;
    std::string reason;  // REFUSED: the library's reason; NO_ANSWER, INTERRUPTED: what happened
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Sets up the log, the device or the embedded simulator, TLS and the account, and starts
    /// the service. Returns an exit status; on failure `reason` says why.
    int open(const CommandLine& line, std::string& reason);

    using Issue = std::function<int(corvane::MfpSoapClient&)>;
    using OnResult = std::function<void(corvane::ResultInfo&)>;

    /// Issues one request and waits until `count` results with its id arrived or the deadline
    /// passed. `on_result` runs on the worker thread while the result lives: copy what you need.
    /// When the device refuses the request for want of a session and the command line named a
    /// user, the session logs in (once) and issues the request again; it logs out when it ends.
    CallStatus call(const Issue& issue, const OnResult& on_result, size_t count = 1);

    /// Issues a request that answers with a series of results of unknown length (thumbnails,
    /// the files of a download) and hands each to `on_result`, until the series has ended.
    /// The end is told by a second, cheap request queued right behind it: the session runs one
    /// worker, which takes requests in order and delivers every result of a series before it
    /// takes the next request, so the second request's answer comes after the series' last
    /// result. `tick` runs on the calling thread about every 100 ms while the series lasts.
    /// When `interrupt` becomes true the request is cancelled, the wait goes on (bounded by the
    /// time-out) until the series is over, so that no result comes after this returns, and the
    /// status is INTERRUPTED. The time-out counts from the last result.
    CallStatus call_series(const Issue& issue, const OnResult& on_result,
                           const std::function<bool()>& interrupt = nullptr,
                           const std::function<void()>& tick = nullptr);

    /// Where the library writes the pictures and files of later requests.
    void set_download_dir(const std::string& dir) { client_.set_download_dir(dir.c_str()); }

    /// Ends the session's login, if it made one; a failure is a warning on standard error.
    void logout();

    /// Logs out and stops the service now, before the session goes: afterwards no result
    /// arrives and the library writes no file.
    void close();

    /// The account's user and password (empty when none was given), for a login.
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }

    /// The simulator when the session runs against the embedded one, else null.
    corvane::sim::Simulator* simulator() { return sim_.get(); }

    /// Why a result failed, in one line, from how its exchange ended: the device's result
    /// text for a refusal, else the SOAP fault, the HTTP status or the stack's error.
    static std::string reason_of(const corvane::ResultInfo& result);

private:
    void deliver(corvane::ResultInfo& result);
    /// One attempt of call(); `needs_login` tells that the device wants a session first.
    CallStatus call_once(const Issue& issue, const OnResult& on_result, size_t count,
                         bool& needs_login);
    /// One attempt of call_series().
    CallStatus series_once(const Issue& issue, const OnResult& on_result,
                           const std::function<bool()>& interrupt,
                           const std::function<void()>& tick, bool& needs_login);
    /// Logs in as the command line's user; empty on success, else why not.
    std::string login();

    std::string user_;
    std::string password_;  // wiped when the session ends
    std::string token_;     // of the session's own login, for its logout; wiped after it
    corvane::ENCODE_TYPE token_encode_ = corvane::ENCODE_TYPE_HEX;
    bool login_tried_ = false;
    bool gate_ = false;       // the request in flight may be refused for want of a session
    bool refused_for_session_ = false;
    std::unique_ptr<corvane::sim::Simulator> sim_;
    corvane::MfpSoapClient client_;
    corvane::FunctionCallback callback_;
    LogCatcher catcher_;
    std::ostream catcher_stream_;
    std::ofstream log_file_;
    bool log_file_attached_ = false;
    bool started_ = false;
    std::chrono::seconds timeout_{30};

    std::mutex mutex_;
    std::condition_variable answered_;
    int pending_id_ = -1;
    size_t wanted_ = 0;
    size_t received_ = 0;
    OnResult on_result_;
    int sentinel_id_ = -1;     // call_series(): the request whose answer ends the series
    bool sentinel_done_ = false;
    std::chrono::steady_clock::time_point last_result_;
};

/// A secret from the environment variable `env`, else read from the terminal without echo
/// (or one line of standard input when there is no terminal). False with `error` when there
/// is neither.
bool read_secret(const char* env, const char* prompt, std::string& out, std::string& error);

}  // namespace corvane_cli
