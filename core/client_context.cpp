#include "core/client_context.h"

#include <sys/socket.h>

#include <chrono>

#include <corvane/outcome.h>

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

bool AbortSlot::aborted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
}

void AbortSlot::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = false;
}

// --- waiters -------------------------------------------------------------------------------

void ClientContext::add_waiter(int req_id, std::shared_ptr<Waiter> waiter) {
    std::lock_guard<std::mutex> lock(waiters_mutex_);
    waiters_[req_id] = std::move(waiter);
}

std::shared_ptr<Waiter> ClientContext::take_waiter(int req_id) {
    std::lock_guard<std::mutex> lock(waiters_mutex_);
    auto it = waiters_.find(req_id);
    if (it == waiters_.end()) return nullptr;
    std::shared_ptr<Waiter> w = std::move(it->second);
    waiters_.erase(it);
    return w;
}

std::shared_ptr<Waiter> ClientContext::take_waiter_ending_at_cancel(int req_id) {
    std::lock_guard<std::mutex> lock(waiters_mutex_);
    auto it = waiters_.find(req_id);
    if (it == waiters_.end() || it->second->form() == Waiter::Form::HANDLER) return nullptr;
    std::shared_ptr<Waiter> w = std::move(it->second);
    waiters_.erase(it);
    return w;
}

std::vector<std::pair<int, std::shared_ptr<Waiter>>> ClientContext::take_waiters_ending_at_stop() {
    std::vector<std::pair<int, std::shared_ptr<Waiter>>> taken;
    std::lock_guard<std::mutex> lock(waiters_mutex_);
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (it->second->form() != Waiter::Form::HANDLER) {
            taken.emplace_back(it->first, std::move(it->second));
            it = waiters_.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

std::vector<std::shared_ptr<Waiter>> ClientContext::take_all_waiters() {
    std::vector<std::shared_ptr<Waiter>> taken;
    std::lock_guard<std::mutex> lock(waiters_mutex_);
    for (auto& entry : waiters_) taken.push_back(std::move(entry.second));
    waiters_.clear();
    return taken;
}

}  // namespace detail
}  // namespace corvane
