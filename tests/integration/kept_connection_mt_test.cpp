// Kept connections: how many connections requests take, what happens when a device closes a
// kept connection, and that the worker closes one that idles.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::ended;
using corvane_test::SimClient;
using sim::Fault;

namespace {

constexpr const char* kOperation = "get_detail_box_information";

int requests_of(const sim::Simulator& s, const std::string& operation) {
    int count = 0;
    for (const auto& r : s.requests())
        if (r.operation == operation + "Request" || r.operation == operation) ++count;
    return count;
}

using Asked = std::future<Outcome<ResultInfo_BoxInfo>>;

// Queues the detail of box 1; the requests asked one after the other wait in the queue.
Asked ask(SimClient& t) {
    return t.client
        .call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "1", "1111"))
        .future();
}

// The code of the one result the asked request ended with; -1 (and a failure) without one.
int code_of(Asked& asked) {
    if (asked.wait_for(SimClient::kWait) != std::future_status::ready) {
        ADD_FAILURE() << "no end of the request in time";
        return -1;
    }
    const Outcome<ResultInfo_BoxInfo> o = asked.get();
    EXPECT_EQ(o.results.size(), 1u) << ending_name(o.ending) << " " << o.refusal;
    return o.results.size() == 1 ? o.result()->get_result_code() : -1;
}

struct ConnectionCount {
    const char* name;
    bool tls;
    bool client_keeps;
    bool device_keeps;
    unsigned long connections;
};

class Connections : public ::testing::TestWithParam<ConnectionCount> {};

TEST_P(Connections, ForAHundredRequests) {
    sim::Simulator::Options options;
    options.keep_alive = GetParam().device_keeps;
    SimClient t(GetParam().tls, options);
    t.client.set_keep_alive(GetParam().client_keeps);
    constexpr int kRequests = 100;
    std::vector<Asked> asked;
    for (int i = 0; i < kRequests; ++i) asked.push_back(ask(t));
    for (Asked& a : asked) EXPECT_EQ(code_of(a), RESULT_SUCCESS);
    EXPECT_EQ(requests_of(t.sim, kOperation), kRequests);
    EXPECT_EQ(t.sim.connections_accepted(), GetParam().connections);
}

INSTANTIATE_TEST_SUITE_P(
    KeepAlive, Connections,
    ::testing::Values(ConnectionCount{"KeptByBoth", false, true, true, 1},
                      ConnectionCount{"OffInTheClient", false, false, true, 100},
                      ConnectionCount{"DeviceAnswersClose", false, true, false, 100},
                      ConnectionCount{"KeptOverTls", true, true, true, 1},
                      ConnectionCount{"OffOverTls", true, false, true, 100}),
    [](const ::testing::TestParamInfo<ConnectionCount>& p) { return p.param.name; });

// Three requests on one client; the device's fault hits the first or the second.
struct KeptFault {
    const char* name;
    bool keep_alive;
    Fault fault;
    RESULT_CODE second_code;
    int recorded;  // requests the device saw in all
};

Fault make(void (*set)(Fault&), int after, int times) {
    Fault f;
    set(f);
    f.after = after;
    f.times = times;
    return f;
}

class KeptConnection : public ::testing::TestWithParam<KeptFault> {};

