#include "core/client_context.h"

#include <sys/socket.h>

#include <chrono>

namespace corvane {
namespace detail {

// --- AbortSlot -----------------------------------------------------------------------------

void AbortSlot::forget_socket() {
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = -1;
}

void AbortSlot::note_socket(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd;
    if (aborted_ && fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void AbortSlot::abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    // Shutting the socket down (not closing it) ends a blocked send or receive at once while
    // the descriptor stays the worker's to close.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    aborted_cv_.notify_all();
}

void AbortSlot::request_stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_requested_ = true;
    aborted_cv_.notify_all();
}

void AbortSlot::clear_stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_requested_ = false;
}

bool AbortSlot::wait_for_abort(long msec) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return aborted_cv_.wait_for(lock, std::chrono::milliseconds(msec),
                                [this] { return aborted_ || stop_requested_; });
}

bool AbortSlot::deliver_unless_aborted(const std::function<void()>& deliver) {
    // Held for the whole delivery: a stop that aborts waits for it to end.
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_) return false;
    deliver();
    return true;
}

bool AbortSlot::aborted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
}

void AbortSlot::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = false;
}

}  // namespace detail
}  // namespace corvane
