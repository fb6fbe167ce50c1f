// The platform layer across threads: event wake-ups and the window stand-in.
#include <gtest/gtest.h>

#include <corvane/platform.h>

#include <atomic>
#include <thread>
#include <vector>

using corvane::platform::Event;
using corvane::platform::MessageWindow;

// Runs once per event: index 0 stands for the first argument and 1 for the second. The waiter gets
// ten seconds, so a lost wake-up ends in a failure and not in a hang.
TEST(EventThreads, WaitAnyWakesOnEitherEvent) {
    for (int which = 0; which < 2; ++which) {
        Event a, b;
        // Neither an event index nor the timeout answer -1, so a result that was never written
        // cannot pass for a real one.
        int got = -2;
        std::thread waiter([&] { got = Event::wait_any(a, b, 10000); });
        (which == 0 ? a : b).set();
        // Joining orders the waiter's write to `got` before the read below.
        waiter.join();
        EXPECT_EQ(got, which);
    }
}

TEST(EventThreads, OneSetWakesExactlyOneWaiter) {
    Event e, done;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            // A set made before any thread waits stays signalled until one wait consumes it, so
            // the order in which the threads start does not matter. The three that miss it give up
            // after 300 ms.
            if (e.wait(300)) {
                ++woken;
                done.set();
            }
        });
    e.set();
    ASSERT_TRUE(done.wait(10000));
    for (auto& t : waiters) t.join();  // the others time out
    EXPECT_EQ(woken.load(), 1);
}

TEST(EventThreads, EverySetIsConsumedOnceUnderContention) {
    Event e, stop;
    std::atomic<int> consumed{0};
    constexpr int kSets = 2000;
    std::vector<std::thread> waiters;
    // `stop` is passed first, so result 1 means that `e` was consumed; a stop or a timeout ends
    // the loop.
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            while (Event::wait_any(stop, e, 10000) == 1) ++consumed;
            stop.set();  // pass the stop on to the next waiter
        });
    // A set is consumed before the next one is made, so no signal can merge with another.
    for (int i = 0; i < kSets; ++i) {
        e.set();
        while (consumed.load() < i + 1) std::this_thread::yield();
    }
    // One set ends all three waiters: each consumes the signal and sets it again before it leaves.
    stop.set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(consumed.load(), kSets);
}

TEST(MessageWindowThreads, HandlerRunsOnTheWindowThreadWhileTheSenderWaits) {
    std::thread::id handler_thread;
    std::atomic<bool> in_handler{false};
    MessageWindow window([&](unsigned msg, uintptr_t wparam, intptr_t lparam) -> intptr_t {
        // A plain variable is enough here, as the test reads it after the synchronous send has
        // returned.
        handler_thread = std::this_thread::get_id();
        in_handler = true;
        return static_cast<intptr_t>(msg + wparam) + lparam;
    });
    // All three arguments must arrive intact: 0x800 + 2 + 40 gives 0x800 + 42.
    intptr_t answer = corvane::platform::send_message(window.handle(), 0x800, 2, 40);
    // The answer is back only after the handler ran: the send is synchronous.
    EXPECT_TRUE(in_handler.load());
    EXPECT_EQ(answer, 0x800 + 42);
    EXPECT_NE(handler_thread, std::this_thread::get_id());
}

TEST(MessageWindowThreads, MessagesFromManySendersAreHandledOneAtATime) {
    std::atomic<int> inside{0};
    std::atomic<int> overlap{0};
    int handled = 0;  // touched only by the window thread
    MessageWindow window([&](unsigned, uintptr_t, intptr_t) -> intptr_t {
        // Two handlers running at once would raise `inside` to 2 and be counted as an overlap.
        if (++inside > 1) ++overlap;
        ++handled;
        --inside;
        return handled;
    });
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            for (int k = 0; k < 200; ++k) corvane::platform::send_message(window.handle(), 1, 0, 0);
        });
    for (auto& t : senders) t.join();
    EXPECT_EQ(overlap.load(), 0);
    // The four senders made 4 * 200 = 800 calls, so this one is number 801; a lost or repeated
    // message would change the answer.
    EXPECT_EQ(corvane::platform::send_message(window.handle(), 1, 0, 0), 801);
}

TEST(MessageWindowThreads, UnknownOrDestroyedHandleReturnsAtOnce) {
    int dummy = 0;
    EXPECT_EQ(corvane::platform::send_message(&dummy, 0x800, 1, 1), 0);
    EXPECT_EQ(corvane::platform::send_message(nullptr, 0x800, 1, 1), 0);
    corvane::HWND gone;
    {
        MessageWindow window([](unsigned, uintptr_t, intptr_t) -> intptr_t { return 7; });
        gone = window.handle();
        // The answer 7 while the window lives shows that the later 0 comes from its destruction.
        EXPECT_EQ(corvane::platform::send_message(gone, 1, 0, 0), 7);
    }
    EXPECT_EQ(corvane::platform::send_message(gone, 1, 0, 0), 0);
}

TEST(MessageWindowThreads, HandlerMaySendToItsOwnWindow) {
    MessageWindow* self = nullptr;
    MessageWindow window([&](unsigned msg, uintptr_t, intptr_t) -> intptr_t {
        // A send from the window's own thread has to run the handler directly: if it queued the
        // message and waited, it would wait for itself. Message 1 gives 1 plus the nested answer
        // 10, so 11.
        if (msg == 1) return 1 + corvane::platform::send_message(self->handle(), 2, 0, 0);
        return 10;
    });
    // Must be set before the first send, as the handler reads it.
    self = &window;
    EXPECT_EQ(corvane::platform::send_message(window.handle(), 1, 0, 0), 11);
}
