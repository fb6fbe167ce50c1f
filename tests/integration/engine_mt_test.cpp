// The engine where threads meet: stopping in the middle of an exchange, two clients at once,
// and a device that resets the connection while the library writes.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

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
    t.client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "1", "1111"));
    ASSERT_TRUE(corvane_test::eventually([&] { return !t.sim.requests().empty(); }));
    t.client.stop_service();
    EXPECT_TRUE(t.results.outcomes().empty());
    EXPECT_EQ(log.count_message("SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###"), 1);
    EXPECT_EQ(log.count_message("SoapThread::Run() Exit Thread!"), 1);
    // The service starts again and serves the next request normally.
    t.sim.clear_faults();
    ASSERT_TRUE(t.client.start_service(1));
    t.client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "2", ""));
    ASSERT_TRUE(t.results.wait_for(1));
    EXPECT_EQ(t.results.last().code, RESULT_SUCCESS);
}

TEST(TwoClients, RunTheirRequestsSideBySide) {
    SimClient a, b;
    detail::context_of(a.client)->user_token = "token-a";
    for (int i = 0; i < 20; ++i) {
        a.client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "1", "1111"));
        b.client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "2", ""));
    }
    ASSERT_TRUE(a.results.wait_for(20));
    ASSERT_TRUE(b.results.wait_for(20));
    for (const auto& o : a.results.outcomes()) EXPECT_EQ(o.code, RESULT_SUCCESS);
    for (const auto& o : b.results.outcomes()) EXPECT_EQ(o.code, RESULT_SUCCESS);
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
    corvane_test::OutcomeCollector results;
    MfpSoapClient client;
    client.set_server(endpoint.c_str(), false);
    client.set_callback(results.callback());
    ASSERT_TRUE(client.start_service(1));
    // A large request is still being written when the reset arrives.
    const std::string big(8 << 20, 'p');
    for (int i = 0; i < 10; ++i)
        client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "1", big.c_str()));
    ASSERT_TRUE(results.wait_for(10));
    for (const auto& o : results.outcomes()) EXPECT_EQ(o.code, RESULT_SOAP_ERROR);
}
