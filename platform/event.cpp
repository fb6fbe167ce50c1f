// Auto-reset events over mutexes and condition variables. A waiter registers itself with
// every event it waits on; set() pokes the registered waiters, and a waiter consumes the
// signal only while it holds the locks of all its events, so one set() wakes one waiter.
#include <corvane/platform.h>

#include <algorithm>

namespace corvane {
namespace platform {

struct Event::Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool poked = false;
};

struct EventAccess {
    static std::mutex& mutex(Event& e) { return e.mutex_; }
    static bool& signalled(Event& e) { return e.signalled_; }
    static std::vector<Event::Waiter*>& waiters(Event& e) { return e.waiters_; }
};

namespace {

// Locks one or two events without lock-order deadlocks.
class EventsLock {
public:
    EventsLock(Event* a, Event* b) : a_(a), b_(b) {
        if (b_) std::lock(EventAccess::mutex(*a_), EventAccess::mutex(*b_));
        else EventAccess::mutex(*a_).lock();
    }
    ~EventsLock() {
        EventAccess::mutex(*a_).unlock();
        if (b_) EventAccess::mutex(*b_).unlock();
    }

private:
    Event* a_;
    Event* b_;
};

// Consumes the first signalled event; call with the events locked.
int consume(Event* events[2], int count) {
    for (int i = 0; i < count; ++i) {
        bool& s = EventAccess::signalled(*events[i]);
        if (s) {
            s = false;
            return i;
        }
    }
    return -1;
}

int wait_events(Event* events[2], int count, long timeout_ms) {
    Event::Waiter waiter;
    {
        EventsLock lock(events[0], count > 1 ? events[1] : nullptr);
        int got = consume(events, count);
        if (got >= 0 || timeout_ms == 0) return got;
        for (int i = 0; i < count; ++i) EventAccess::waiters(*events[i]).push_back(&waiter);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int got = -1;
    for (;;) {
        bool timed_out = false;
        {
            std::unique_lock<std::mutex> wl(waiter.mutex);
            if (timeout_ms < 0) {
                waiter.cv.wait(wl, [&] { return waiter.poked; });
            } else if (!waiter.cv.wait_until(wl, deadline, [&] { return waiter.poked; })) {
                timed_out = true;
            }
            waiter.poked = false;
        }
        EventsLock lock(events[0], count > 1 ? events[1] : nullptr);
        got = consume(events, count);
        if (got >= 0 || timed_out) {
            for (int i = 0; i < count; ++i) {
                auto& list = EventAccess::waiters(*events[i]);
                list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
            }
            return got;
        }
    }
}

}  // namespace

Event::Event() = default;
Event::~Event() = default;

void Event::set() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
    // Poking under the event lock keeps every waiter alive: a waiter unregisters only while
    // it holds this lock.
    for (Waiter* w : waiters_) {
        std::lock_guard<std::mutex> wl(w->mutex);
        w->poked = true;
        w->cv.notify_one();
    }
}

bool Event::wait(long timeout_ms) {
    Event* events[2] = {this, nullptr};
    return wait_events(events, 1, timeout_ms) == 0;
}

int Event::wait_any(Event& first, Event& second, long timeout_ms) {
    Event* events[2] = {&first, &second};
    return wait_events(events, 2, timeout_ms);
}

}  // namespace platform
}  // namespace corvane
