#pragma once
// Host-platform types: the stand-ins for the window, message and synchronisation
// facilities of the library's native desktop host.
#include <corvane/export.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {

/// Opaque window handle; a MessageWindow hands one out.
using HWND = void*;

/// Variant type codes used by request parameters.
enum VARENUM { VT_EMPTY = 0, VT_BSTR = 8, VT_UI4 = 19 };

namespace platform {

/// Auto-reset event: set() wakes exactly one waiter (or the next one to wait), then the
/// event is unsignalled again.
class CORVANE_API Event {
public:
    static constexpr long INFINITE_WAIT = -1;

    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    /// True when the event was signalled within `timeout_ms` (INFINITE_WAIT: no limit).
    bool wait(long timeout_ms = INFINITE_WAIT);
    /// Waits on two events; returns 0 or 1 for the one consumed (the first when both are
    /// signalled), -1 on time-out.
    static int wait_any(Event& first, Event& second, long timeout_ms = INFINITE_WAIT);

    struct Waiter;

private:
    friend struct EventAccess;
    std::mutex mutex_;
    bool signalled_ = false;
    std::vector<Waiter*> waiters_;
};

/// A window stand-in: owns a thread that runs the handler for every message sent to it.
class CORVANE_API MessageWindow {
public:
    using Handler = std::function<intptr_t(unsigned msg, uintptr_t wparam, intptr_t lparam)>;
    explicit MessageWindow(Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    HWND handle() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

/// Runs the window's handler on the window's thread and waits for its answer, as a
/// synchronous window message does. An unknown or destroyed handle returns 0 at once.
CORVANE_API intptr_t send_message(HWND window, unsigned msg, uintptr_t wparam, intptr_t lparam);

/// The host's code page for the texts at the interface (an iconv name, default "CP932").
CORVANE_API void set_host_code_page(const char* name);
CORVANE_API const char* get_host_code_page();

}  // namespace platform
}  // namespace corvane
