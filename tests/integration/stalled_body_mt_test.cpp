// A device that sends the headers of its answer and part of the body, then holds the
// connection open without another byte, or trickles one byte a second. A stop from the host's
// thread still returns within the worker's stop time-out (plus a margin for a slow machine),
// the exchange is aborted and delivers nothing, and the device sees the connection closed.
// Without a stop, the io time-out ends the call in one failed result.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "support/log_capture.h"
#include "support/loopback_peer.h"
#include "support/sim_fixture.h"

using namespace corvane;

namespace {

enum class Pace { STALLED, TRICKLE };
enum class Framing { LENGTH, CHUNKED };

// Serves at most `max_connections` within 40 s. Each reads a request, sends the
// answer's headers and the start of its body, then sends nothing more (STALLED) or one byte a
// second (TRICKLE, at most 40) until the client closes the connection.
class StallingPeer {
public:
    StallingPeer(Pace pace, Framing framing, int max_connections)
        : pace_(pace), framing_(framing),
          peer_(max_connections, std::chrono::seconds(40),
                [this](int c, corvane_test::LoopbackPeer::Clock::time_point deadline) {
                    serve(c, deadline);
                }) {}
    ~StallingPeer() { stop_ = true; }
    std::string endpoint() const { return peer_.endpoint(); }
    /// Connections whose partial answer went out.
    int stalled() const { return stalled_; }
    /// Connections the client closed while the peer held them.
    int closed_by_client() const { return closed_by_client_; }

private:
    // Whether the client still holds the connection.
    static bool client_there(int c) {
        pollfd p{c, POLLIN, 0};
        char probe;
        return ::poll(&p, 1, 0) <= 0 || ::recv(c, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }
    static bool send_all(int c, const std::string& data) {
        return ::send(c, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }

    void serve(int c, std::chrono::steady_clock::time_point deadline) {
        std::string request;
        char buf[4096];
        while (!stop_ && std::chrono::steady_clock::now() < deadline &&
               request.find("Envelope>") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        const std::string start =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"><SOAP-ENV:Body>";
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n";
        std::string body_start;
        if (framing_ == Framing::LENGTH) {
            head += "Content-Length: 4000\r\n\r\n";
            body_start = start;
        } else {
            head += "Transfer-Encoding: chunked\r\n\r\n";
            char size[16];
            std::snprintf(size, sizeof size, "%x\r\n", 4000u);
            body_start = size + start;  // a chunk of 4000 bytes, of which only the start comes
        }
        if (!send_all(c, head + body_start)) return;
        ++stalled_;
        int trickled = 0;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pace_ == Pace::TRICKLE ? 1000 : 100));
            if (!client_there(c) ||
                (pace_ == Pace::TRICKLE && trickled < 40 && !send_all(c, " "))) {
                ++closed_by_client_;
                return;
            }
            if (pace_ == Pace::TRICKLE) ++trickled;
        }
    }

    Pace pace_;
    Framing framing_;
    std::atomic<bool> stop_{false};
    std::atomic<int> stalled_{0};
    std::atomic<int> closed_by_client_{0};
    corvane_test::LoopbackPeer peer_;  // last: its thread ends before the state it serves with
};

struct Case {
    const char* name;
    Pace pace;
    Framing framing;
};

const Case kCases[] = {
    {"StalledWithLength", Pace::STALLED, Framing::LENGTH},
    {"StalledChunked", Pace::STALLED, Framing::CHUNKED},
    {"TrickleWithLength", Pace::TRICKLE, Framing::LENGTH},
    {"TrickleChunked", Pace::TRICKLE, Framing::CHUNKED},
};

// Counts results, and those that arrive once stop_service has returned.
struct Counted {
    explicit Counted(const std::string& endpoint, unsigned io_sec) {
        client.set_server(endpoint.c_str(), false);
        client.set_callback(callback);
        client.set_timeouts(5, io_sec);
        client.start_service(1);
    }
    std::mutex mutex;
    bool stop_returned = false;
    int results = 0;
    int late = 0;
    int last_code = -1;
    FunctionCallback callback{[this](ResultInfo& r) {
        std::lock_guard<std::mutex> lock(mutex);
        ++results;
        if (stop_returned) ++late;
        last_code = r.get_result_code();
    }};
    MfpSoapClient client;
};

}  // namespace

