// The worker against test engines: order, cancellation, stopping, per-client state, load.
#include <gtest/gtest.h>

#include <corvane/client.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/client_context.h"
#include "support/log_capture.h"

using namespace corvane;
using corvane_test::Delivered;
using corvane_test::LogCapture;
using corvane_test::ResultCollector;
using corvane_test::TestEngine;
using namespace std::chrono_literals;

namespace {

// A latch the engine waits on, with a deadline so that a failing test cannot hang.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> l(m_);
        open_ = true;
        cv_.notify_all();
    }
    bool wait(std::chrono::milliseconds limit = 20s) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, limit, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

std::vector<int> ids_of(const std::vector<Delivered>& results) {
    std::vector<int> ids;
    for (const Delivered& d : results) ids.push_back(d.req_id);
    return ids;
}

struct Started {
    MfpSoapClient client;
    ResultCollector results;
    explicit Started(MfpSoapClient::EngineFactory factory) {
        client.set_server("127.0.0.1", false);
        client.set_callback(results.callback());
        if (factory) client.set_engine_factory(std::move(factory));
        else client.set_soap_toolkit("none");
        EXPECT_TRUE(client.start_service(1));
    }
};

}  // namespace

TEST(Worker, WithoutEngineEveryRequestYieldsCodeEightInOrder) {
    LogCapture log;
    Started s(nullptr);
    EXPECT_EQ(s.client.service_get_pollingbox_information(), 1);
    EXPECT_EQ(s.client.service_get_authentication_status(), 2);
    EXPECT_EQ(s.client.service_get_pollingbox_information(), 3);
    ASSERT_TRUE(s.results.wait_for(3));
    auto got = s.results.results();
    EXPECT_EQ(ids_of(got), (std::vector<int>{1, 2, 3}));
    for (const Delivered& d : got) EXPECT_EQ(d.code, RESULT_NO_ENGINE);
    EXPECT_EQ(got[0].service_id, SID_GET_POLLINGBOX_INFORMATION);
    EXPECT_EQ(got[1].service_id, SID_GET_AUTHENTICATION_STATUS);
    s.client.stop_service();
    EXPECT_EQ(log.count_message("SOAP-Engine not found."), 1);
    EXPECT_EQ(log.count_message("SoapThread::Run() START!"), 1);
    EXPECT_EQ(log.count_message("SoapThread::simple_soap() NG"), 3);
    EXPECT_EQ(log.count_message("SoapThread::stop() stopped"), 1);
    EXPECT_EQ(log.count_message("ThreadController::stop() All threads done"), 1);
    EXPECT_EQ(log.count_message("MfpSoapClient::stop_service() ...done"), 1);
}

TEST(Worker, StartStartsOneWorkerWhateverTheCount) {
    for (unsigned count : {0u, 5u}) {
        LogCapture log;
        MfpSoapClient c;
        c.set_server("127.0.0.1", false);
        ASSERT_TRUE(c.start_service(count));
        c.stop_service();
        EXPECT_EQ(log.count_message("SoapThread::Run() START!"), 1) << count;
        EXPECT_EQ(log.count_message("SoapThread::Run() Exit Thread!"), 1) << count;
    }
}

