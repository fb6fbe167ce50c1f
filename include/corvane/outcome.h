#pragma once
// What a waited request ended with, and the state a waited request shares between the host
// thread and the worker. The waited calls themselves are in <corvane/waited.h>.
#include <corvane/export.h>
#include <corvane/result.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace corvane {

class MfpSoapClient;

/// How a waited request ended.
enum class Ending {
    COMPLETED,  // the worker executed it: every result it made arrived (each with its own code)
    CANCELLED,  // cancel_request() took it, before it ran or while it ran
    STOPPED,    // the service stopped, or the client went, before it ended
    TIMED_OUT,  // the wait ran out: the request was cancelled; the results so far are given
    REFUSED,    // the library refused the call (the -1 of the service call); see `refusal`
};

/// "COMPLETED", "CANCELLED", "STOPPED", "TIMED_OUT" or "REFUSED".
CORVANE_API const char* ending_name(Ending ending);

/// What a waited request ended with. `R` is the result class of its service call.
template <class R>
struct Outcome {
    int request_id = -1;               // -1 when refused
    Ending ending = Ending::REFUSED;
    std::string refusal;               // the library's reason, when refused
    std::vector<std::unique_ptr<R>> results;  // in the order the worker delivered them

    /// Completed, with at least one result, and every result of code 0.
    bool ok() const {
        if (ending != Ending::COMPLETED || results.empty()) return false;
        for (const auto& r : results)
            if (r->get_result_code() != RESULT_SUCCESS) return false;
        return true;
    }
    /// The first result, or null when none arrived.
    R* result() const { return results.empty() ? nullptr : results.front().get(); }
    /// The first result whose code is not 0, or null.
    R* failure() const {
        for (const auto& r : results)
            if (r->get_result_code() != RESULT_SUCCESS) return r.get();
        return nullptr;
    }
};

/// A call handed to the worker with a handler: its id, or -1 and the reason it was refused.
struct Submitted {
    int request_id = -1;
    std::string refusal;
};

namespace detail {

/// The state one waited request shares between the host thread that waits and the worker
/// that executes it. Internal: hosts use Pending.
class CORVANE_API Waiter {
public:
    enum class Form { BLOCKING, FUTURE, HANDLER };
    /// `on_end` runs once when the request ends (never for a blocking waiter, whose thread
    /// reads the state itself). `expected` is the result class of the call.
    Waiter(Form form, const std::type_info& expected, std::function<void(Waiter&)> on_end);
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    Form form() const { return form_; }
    const std::type_info& expected() const { return *expected_; }

    /// The host's side: the call was refused for `reason` (the waiter has ended), or queued
    /// under `request_id`.
    void refused(std::string reason);
    void queued(int request_id);
    /// Blocks until the request ends, at most `timeout`; true when it ended.
    bool wait_for(std::chrono::milliseconds timeout);
    /// The wait ran out: the waiter ends as TIMED_OUT and takes nothing more. False when the
    /// request had ended meanwhile.
    bool give_up();

    /// A host function that sees each result as it arrives (on the worker thread, under the
    /// rules of a callback), before the waiter keeps it. Set before the request is queued.
    void set_each(std::function<void(const ResultInfo&)> each) { each_ = std::move(each); }
    bool has_each() const { return static_cast<bool>(each_); }
    void run_each(const ResultInfo& result) const { each_(result); }
    int request_id() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_id_;
    }

    /// The worker's side: one result of the request, then its end.
    void add(std::unique_ptr<ResultInfo> result);
    /// Records the ending; false when the waiter had ended already (a wait that ran out).
    bool finish(Ending ending);
    /// Runs `on_end`, if any, once the waiter has ended.
    void run_end();

    /// Moves what the request ended with into `out`, keeping results of class `R`.
    template <class R>
    void take(Outcome<R>& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        out.request_id = request_id_;
        out.ending = ending_;
        out.refusal = refusal_;
        for (auto& r : results_) {
            if (auto* typed = dynamic_cast<R*>(r.get())) {
                r.release();
                out.results.emplace_back(typed);
            }
        }
        results_.clear();
    }

    /// The calling thread is a worker of the library, where a blocking wait would wait on
    /// itself.
    static bool on_worker_thread();

private:
    const Form form_;
    const std::type_info* expected_;
    std::function<void(Waiter&)> on_end_;
    std::function<void(const ResultInfo&)> each_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false;
    int request_id_ = -1;
    Ending ending_ = Ending::REFUSED;
    std::string refusal_;
    std::vector<std::unique_ptr<ResultInfo>> results_;
};

}  // namespace detail
}  // namespace corvane