TEST_P(KeptConnection, SendsARequestAgainOnlyWhenNoAnswerByteCame) {
    SimClient t;
    t.client.set_keep_alive(GetParam().keep_alive);
    t.sim.script_fault(kOperation, GetParam().fault);
    Asked asked[] = {ask(t), ask(t), ask(t)};
    EXPECT_EQ(code_of(asked[0]), RESULT_SUCCESS);
    EXPECT_EQ(code_of(asked[1]), GetParam().second_code);
    EXPECT_EQ(code_of(asked[2]), RESULT_SUCCESS);
    EXPECT_EQ(requests_of(t.sim, kOperation), GetParam().recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KeptConnection,
    ::testing::Values(
        // Closed by the device between two requests: costs no request.
        KeptFault{"ClosedBetweenRequests", true, make([](Fault& f) { f.close_after = true; }, 0, 1),
                  RESULT_SUCCESS, 3},
        // Read and closed without an answer: once more on a new connection, and only once.
        KeptFault{"DroppedOnce", true, make([](Fault& f) { f.drop = true; }, 1, 1), RESULT_SUCCESS, 4},
        KeptFault{"DroppedTwice", true, make([](Fault& f) { f.drop = true; }, 1, 2),
                  RESULT_SOAP_ERROR, 4},
        // A new connection is never the reason to send again.
        KeptFault{"DroppedWithoutKeepAlive", false, make([](Fault& f) { f.drop = true; }, 1, 1),
                  RESULT_SOAP_ERROR, 3},
        // Once any byte of the answer came, the request is not sent again.
        KeptFault{"Truncated", true, make([](Fault& f) { f.truncate = true; }, 1, 1),
                  RESULT_SOAP_ERROR, 3},
        KeptFault{"HttpError", true, make([](Fault& f) { f.http_status = 500; }, 1, 1),
                  RESULT_SOAP_ERROR, 3}),
    [](const ::testing::TestParamInfo<KeptFault>& p) { return p.param.name; });

// Every kind of request against a device that reads the second request on a kept connection
// whole and closes without answering. A request that only reads goes out once more on a new
// connection and succeeds; one that changes the device may have been carried out already, so
// it is never sent twice and fails with a result that says why.
struct DroppedKind {
    const char* name;
    const char* operation;  // as the device records it
    std::function<corvane_test::Ended(MfpSoapClient&)> ask;
    bool reads;
};
void PrintTo(const DroppedKind& k, std::ostream* os) {
    *os << k.name;
}

class DroppedOnAKeptConnection : public ::testing::TestWithParam<DroppedKind> {};

TEST_P(DroppedOnAKeptConnection, IsSentAgainOnlyWhenItReads) {
    SimClient t;
    t.client.set_keep_alive(true);
    const DroppedKind& kind = GetParam();
    Fault drop;
    drop.drop = true;
    drop.after = 1;
    drop.times = 1;
    t.sim.script_fault(kind.operation, drop);
    // One after the other on the kept connection: the first is answered (whatever the device's
    // result); the device reads the second one whole and closes.
    const corvane_test::Ended first = kind.ask(t.client);
    const corvane_test::Ended second = kind.ask(t.client);
    ASSERT_EQ(first.results.size(), 1u);
    ASSERT_EQ(second.results.size(), 1u);
    EXPECT_STRNE(first.results[0]->get_error_msg(), "the connection closed without an answer");
    const ResultInfo& r = *second.results[0];
    if (kind.reads) {
        EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS);
        EXPECT_EQ(requests_of(t.sim, kind.operation), 3);
        EXPECT_EQ(t.sim.connections_accepted(), 2u);
    } else {
        EXPECT_EQ(r.get_result_code(), RESULT_SOAP_ERROR);
        EXPECT_STREQ(r.get_error_msg(), "the connection closed without an answer");
        EXPECT_EQ(requests_of(t.sim, kind.operation), 2);
        EXPECT_EQ(t.sim.connections_accepted(), 1u);
    }
}

const BoxHandle kBox(BOX_TYPE_USER, "1", "1111");