TEST(Worker, RequestsPushedWhileBusyRunInPushOrder) {
    Gate gate;
    std::mutex m;
    std::vector<int> executed;
    Started s([&] {
        return new TestEngine([&](RequestInfo& r) {
            if (r.get_req_id() == 1) gate.wait();
            std::lock_guard<std::mutex> l(m);
            executed.push_back(r.get_req_id());
            return corvane_test::success_for(r);
        });
    });
    for (int i = 0; i < 5; ++i) s.client.service_get_pollingbox_information();
    gate.open();
    ASSERT_TRUE(s.results.wait_for(5));
    EXPECT_EQ(ids_of(s.results.results()), (std::vector<int>{1, 2, 3, 4, 5}));
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(executed, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(Worker, CancelledWhileQueuedNeverYieldsAResult) {
    LogCapture log;
    Gate entered, gate;
    Started s([&] {
        return new TestEngine([&](RequestInfo& r) {
            if (r.get_req_id() == 1) {
                entered.open();
                gate.wait();
            }
            return corvane_test::success_for(r);
        });
    });
    s.client.service_get_pollingbox_information();
    ASSERT_TRUE(entered.wait());
    s.client.service_get_pollingbox_information();  // 2
    s.client.service_get_pollingbox_information();  // 3
    s.client.service_get_pollingbox_information();  // 4
    EXPECT_TRUE(s.client.cancel_request(3));
    EXPECT_FALSE(s.client.cancel_request(99));
    gate.open();
    s.client.service_get_pollingbox_information();  // 5: everything before it has been served
    ASSERT_TRUE(s.results.wait_for(4));
    s.client.stop_service();
    EXPECT_EQ(ids_of(s.results.results()), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(log.count_message("RequestQueue::cancel() - OK"), 1);
    EXPECT_EQ(log.count_message("ThreadController::cancel_request() NG"), 1);
}

TEST(Worker, CancelOfTheRunningRequestMarksItAndItsResultStillArrives) {
    LogCapture log;
    Gate entered, gate;
    std::atomic<bool> saw_cancel{false};
    Started s([&] {
        return new TestEngine([&](RequestInfo& r) {
            entered.open();
            gate.wait();
            saw_cancel = r.is_cancel();
            return corvane_test::success_for(r);
        });
    });
    int id = s.client.service_get_authentication_status();
    ASSERT_TRUE(entered.wait());
    EXPECT_TRUE(s.client.cancel_request(id));
    gate.open();
    ASSERT_TRUE(s.results.wait_for(1));
    EXPECT_TRUE(saw_cancel.load());
    EXPECT_EQ(s.results.results()[0].code, RESULT_SUCCESS);
    EXPECT_EQ(log.count_message("SoapThread::cancel_request() OK"), 1);
    EXPECT_EQ(log.count_message("MfpSoapClient::cancel_request() OK"), 1);
}

TEST(Worker, StopLeavesQueuedRequestsForTheNextStart) {
    Gate entered, gate;
    Started s([&] {
        return new TestEngine([&](RequestInfo& r) {
            if (r.get_req_id() == 1) {
                entered.open();
                gate.wait();
            }
            return corvane_test::success_for(r);
        });
    });
    s.client.service_get_pollingbox_information();
    ASSERT_TRUE(entered.wait());
    s.client.service_get_pollingbox_information();
    s.client.service_get_pollingbox_information();
    std::thread opener([&] { gate.open(); });
    s.client.stop_service();  // request 1 completes; 2 and 3 stay queued
    opener.join();
    ASSERT_TRUE(s.results.wait_for(1));
    EXPECT_EQ(ids_of(s.results.results()).front(), 1);
    ASSERT_TRUE(s.client.start_service(1));
    ASSERT_TRUE(s.results.wait_for(3));
    EXPECT_EQ(ids_of(s.results.results()), (std::vector<int>{1, 2, 3}));
}

TEST(Worker, StopAbortsAnEngineThatDoesNotEndAndDeliversNothingForIt) {
    LogCapture log;
    Gate entered, aborted;
    std::atomic<int> aborts{0};
    std::atomic<bool> returned{false};
    auto started = std::chrono::steady_clock::now();
    {
        Started s([&] {
            return new TestEngine(
                [&](RequestInfo& r) {
                    entered.open();
                    aborted.wait(60s);  // blocks like an exchange whose peer never answers
                    returned = true;
                    return corvane_test::success_for(r);
                },
                [&] {
                    ++aborts;
                    aborted.open();
                });
        });
        s.client.service_get_pollingbox_information();
        ASSERT_TRUE(entered.wait());
        started = std::chrono::steady_clock::now();
        s.client.stop_service();
        // stop_service has returned: the worker is gone and nothing reaches the callback.
        EXPECT_TRUE(returned.load());
        EXPECT_EQ(s.results.size(), 0u);
    }
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(aborts.load(), 1);
    EXPECT_GE(took, std::chrono::milliseconds(SoapThread::STOP_TIMEOUT_MSEC));
    EXPECT_EQ(log.count_message("SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###"), 1);
    EXPECT_EQ(log.count_message("SoapThread::stop() threads done"), 1);
    EXPECT_EQ(log.count_message("SoapThread::Run() Exit Thread!"), 1);
}

TEST(Worker, StopFromInsideTheCallbackDoesNotDeadlock) {
    MfpSoapClient client;
    client.set_server("127.0.0.1", false);
    // No engine: the worker, detached by the stop, may still be ending when the test process
    // exits, and must not leave per-thread TLS state behind for the leak checker to find.
    client.set_soap_toolkit("none");
    Gate delivered;
    std::atomic<int> calls{0};
    FunctionCallback cb([&](ResultInfo&) {
        ++calls;
        client.stop_service();
        delivered.open();
    });
    client.set_callback(cb);
    ASSERT_TRUE(client.start_service(1));
    client.service_get_pollingbox_information();
    client.service_get_pollingbox_information();
    ASSERT_TRUE(delivered.wait());
    // Stopped from its own callback, the worker takes no further request.
    EXPECT_EQ(client.service_get_pollingbox_information(), -1);
    EXPECT_EQ(calls.load(), 1);
}

TEST(Worker, ResultsReachAWindowOnItsOwnThread) {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<uintptr_t, int>> seen;  // result code, request id
    std::thread::id window_thread;
    platform::MessageWindow window([&](unsigned msg, uintptr_t code, intptr_t obj) -> intptr_t {
        if (msg != Callback::RESULT_MESSAGE) return 0;
        auto* result = reinterpret_cast<ResultInfo*>(obj);
        std::lock_guard<std::mutex> l(m);
        window_thread = std::this_thread::get_id();
        seen.emplace_back(code, result->get_req_id());
        cv.notify_all();
        return 1;
    });
    MfpSoapClient client;
    client.set_server("127.0.0.1", false);
    client.set_soap_toolkit("none");
    client.set_callback_window_handle(window.handle());
    ASSERT_TRUE(client.start_service(1));
    client.service_get_pollingbox_information();
    client.service_get_authentication_status();
    std::unique_lock<std::mutex> l(m);
    ASSERT_TRUE(cv.wait_for(l, 20s, [&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0], std::make_pair(uintptr_t(RESULT_NO_ENGINE), 1));
    EXPECT_EQ(seen[1], std::make_pair(uintptr_t(RESULT_NO_ENGINE), 2));
    EXPECT_NE(window_thread, std::this_thread::get_id());
}

TEST(WorkerLoad, EightThreadsPushingWithCancelsGetExactlyOneResultEach) {
    constexpr int kThreads = 8, kPerThread = 10000;
    std::atomic<int> executed{0};
    Started s([&] {
        return new TestEngine([&](RequestInfo& r) {
            ++executed;
            return corvane_test::success_for(r);
        });
    });
    std::mutex m;
    std::map<int, bool> issued;  // request id -> a cancel answered true
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t)
        hosts.emplace_back([&, t] {
            std::vector<std::pair<int, bool>> mine;
            for (int i = 0; i < kPerThread; ++i) {
                int id = (i + t) % 2 ? s.client.service_get_pollingbox_information()
                                     : s.client.service_get_authentication_status();
                ASSERT_GT(id, 0);
                mine.emplace_back(id, false);
                if (i % 7 == 3) mine[mine.size() - 2].second = s.client.cancel_request(mine[mine.size() - 2].first);
            }
            std::lock_guard<std::mutex> l(m);
            for (auto& p : mine) issued.insert(p);
        });
    for (auto& h : hosts) h.join();
    const int sentinel = s.client.service_get_pollingbox_information();
    // Everything queued before the sentinel has been served or dropped when it arrives.
    auto deadline = std::chrono::steady_clock::now() + 120s;
    bool seen_sentinel = false;
    while (!seen_sentinel && std::chrono::steady_clock::now() < deadline) {
        s.results.wait_for(s.results.size() + 1, 1s);
        auto got = s.results.results();
        seen_sentinel = !got.empty() && got.back().req_id == sentinel;
    }
    ASSERT_TRUE(seen_sentinel);
    s.client.stop_service();

    std::map<int, int> per_id;
    for (const Delivered& d : s.results.results()) ++per_id[d.req_id];
    EXPECT_EQ(static_cast<int>(s.results.size()), executed.load());
    EXPECT_EQ(issued.size(), static_cast<size_t>(kThreads * kPerThread));
    int cancelled = 0;
    for (const auto& [id, cancel_ok] : issued) {
        const int n = per_id.count(id) ? per_id[id] : 0;
        EXPECT_LE(n, 1) << id;
        if (cancel_ok) ++cancelled;
        else EXPECT_EQ(n, 1) << "request " << id << " was not cancelled but got no result";
        per_id.erase(id);
    }
    per_id.erase(sentinel);
    EXPECT_TRUE(per_id.empty()) << "results for ids never issued";
    EXPECT_GT(cancelled, 0);
}
