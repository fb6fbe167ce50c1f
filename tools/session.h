#pragma once
// One client for the run of the program: the device (or the embedded simulator), the log, and
// the library's waited calls issued with the session's time-out, login and logout.
#include <corvane/corvane.h>
#include <corvane/waited.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "cli_options.h"
#include "sim_commands.h"

namespace corvane {
namespace sim {
class Simulator;
}
}  // namespace corvane

namespace corvane_cli {

/// How a call ended.
struct CallStatus {
    enum Kind { ANSWERED, REFUSED, NO_ANSWER, INTERRUPTED } kind = ANSWERED;
    std::string reason;  // REFUSED: the library's reason; NO_ANSWER, INTERRUPTED: what happened
};

/// What a call handed back: how it ended and its results, owned and of its call's class.
template <class R>
struct Replies {
    CallStatus status;
    std::vector<std::unique_ptr<R>> results;
};

namespace detail {
template <class T>
struct ResultClass;
template <class R>
struct ResultClass<corvane::Outcome<R>> {
    using type = R;
};
template <class R>
struct ResultClass<corvane::Pending<R>> {
    using type = R;
};

/// What the host thread and the worker share while a series runs. The worker hands each
/// result through pass(); once the host has closed it, results find no one to take them.
class SeriesState {
public:
    explicit SeriesState(bool hold_back_session_refusals)
        : hold_back_(hold_back_session_refusals), last_(std::chrono::steady_clock::now()) {}

    /// Worker thread: runs `take` for `result` unless the host is gone or the result is a
    /// refusal for want of a session that is held back for a login.
    void pass(const corvane::ResultInfo& result, const std::function<void()>& take);
    /// Host thread: no result is taken after this returns.
    void close();
    bool refused_for_session() const;
    std::chrono::steady_clock::time_point last_result() const;
    /// The time-out counts from now, as from a result.
    void restart_clock();

private:
    mutable std::mutex mutex_;
    const bool hold_back_;
    bool open_ = true;
    bool refused_for_session_ = false;
    std::chrono::steady_clock::time_point last_;
};
}  // namespace detail

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Sets up the log, the device or the embedded simulator, TLS and the account, and starts
    /// the service. Returns an exit status; on failure `reason` says why.
    int open(const CommandLine& line, std::string& reason);

    /// Issues `ServiceCall` with `args` and waits until its request has ended, at most the
    /// time-out (which cancels it). When the device refuses the request for want of a session
    /// and the command line named a user, the session logs in (once) and issues the request
    /// again; it logs out when it ends.
    template <auto ServiceCall, class... Args>
    auto call(const Args&... args) {
        return answered([&] { return client_.call<ServiceCall>(args...).wait(timeout_); });
    }

    /// Issues the request `make(client)` gives (a Pending of the library's waited calls) whose
    /// answer is a series of results of unknown length (thumbnails, the files of a download),
    /// and hands each to `on_result` on the worker thread as it arrives, until the request has
    /// ended. `tick` runs on the calling thread about every 100 ms while the series lasts.
    /// When `interrupt` becomes true the request is cancelled and its exchange aborted (the
    /// service stops and starts again), so that no result comes after this returns, and the
    /// status is INTERRUPTED. The library's time-out bounds each wait for a byte of the
    /// answer; there is no bound on a series that keeps moving. A refusal for want of a
    /// session leads to a login and a second attempt, as with call().
    template <class Make, class OnResult>
    CallStatus call_series(const Make& make, const OnResult& on_result,
                           const std::function<bool()>& interrupt = nullptr,
                           const std::function<void()>& tick = nullptr);

    /// How far the answer of the series being followed has come (nothing running when none).
    corvane::TransferProgress transfer_progress() {
        return client_.get_transfer_progress(following_);
    }

    /// Where the library writes the pictures and files of later requests.
    void set_download_dir(const std::string& dir) { client_.set_download_dir(dir.c_str()); }

    /// Ends the session's login, if it made one; a failure is a warning on standard error.
    void logout();

    /// Logs out and stops the service now, before the session goes: afterwards no result
    /// arrives and the library writes no file.
    void close();

    /// The end of the run: closes the session and, with the embedded simulator, stops it and
    /// writes its state. Returns `status`, or EXIT_FAILED when the state could not be
    /// written (the reason is on standard error).
    int finish(int status);

    /// The account's user and password (empty when none was given), for a login.
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }

    /// The simulator when the session runs against the embedded one, else null.
    corvane::sim::Simulator* simulator() { return sim_.get(); }

    /// Why a result failed, in one line, from how its exchange ended: the device's result
    /// text for a refusal, else the SOAP fault, the HTTP status or the stack's error.
    static std::string reason_of(const corvane::ResultInfo& result);

    /// The device refused `result` for want of a session (ACCESS_ERROR,
    /// OUT_OF_LOGIN_SESSION_ERROR).
    static bool refused_for_want_of_session(const corvane::ResultInfo& result);

