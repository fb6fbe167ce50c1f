// The window stand-in: each window owns a thread that handles the messages sent to it, one
// at a time, while each sender waits for the answer.
#include <corvane/platform.h>

#include <deque>
#include <map>
#include <thread>

namespace corvane {
namespace platform {

struct MessageWindow::Impl {
    struct Message {
        unsigned msg;
        uintptr_t wparam;
        intptr_t lparam;
        intptr_t answer = 0;
        bool done = false;
    };

    Handler handler;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Message*> queue;
    bool closing = false;
    std::thread thread;
    std::thread::id thread_id;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            cv.wait(lock, [&] { return closing || !queue.empty(); });
            if (queue.empty()) return;  // closing and nothing left to answer
            Message* m = queue.front();
            queue.pop_front();
            lock.unlock();
            intptr_t answer = 0;
            try {
                answer = handler(m->msg, m->wparam, m->lparam);
            } catch (...) {
                answer = 0;  // a throwing handler must not take the window thread down
            }
            lock.lock();
            m->answer = answer;
            m->done = true;
            cv.notify_all();
        }
    }
};

namespace {
struct Registry {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<MessageWindow::Impl>> windows;
};
Registry& registry() {
    static Registry* r = new Registry;  // outlives every window, whatever the exit order
    return *r;
}
}  // namespace

MessageWindow::MessageWindow(Handler handler) : impl_(std::make_shared<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->thread = std::thread([impl = impl_] { impl->run(); });
    impl_->thread_id = impl_->thread.get_id();
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows[impl_.get()] = impl_;
}

MessageWindow::~MessageWindow() {
    {
        auto& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.windows.erase(impl_.get());
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->closing = true;
        impl_->cv.notify_all();
    }
    // Messages already queued are still answered before the thread ends.
    if (impl_->thread.get_id() == std::this_thread::get_id()) impl_->thread.detach();
    else impl_->thread.join();
}

HWND MessageWindow::handle() const { return impl_.get(); }

intptr_t send_message(HWND window, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    std::shared_ptr<MessageWindow::Impl> impl;
    {
        auto& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.windows.find(window);
        if (it == r.windows.end()) return 0;
        impl = it->second;
    }
    // A message the window sends to itself is handled at once, as on the desktop.
    if (impl->thread_id == std::this_thread::get_id()) return impl->handler(msg, wparam, lparam);
    MessageWindow::Impl::Message m{msg, wparam, lparam};
    std::unique_lock<std::mutex> lock(impl->mutex);
    if (impl->closing) return 0;
    impl->queue.push_back(&m);
    impl->cv.notify_all();
    impl->cv.wait(lock, [&] { return m.done; });
    return m.answer;
}

}  // namespace platform
}  // namespace corvane
