// The engine where threads meet: stopping in the middle of an exchange, two clients at once,
// and a device that resets the connection while the library writes.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/client_context.h"
#include "support/loopback_peer.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::SimClient;

TEST(Stopping, AbortsADelayedAnswerAndDeliversNothing) {
    LogCapture log;
    SimClient t;
    sim::Fault slow;
    slow.delay = std::chrono::seconds(60);
    t.sim.script_fault("get_detail_box_information", slow);
    std::future<Outcome<ResultInfo_BoxInfo>> aborted =
        t.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "1", "1111"))
            .future();
    ASSERT_TRUE(corvane_test::eventually([&] { return !t.sim.requests().empty(); }));
    t.client.stop_service();
    ASSERT_EQ(aborted.wait_for(SimClient::kWait), std::future_status::ready);
    const Outcome<ResultInfo_BoxInfo> stopped = aborted.get();
    EXPECT_EQ(stopped.ending, Ending::STOPPED) << ending_name(stopped.ending);
    EXPECT_TRUE(stopped.results.empty());
    EXPECT_EQ(log.count_message("SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###"), 1);
    EXPECT_EQ(log.count_message("SoapThread::Run() Exit Thread!"), 1);
    // The service starts again and serves the next request normally.
    t.sim.clear_faults();
    ASSERT_TRUE(t.client.start_service(1));
    const auto next = corvane_test::await_result(
        t, t.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "2", "")));
    ASSERT_NE(next, nullptr) << "no result";
    EXPECT_EQ(next->get_result_code(), RESULT_SUCCESS);
}

TEST(TwoClients, RunTheirRequestsSideBySide) {
    SimClient a, b;
    detail::context_of(a.client)->user_token = "token-a";
    std::vector<std::future<Outcome<ResultInfo_BoxInfo>>> asked;
    for (int i = 0; i < 20; ++i) {
        asked.push_back(
            a.client
                .call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "1", "1111"))
                .future());
        asked.push_back(
            b.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "2", ""))
                .future());
    }
    for (auto& f : asked) {
        ASSERT_EQ(f.wait_for(SimClient::kWait), std::future_status::ready);
        const Outcome<ResultInfo_BoxInfo> o = f.get();
        ASSERT_EQ(o.results.size(), 1u) << ending_name(o.ending);
        EXPECT_EQ(o.result()->get_result_code(), RESULT_SUCCESS);
    }
    for (const auto& r : b.sim.requests()) EXPECT_EQ(r.body.find("token-a"), std::string::npos);
    for (const auto& r : a.sim.requests()) EXPECT_NE(r.body.find("token-a"), std::string::npos);
}

namespace {
// Accepts connections on 127.0.0.1 and closes each at once, before the client has written;
// the client's writes then meet a closed peer. Ends after `limit` connections or when stopped.
class ClosingServer {
public:
    explicit ClosingServer(int limit)
        : peer_(limit, std::chrono::seconds(30),
                [](int c, corvane_test::LoopbackPeer::Clock::time_point) { ::shutdown(c, SHUT_RDWR); }) {}
    int port() const { return peer_.port(); }

private:
    corvane_test::LoopbackPeer peer_;
};
}  // namespace

TEST(BrokenPipe, AResetWhileWritingFailsTheRequestAndSparesTheHost) {
    ClosingServer server(10);
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(server.port()) + "/ws";
    MfpSoapClient client;
    client.set_server(endpoint.c_str(), false);
    ASSERT_TRUE(client.start_service(1));
    // A large request is still being written when the reset arrives.
    const std::string big(8 << 20, 'p');
    std::vector<std::future<Outcome<ResultInfo_BoxInfo>>> asked;
    for (int i = 0; i < 10; ++i)
        asked.push_back(client
                            .call<&MfpSoapClient::service_box_get_info>(
                                BoxHandle(BOX_TYPE_USER, "1", big.c_str()))
                            .future());
    for (auto& f : asked) {
        ASSERT_EQ(f.wait_for(SimClient::kWait), std::future_status::ready);
        const Outcome<ResultInfo_BoxInfo> o = f.get();
        ASSERT_EQ(o.results.size(), 1u) << ending_name(o.ending);
        EXPECT_EQ(o.result()->get_result_code(), RESULT_SOAP_ERROR);
    }
}