class StalledBody : public ::testing::TestWithParam<Case> {};

TEST_P(StalledBody, StopReturnsAbortsAndDeliversNothing) {
    StallingPeer peer(GetParam().pace, GetParam().framing, 2);
    // An io time-out far beyond the test, so that only the stop can end the call.
    Counted c(peer.endpoint(), 600);
    ASSERT_GT(c.client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "2", "")), 0);
    ASSERT_TRUE(corvane_test::eventually([&] { return peer.stalled() == 1; }));
    // The worker is inside the answer now; let it wait there a little.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto stopped = std::async(std::launch::async, [&c] {
        c.client.stop_service();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.stop_returned = true;
    });
    // A hang bound, not a measure: the stop time-out and a wide margin.
    const auto bound = std::chrono::milliseconds(SoapThread::STOP_TIMEOUT_MSEC) + std::chrono::seconds(5);
    ASSERT_EQ(stopped.wait_for(bound), std::future_status::ready) << "stop_service did not return";
    stopped.get();

    // The aborted exchange closed its connection, and nothing came or comes for it.
    EXPECT_TRUE(corvane_test::eventually([&] { return peer.closed_by_client() == 1; },
                                         std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::lock_guard<std::mutex> lock(c.mutex);
    EXPECT_EQ(c.results, 0);
    EXPECT_EQ(c.late, 0);
}

// A stop after the host cancelled the request in flight aborts its exchange at once: the
// worker does not sit out the stop's time-out for an answer no one will read, so the log
// has no line of a worker that had to be given up on.
TEST_P(StalledBody, StopAfterACancelAbortsWithoutWaitingOutTheStop) {
    corvane_test::LogCapture log;
    StallingPeer peer(GetParam().pace, GetParam().framing, 2);
    Counted c(peer.endpoint(), 600);
    const int id = c.client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "2", ""));
    ASSERT_GT(id, 0);
    ASSERT_TRUE(corvane_test::eventually([&] { return peer.stalled() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(c.client.cancel_request(id));
    auto stopped = std::async(std::launch::async, [&c] { c.client.stop_service(); });
    // A hang bound, not a measure.
    const auto bound = std::chrono::milliseconds(SoapThread::STOP_TIMEOUT_MSEC) + std::chrono::seconds(5);
    ASSERT_EQ(stopped.wait_for(bound), std::future_status::ready) << "stop_service did not return";
    stopped.get();
    EXPECT_TRUE(log.contains("aborted the cancelled request")) << log.text();
    EXPECT_FALSE(log.contains("KILL SOAP-THREAD")) << "the stop waited out its time-out";
    EXPECT_TRUE(corvane_test::eventually([&] { return peer.closed_by_client() == 1; },
                                         std::chrono::seconds(5)));
}

TEST_P(StalledBody, IoTimeoutEndsTheCallInOneFailedResult) {
    StallingPeer peer(GetParam().pace, GetParam().framing, 2);
    Counted c(peer.endpoint(), 2);
    ASSERT_GT(c.client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "2", "")), 0);
    // A hang bound: the 2 s time-out and a wide margin (a trickle would last 40 s).
    ASSERT_TRUE(corvane_test::eventually(
        [&] {
            std::lock_guard<std::mutex> lock(c.mutex);
            return c.results > 0;
        },
        std::chrono::seconds(20)))
        << "the io time-out did not end the call";
    EXPECT_TRUE(corvane_test::eventually([&] { return peer.closed_by_client() == 1; },
                                         std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        EXPECT_EQ(c.results, 1);
        EXPECT_EQ(c.last_code, RESULT_SOAP_ERROR);
    }
    // The worker is free again: a stop returns at once and nothing more arrives.
    c.client.stop_service();
    std::lock_guard<std::mutex> lock(c.mutex);
    EXPECT_EQ(c.results, 1);
}

INSTANTIATE_TEST_SUITE_P(Devices, StalledBody, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             return std::string(p.param.name);
                         });