INSTANTIATE_TEST_SUITE_P(
    Kinds, DroppedOnAKeptConnection,
    ::testing::Values(
        DroppedKind{"Details", "get_detail_box_information",
                    [](MfpSoapClient& c) { return ended(c.call<&MfpSoapClient::service_box_get_info>(kBox)); }, true},
        DroppedKind{"Status", "get_authentication_status",
                    [](MfpSoapClient& c) {
                        return ended(c.call<&MfpSoapClient::service_get_authentication_status>());
                    }, true},
        DroppedKind{"Quota", "get_user_box_maximum_quota_size",
                    [](MfpSoapClient& c) {
                        return ended(c.call<&MfpSoapClient::service_box_maximum_quota_size>(1u));
                    }, true},
        DroppedKind{"CreateEnumeration", "create_box_enumeration",
                    [](MfpSoapClient& c) {
                        return ended(
                            c.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_USER, 10u));
                    },
                    false},
        DroppedKind{"Remove", "delete_box",
                    [](MfpSoapClient& c) {
                        return ended(c.call<&MfpSoapClient::service_box_remove>(
                            std::vector<BoxHandle>{kBox}));
                    }, false},
        DroppedKind{"RemoveDocuments", "delete_all_document",
                    [](MfpSoapClient& c) {
                        return ended(c.call<&MfpSoapClient::service_doc_remove_all>(kBox));
                    }, false},
        DroppedKind{
            "Logout", "logout_system",
            [](MfpSoapClient& c) {
                return ended(
                    c.call<&MfpSoapClient::service_logout_system>(ENCODE_TYPE_HEX, "0011"));
            },
            false},
        DroppedKind{"CancelDownload", "cancel_downloading_data",
                    [](MfpSoapClient& c) {
                        return ended(c.call<&MfpSoapClient::service_cancel_download>(1u));
                    }, false}),
    [](const ::testing::TestParamInfo<DroppedKind>& p) { return p.param.name; });

// The io time-out bounds each answer, not the connection: slow answers that each come in time
// add up past it on one kept connection, over HTTP and over TLS.
class SlowAnswers : public ::testing::TestWithParam<bool> {};

TEST_P(SlowAnswers, EachWithinTheIoTimeOutSucceedOnOneConnection) {
    SimClient t(GetParam());
    t.client.set_timeouts(5, 1);
    Fault slow;
    slow.delay = std::chrono::milliseconds(600);
    t.sim.script_fault(kOperation, slow);
    Asked asked[] = {ask(t), ask(t), ask(t)};
    for (Asked& a : asked) EXPECT_EQ(code_of(a), RESULT_SUCCESS);
    EXPECT_EQ(requests_of(t.sim, kOperation), 3);
    EXPECT_EQ(t.sim.connections_accepted(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Transports, SlowAnswers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Tls" : "Http";
                         });

TEST(KeptConnection, ClosedByTheWorkerWhenIdle) {
    SimClient t;
    Asked first = ask(t);
    ASSERT_NE(code_of(first), -1);
    EXPECT_EQ(t.sim.connections_open(), 1);
    // The device itself would wait 5 s: a close before that is the worker's, 2 s after the call.
    EXPECT_TRUE(corvane_test::eventually([&] { return t.sim.connections_open() == 0; },
                                         std::chrono::milliseconds(4500)));
    Asked second = ask(t);
    EXPECT_EQ(code_of(second), RESULT_SUCCESS);
    EXPECT_EQ(t.sim.connections_accepted(), 2u);
}

TEST(KeptConnection, ClosedWhenTheEndpointChanges) {
    SimClient t;
    sim::Simulator other;
    ASSERT_TRUE(other.start());
    Asked first = ask(t);
    ASSERT_NE(code_of(first), -1);
    EXPECT_EQ(t.sim.connections_open(), 1);
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(other.http_port()) +
                                 "/ws/qv-wsdl/setting/box_information";
    t.client.set_server(endpoint.c_str(), false);
    Asked second = ask(t);
    EXPECT_EQ(code_of(second), RESULT_SUCCESS);
    EXPECT_EQ(other.connections_open(), 1);
    EXPECT_TRUE(corvane_test::eventually([&] { return t.sim.connections_open() == 0; },
                                         std::chrono::milliseconds(1500)));
}

TEST(KeptConnection, ClosedWhenTheServiceStops) {
    SimClient t;
    Asked first = ask(t);
    ASSERT_NE(code_of(first), -1);
    EXPECT_EQ(t.sim.connections_open(), 1);
    t.client.stop_service();
    EXPECT_TRUE(corvane_test::eventually([&] { return t.sim.connections_open() == 0; },
                                         std::chrono::milliseconds(1500)));
}

}  // namespace
