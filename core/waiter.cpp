// The shared state of a waited call, and the two thread-local marks it relies on.
#include <corvane/outcome.h>

#include "core/refusal.h"

namespace corvane {

const char* ending_name(Ending ending) {
    switch (ending) {
    case Ending::COMPLETED: return "COMPLETED";
    case Ending::CANCELLED: return "CANCELLED";
    case Ending::STOPPED: return "STOPPED";
    case Ending::TIMED_OUT: return "TIMED_OUT";
    case Ending::REFUSED: return "REFUSED";
    }
    return "";
}

namespace detail {

namespace {
thread_local RefusalCapture* t_capture = nullptr;
thread_local int t_worker_depth = 0;
}  // namespace

RefusalCapture::RefusalCapture() : outer_(t_capture) { t_capture = this; }
RefusalCapture::~RefusalCapture() { t_capture = outer_; }
bool RefusalCapture::active() { return t_capture != nullptr; }
void RefusalCapture::note(const std::string& text) {
    if (t_capture) t_capture->text_ = text;
}

WorkerThreadMark::WorkerThreadMark() { ++t_worker_depth; }
WorkerThreadMark::~WorkerThreadMark() { --t_worker_depth; }

// --- Waiter --------------------------------------------------------------------------------

Waiter::Waiter(Form form, const std::type_info& expected, std::function<void(Waiter&)> on_end)
    : form_(form), expected_(&expected), on_end_(std::move(on_end)) {}

bool Waiter::on_worker_thread() { return t_worker_depth > 0; }

void Waiter::refused(std::string reason) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refusal_ = reason.empty() ? "the library refused the call" : std::move(reason);
        ending_ = Ending::REFUSED;
        request_id_ = -1;
        ended_ = true;
    }
    cv_.notify_all();
}

void Waiter::queued(int request_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    request_id_ = request_id;
}

bool Waiter::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return ended_; });
}

bool Waiter::give_up() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return false;
        ending_ = Ending::TIMED_OUT;
        ended_ = true;
    }
    cv_.notify_all();
    return true;
}

void Waiter::add(std::unique_ptr<ResultInfo> result) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ended_) results_.push_back(std::move(result));
}

bool Waiter::finish(Ending ending) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return false;
        ending_ = ending;
        ended_ = true;
    }
    cv_.notify_all();
    return true;
}

void Waiter::run_end() {
    std::function<void(Waiter&)> end;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ended_) return;
        end.swap(on_end_);
    }
    if (end) end(*this);
}

}  // namespace detail
}  // namespace corvane