private:
    /// How a waited request that ended with `ending` (and `refusal`) went, as a status.
    CallStatus status_of(corvane::Ending ending, const std::string& refusal) const;
    /// A refusal for want of a session leads to a login: true while none was tried and the
    /// command line named a user.
    bool may_log_in() const { return !user_.empty() && !login_tried_; }
    /// Logs in for a second attempt; false, with `status` saying why, when the login failed.
    bool log_in_for_retry(CallStatus& status);

    /// One attempt of call(): `run` issues the request and waits for it.
    template <class Run>
    auto attempt(const Run& run, bool& needs_login);
    template <class Run>
    auto answered(const Run& run);
    /// One attempt of call_series().
    template <class Make, class OnResult>
    CallStatus series_once(const Make& make, const OnResult& on_result,
                           const std::function<bool()>& interrupt,
                           const std::function<void()>& tick, bool& needs_login);
    /// Waits for a series that runs as request `id` until `ended` (which waits at most the
    /// time it is given) says it has, with the time-out, `interrupt` and `tick` of
    /// call_series(). True when it ended; `interrupted` tells that it was cancelled.
    bool follow_series(int id, detail::SeriesState& state,
                       const std::function<bool(std::chrono::milliseconds)>& ended,
                       const std::function<bool()>& interrupt,
                       const std::function<void()>& tick, bool& interrupted);
    /// After a cancel: stops the service, which aborts the cancelled request's exchange at
    /// once, and starts it again with a short time-out for the clean-up calls.
    void abort_in_flight();
    /// Logs in as the command line's user; empty on success, else why not.
    std::string login();

    std::string user_;
    std::string password_;  // wiped when the session ends
    std::string token_;     // of the session's own login, for its logout; wiped after it
    corvane::ENCODE_TYPE token_encode_ = corvane::ENCODE_TYPE_HEX;
    bool login_tried_ = false;
    std::unique_ptr<EmbeddedState> embedded_;
    std::unique_ptr<corvane::sim::Simulator> sim_;
    corvane::MfpSoapClient client_;
    int following_ = 0;  // the request of the series follow_series() waits for
    std::unique_ptr<std::streambuf> log_buf_;  // the --log file's, or null
    std::ostream log_file_{nullptr};
    bool log_file_attached_ = false;
    bool started_ = false;
    std::chrono::seconds timeout_{30};
};

/// The --log file at `path`, opened to append: created 0600, or made 0600 when it exists; a
/// symbolic link at the path, or anything but a regular file, is refused. Null with `why`
/// when it cannot be opened so.
std::unique_ptr<std::streambuf> open_log_file(const std::string& path, std::string& why);

/// A secret from the environment variable `env`, else read from the terminal without echo
/// (or one line of standard input when there is no terminal). False with `error` when there
/// is neither.
bool read_secret(const char* env, const char* prompt, std::string& out, std::string& error);

// --- the templates -----------------------------------------------------------------------

template <class Run>
auto Session::attempt(const Run& run, bool& needs_login) {
    using R = typename detail::ResultClass<decltype(run())>::type;
    const bool gated = may_log_in();
    corvane::Outcome<R> got = run();
    Replies<R> out;
    out.status = status_of(got.ending, got.refusal);
    out.results = std::move(got.results);
    needs_login = false;
    if (gated)
        for (const auto& r : out.results)
            needs_login = needs_login || refused_for_want_of_session(*r);
    return out;
}

template <class Run>
auto Session::answered(const Run& run) {
    bool needs_login = false;
    auto out = attempt(run, needs_login);
    if (!needs_login) return out;
    out.results.clear();
    if (!log_in_for_retry(out.status)) return out;
    return attempt(run, needs_login);
}

template <class Make, class OnResult>
CallStatus Session::call_series(const Make& make, const OnResult& on_result,
                                const std::function<bool()>& interrupt,
                                const std::function<void()>& tick) {
    bool needs_login = false;
    CallStatus status = series_once(make, on_result, interrupt, tick, needs_login);
    if (!needs_login || status.kind == CallStatus::INTERRUPTED) return status;
    if (!log_in_for_retry(status)) return status;
    return series_once(make, on_result, interrupt, tick, needs_login);
}

template <class Make, class OnResult>
CallStatus Session::series_once(const Make& make, const OnResult& on_result,
                                const std::function<bool()>& interrupt,
                                const std::function<void()>& tick, bool& needs_login) {
    using R = typename detail::ResultClass<decltype(make(client_))>::type;
    needs_login = false;
    auto state = std::make_shared<detail::SeriesState>(may_log_in());
    auto pending = make(client_);
    // The state outlives this call in the worker's hands; `on_result` is reached only while
    // the state is open, which ends before this returns.
    pending.each([state, &on_result](const R& r) { state->pass(r, [&] { on_result(r); }); });
    std::future<corvane::Outcome<R>> end = pending.future();
    bool interrupted = false;
    const bool done = follow_series(
        pending.request_id(), *state,
        [&end](std::chrono::milliseconds t) {
            return end.wait_for(t) == std::future_status::ready;
        },
        interrupt, tick, interrupted);
    state->close();
    needs_login = state->refused_for_session();
    CallStatus status;
    if (done) {
        const corvane::Outcome<R> got = end.get();
        status = status_of(got.ending, got.refusal);
    } else {
        status.kind = CallStatus::NO_ANSWER;
        status.reason = "no answer within " + std::to_string(timeout_.count()) + " s";
    }
    if (interrupted) {
        status.kind = CallStatus::INTERRUPTED;
        status.reason = done ? "interrupted"
                             : "interrupted; the transfer did not end within " +
                                   std::to_string(timeout_.count()) + " s";
    }
    return status;
}

}  // namespace corvane_cli
