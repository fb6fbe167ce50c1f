// The road of one request against the simulator: the envelope on the wire, the result, the
// failure table, the security header, TLS, the legacy toolkit path and stopping mid-call.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <regex>

#include "core/client_context.h"
#include "engine/soap_engine.h"
#include "support/forwarding_proxy.h"
#include "support/http_server.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::SimClient;
using sim::Fault;

namespace {

const BoxInfo& box_of(const ResultInfo_BoxInfo& r) {
    return static_cast<const BoxInfo&>(r.get_base_box_info());
}

// The detail of a box, waited for as a host would.
Pending<ResultInfo_BoxInfo> box_detail(MfpSoapClient& c, const char* number, const char* password) {
    return c.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, number, password));
}

// The first result of a call, as its base class, once its request ended (null when none came).
template <class R>
std::unique_ptr<ResultInfo> first_of(corvane_test::SimClient& t, Pending<R> call) {
    return corvane_test::await_result(t, std::move(call));
}

// The body of the last recorded request whose element is `operation`.
sim::RecordedRequest last_request(const sim::Simulator& s, const std::string& operation) {
    auto all = s.requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->operation == operation) return *it;
    return sim::RecordedRequest();
}

}  // namespace

TEST(RoadOfOneRequest, DetailOfOneBoxOnTheWireAndInTheResult) {
    for (bool soap11 : {false, true}) {
        LogCapture log;
        SimClient t;
        t.client.user_soap_ver11(soap11);
        const Outcome<ResultInfo_BoxInfo> ended = t.wait(box_detail(t.client, "1", "1111"));
        ASSERT_GT(ended.request_id, 0) << ended.refusal;
        ASSERT_EQ(ended.results.size(), 1u);
        const ResultInfo_BoxInfo& o = *ended.result();
        EXPECT_EQ(o.get_req_id(), ended.request_id);
        EXPECT_EQ(o.get_service_id(), SID_GET_DETAIL_BOX_INFORMATION);
        ASSERT_EQ(o.get_result_code(), RESULT_SUCCESS) << o.get_error_msg();
        const BoxInfo& box = box_of(o);
        EXPECT_EQ(box.get_type(), BOX_TYPE_USER);
        EXPECT_STREQ(box.get_no(), "1");
        EXPECT_STREQ(box.get_name(), "Sales");
        EXPECT_STREQ(box.get_owner_id(), "alice");
        EXPECT_EQ(box.get_disk_quota(), 100u);
        EXPECT_EQ(box.get_preservation_period(), 30u);
        EXPECT_EQ(box.get_amount_of_use(), 12u);

        const sim::RecordedRequest req = last_request(t.sim, "get_detail_box_informationRequest");
        ASSERT_FALSE(req.body.empty());
        // SOAP 1.2 whatever the flag says, with the operation's action.
        EXPECT_NE(req.body.find("\"http://www.w3.org/2003/05/soap-envelope\""), std::string::npos);
        EXPECT_NE(req.headers.at("content-type")
                      .find("action=\"http://www.corvane.example/ws/qv-wsdl/setting/"
                            "box_information/get_detail_box_information\""),
                  std::string::npos)
            << req.headers.at("content-type");
        EXPECT_NE(req.body.find("xmlns:qvboxinfo=\"http://www.corvane.example/ws/qv-wsdl/setting/"
                                "box_information\""),
                  std::string::npos);
        const std::regex ident(
            "<qvboxinfo:get_detail_box_informationRequest>\\s*<qvboxinfo:identification_"
            "information>"
            "\\s*<qvboxinfo:type>USER</qvboxinfo:type>\\s*<qvboxinfo:number>1</qvboxinfo:number>"
            "\\s*<qvboxinfo:password>1111</qvboxinfo:password>\\s*</"
            "qvboxinfo:identification_information>");
        EXPECT_TRUE(std::regex_search(req.body, ident)) << req.body;
        EXPECT_EQ(req.body.find("wsse:Security"), std::string::npos);

        // The receive dump: eleven pieces of the start of the reply, line breaks as blanks.
        std::vector<std::string> recv;
        for (const std::string& l : log.lines()) {
            const std::string m = corvane_test::message_of(l);
            if (m.rfind(">>> RECV <", 0) == 0) recv.push_back(m);
        }
        ASSERT_EQ(recv.size(), 11u);
        EXPECT_EQ(recv[0].rfind(">>> RECV <HTTP/1.1 200 OK  ", 0), 0u) << recv[0];
        EXPECT_EQ(recv[0].size(), std::string(">>> RECV <>").size() + 100);
        EXPECT_FALSE(log.message_contains("1111"));
    }
}

// A device of another vendor base: the request's elements and action are in its namespaces,
// and its answer is read.
TEST(RoadOfOneRequest, SpeaksTheConfiguredVendorBase) {
    sim::Simulator device;
    sim::Simulator::Options options;
    options.vendor_namespace_base = "http://other.example";
    std::string error;
    ASSERT_TRUE(device.start(options, &error)) << error;
    MfpSoapClient client;
    client.set_vendor_namespace_base("http://other.example");
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(device.http_port()) +
                                 "/ws/qv-wsdl/setting/box_information";
    client.set_server(endpoint.c_str(), false);
    client.start_service(1);
    const Outcome<ResultInfo_BoxInfo> ended = box_detail(client, "2", "").wait(SimClient::kWait);
    client.stop_service();
    ASSERT_GT(ended.request_id, 0) << ended.refusal;
    ASSERT_NE(ended.result(), nullptr) << "no result";
    const ResultInfo_BoxInfo& o = *ended.result();
    ASSERT_EQ(o.get_result_code(), RESULT_SUCCESS) << o.get_error_msg();
    EXPECT_STREQ(box_of(o).get_name(), "Design");
    const sim::RecordedRequest req = last_request(device, "get_detail_box_informationRequest");
    EXPECT_NE(req.body.find("xmlns:qvboxinfo=\"http://other.example/ws/qv-wsdl/setting/box_information\""),
              std::string::npos)
        << req.body;
    EXPECT_EQ(req.body.find("corvane.example"), std::string::npos) << req.body;
    EXPECT_NE(req.headers.at("content-type")
                  .find("action=\"http://other.example/ws/qv-wsdl/setting/box_information/"
                        "get_detail_box_information\""),
              std::string::npos);
    device.stop();
}

struct FailureCase {
    const char* name;
    Fault fault;
    int code;
    const char* error_code;
    const char* error_msg;
};

class FailureTable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTable, MapsTheDevicesAnswer) {
    const FailureCase& c = GetParam();
    LogCapture log;
    SimClient t;
    t.sim.script_fault("get_detail_box_information", c.fault);
    const auto r = corvane_test::await_result(t, box_detail(t.client, "2", ""));
    ASSERT_NE(r, nullptr) << "no result";
    const ResultInfo_BoxInfo& o = *r;
    EXPECT_EQ(o.get_result_code(), c.code);
    EXPECT_STREQ(o.get_soap_fault().get_error_code(), c.error_code);
    EXPECT_STREQ(o.get_error_msg(), c.error_msg);
    if (c.code == RESULT_SOAP_ERROR) {
        EXPECT_STREQ(o.get_fault_code(), "soapenv:Client");
        EXPECT_STREQ(o.get_fault_string(), "get_detail_box_informationRequest");
    }
    // The record still holds what was asked.
    EXPECT_STREQ(box_of(o).get_no(), "2");
    // Whatever the device sent, each log line is one line of the log's own.
    for (const std::string& l : log.lines()) EXPECT_EQ(l.rfind("[", 0), 0u) << l;
}

Fault result_fault(const char* text) {
    Fault f;
    f.device_result = text;
    return f;
}
Fault flag_fault(bool Fault::*member) {
    Fault f;
    f.*member = true;
    return f;
}
Fault status_fault(int status) {
    Fault f;
    f.http_status = status;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailureTable,
    ::testing::Values(
        FailureCase{"InvalidValue", result_fault("INVALID_VALUE_ERROR"), RESULT_SOAP_ERROR, "4",
                    "INVALID_VALUE_ERROR"},
        FailureCase{"BoxNotFound", result_fault("BOX_NOT_FOUND_ERROR"), RESULT_SOAP_ERROR, "6",
                    "BOX_NOT_FOUND_ERROR"},
        // No device error, but not the answer the operation expects either.
        FailureCase{"AnswerWithoutItsResponse", flag_fault(&Fault::no_response), RESULT_SOAP_ERROR,
                    "", "no data"},
        FailureCase{"SoapFault", flag_fault(&Fault::soap_fault), RESULT_SOAP_ERROR, "", "no data"},
        FailureCase{"Unauthorized", status_fault(401), RESULT_TIMEOUT_OR_SSL_ERROR, "", "no data"},
        FailureCase{"Redirected", status_fault(307), RESULT_REDIRECTED, "", "no data"},
        FailureCase{"ServerError", status_fault(500), RESULT_SOAP_ERROR, "", "no data"},
        FailureCase{"Dropped", flag_fault(&Fault::drop), RESULT_SOAP_ERROR, "", "no data"},
        FailureCase{"Truncated", flag_fault(&Fault::truncate), RESULT_SOAP_ERROR, "", "no data"}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

// A redirect becomes result code 9, but on the box listing, where it stays a failed exchange.
TEST(Failures, RedirectIsCodeNineButOnTheListing) {
    struct Case {
        const char* operation;
        std::function<std::unique_ptr<ResultInfo>(SimClient&)> call;
        int code;
    };
    const Case cases[] = {
        {"get_detail_box_information",
         [](SimClient& t) { return first_of(t, box_detail(t.client, "2", "")); },
         RESULT_REDIRECTED},
        {"get_user_box_maximum_quota_size",
         [](SimClient& t) {
             return first_of(t, t.client.call<&MfpSoapClient::service_box_maximum_quota_size>(1u));
         },
         RESULT_REDIRECTED},
        {"create_box_enumeration",
         [](SimClient& t) {
             return first_of(
                 t, t.client.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_USER, 10u));
         },
         RESULT_REDIRECTED},
        {"get_box_information",
         [](SimClient& t) {
             return first_of(t, t.client.call<&MfpSoapClient::service_get_box_info_enum>(1u));
         },
         RESULT_SOAP_ERROR},
        // The user listing keeps its redirect as a failed exchange, as the box listing does;
        // its enumeration's creation does not.
        {"get_user_information_list",
         [](SimClient& t) {
             return first_of(t, t.client.call<&MfpSoapClient::service_get_user_info_list>(1u));
         },
         RESULT_SOAP_ERROR},
        {"create_user_information_enumeration",
         [](SimClient& t) {
             return first_of(t, t.client.call<&MfpSoapClient::service_create_user_info_enum>(10u));
         },
         RESULT_REDIRECTED},
    };
    for (const Case& c : cases) {
        SimClient t;
        t.sim.script_fault(c.operation, status_fault(307));
        const std::unique_ptr<ResultInfo> r = c.call(t);
        ASSERT_NE(r, nullptr) << c.operation;
        EXPECT_EQ(r->get_result_code(), c.code) << c.operation;
        EXPECT_EQ(r->get_http_status(), 307) << c.operation;
    }
}

TEST(Failures, RefusedConnectionGivesCodeTwoAndTheStackText) {
    LogCapture log;
    sim::Simulator s;
    ASSERT_TRUE(s.start());
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(s.http_port()) + "/ws";
    s.stop();  // nothing listens there any more
    MfpSoapClient client;
    client.set_server(endpoint.c_str(), false);
    ASSERT_TRUE(client.start_service(1));
    const Outcome<ResultInfo_BoxInfo> ended = box_detail(client, "1", "").wait(SimClient::kWait);
    ASSERT_NE(ended.result(), nullptr) << ending_name(ended.ending) << " " << ended.refusal;
    EXPECT_EQ(ended.result()->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(log.count_message("gSOAP error code[gSOAP Error:  28 SOAP_TCP_ERROR]"), 1);
}

TEST(SecurityHeader, CarriesTheClientsTokenOnlyWhileSet) {
    LogCapture log;
    SimClient a;
    SimClient b;
    detail::context_of(a.client)->user_token = "token-of-device-a";
    std::future<Outcome<ResultInfo_BoxInfo>> first_a = box_detail(a.client, "1", "1111").future();
    std::future<Outcome<ResultInfo_BoxInfo>> first_b = box_detail(b.client, "1", "1111").future();
    ASSERT_EQ(first_a.wait_for(SimClient::kWait), std::future_status::ready);
    ASSERT_EQ(first_b.wait_for(SimClient::kWait), std::future_status::ready);
    ASSERT_EQ(first_a.get().results.size(), 1u);
    ASSERT_EQ(first_b.get().results.size(), 1u);
    detail::context_of(a.client)->user_token.clear();
    ASSERT_EQ(a.wait(box_detail(a.client, "1", "1111")).results.size(), 1u);
    const auto sent_a = a.sim.requests();
    const auto sent_b = b.sim.requests();
    ASSERT_EQ(sent_a.size(), 2u);
    ASSERT_EQ(sent_b.size(), 1u);
    const std::regex header(
        "<wsse:Security>\\s*<wsse:UsernameToken>\\s*<wsse:Username>token-of-device-a</"
        "wsse:Username>");
    EXPECT_TRUE(std::regex_search(sent_a[0].body, header)) << sent_a[0].body;
    EXPECT_EQ(sent_a[1].body.find("wsse:Security"), std::string::npos);
    EXPECT_EQ(sent_b[0].body.find("token-of-device-a"), std::string::npos);
    // Neither the token nor the box password reaches the log.
    EXPECT_FALSE(log.message_contains("token-of-device-a"));
    EXPECT_FALSE(log.message_contains("1111"));
    EXPECT_TRUE(log.contains(">>> SEND: <password>****</password>"));
}

TEST(Tls, VerifiesTheDeviceAgainstTheConfiguredCa) {
    {
        SimClient t(true);
        const auto r = corvane_test::await_result(t, box_detail(t.client, "1", "1111"));
        ASSERT_NE(r, nullptr) << "no result";
        EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS) << r->get_error_msg();
        EXPECT_TRUE(t.sim.requests().at(0).tls);
    }
    {
        LogCapture log;
        SimClient t(true);
        t.client.set_ssl_ca(nullptr, nullptr);  // the system's store does not know this CA
        const auto r = corvane_test::await_result(t, box_detail(t.client, "1", "1111"));
        ASSERT_NE(r, nullptr) << "no result";
        EXPECT_EQ(r->get_result_code(), RESULT_SOAP_ERROR);
        EXPECT_TRUE(log.contains("SOAP_SSL_ERROR")) << log.text();
        EXPECT_TRUE(t.sim.requests().empty());
    }
}

// The worker keeps one SOAP context between requests: each request still runs with the trust
// and the scheme it started with, never with what an earlier one set up.
TEST(Tls, EachRequestRunsWithTheTrustAndSchemeItStartedWith) {
    SimClient t(true);
    const std::string https = t.endpoint;
    const std::string http = "http://127.0.0.1:" + std::to_string(t.sim.http_port()) +
                             "/ws/qv-wsdl/setting/box_information";
    struct Step {
        const char* ca_file;  // null: the system's store, which does not know the simulator's CA
        bool tls;
        RESULT_CODE code;
    };
    const std::string ca = t.sim.ca_file();
    const Step steps[] = {
        {ca.c_str(), true, RESULT_SUCCESS},
        {nullptr, true, RESULT_SOAP_ERROR},
        {ca.c_str(), true, RESULT_SUCCESS},
        {ca.c_str(), false, RESULT_SUCCESS},
        {nullptr, true, RESULT_SOAP_ERROR},
    };
    std::vector<bool> reached;
    size_t done = 0;
    for (const Step& step : steps) {
        t.client.set_ssl_ca(step.ca_file, nullptr);
        t.client.set_server((step.tls ? https : http).c_str(), step.tls);
        ++done;
        const auto r = corvane_test::await_result(t, box_detail(t.client, "1", "1111"));
        ASSERT_NE(r, nullptr) << "step " << done;
        EXPECT_EQ(r->get_result_code(), step.code) << "step " << done;
        if (step.code == RESULT_SUCCESS) reached.push_back(step.tls);
    }
    std::vector<bool> recorded;
    for (const auto& r : t.sim.requests()) recorded.push_back(r.tls);
    EXPECT_EQ(recorded, reached);
}

TEST(Tls, RefusesACertificateMadeOutToAnotherHost) {
    LogCapture log;
    sim::Simulator s;
    sim::Simulator::Options options;
    options.certificate_host = "device.invalid";
    ASSERT_TRUE(s.start(options));
    MfpSoapClient client;
    const std::string endpoint =
        "https://localhost:" + std::to_string(s.https_port()) + "/ws/qv-wsdl/setting/box_information";
    client.set_server(endpoint.c_str(), true);
    client.set_ssl_ca(s.ca_file().c_str(), nullptr);  // trusted CA, wrong name
    ASSERT_TRUE(client.start_service(1));
    const Outcome<ResultInfo_BoxInfo> ended =
        box_detail(client, "1", "1111").wait(SimClient::kWait);
    ASSERT_NE(ended.result(), nullptr) << ending_name(ended.ending) << " " << ended.refusal;
    EXPECT_EQ(ended.result()->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_TRUE(log.contains("SOAP_SSL_ERROR")) << log.text();
    EXPECT_TRUE(s.requests().empty());
    client.stop_service();
}

// --- the legacy toolkit path ------------------------------------------------------------

class Toolkit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.start()); }
    ResultInfo* run(SoapWrapper& engine) {
        const std::string url = "http://127.0.0.1:" + std::to_string(s.http_port()) + "/legacy";
        RequestInfo request(SID_FINISH_DOWNLOAD, 7, url.c_str(), false);
        request.add_param("jobid", "12", VT_BSTR);
        return engine.exec(request);
    }
    sim::Simulator s;
};

TEST_F(Toolkit, WritesTheMethodWithItsActionAndReadsTheResultText) {
    for (int version : {2, 3}) {
        s.clear_requests();
        std::unique_ptr<SoapWrapper> engine(create_soap_wrapper(version == 2 ? "2" : "3"));
        std::unique_ptr<ResultInfo> ok(run(*engine));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->get_result_code(), RESULT_SUCCESS) << ok->get_error_msg();
        const auto req = s.requests().at(0);
        EXPECT_EQ(req.operation, "finishDownload");
        EXPECT_NE(req.body.find(">/finishDownload</wsa:Action>"), std::string::npos) << req.body;
        EXPECT_NE(req.body.find("<jobid>12</jobid>"), std::string::npos);
        EXPECT_EQ(req.body.find("encodingStyle") != std::string::npos, version == 3);

        s.script_fault("finishDownload", result_fault("BOX_NOT_FOUND_ERROR"));
        std::unique_ptr<ResultInfo> failed(run(*engine));
        EXPECT_EQ(failed->get_result_code(), RESULT_SOAP_ERROR);
        EXPECT_EQ(failed->get_error_code(), 6);
        EXPECT_STREQ(failed->get_error_msg(), "BOX_NOT_FOUND_ERROR");
        EXPECT_STREQ(failed->get_fault_string(), "finishDownload");
        s.clear_faults();
    }
}

TEST_F(Toolkit, SoapFaultIsReadIntoTheFaultRecord) {
    Fault f = result_fault("INVALID_PASSWORD_ERROR");
    f.soap_fault = true;
    s.script_fault("finishDownload", f);
    std::unique_ptr<SoapWrapper> engine(create_soap_wrapper("3"));
    std::unique_ptr<ResultInfo> r(run(*engine));
    EXPECT_EQ(r->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(r->get_error_code(), 5);
    EXPECT_STREQ(r->get_error_msg(), "INVALID_PASSWORD_ERROR");
    EXPECT_STREQ(r->get_fault_code(), "soap:Server");
}

TEST_F(Toolkit, BusyDeviceAndOtherStatusesMapToTheirCodes) {
    std::unique_ptr<SoapWrapper> engine(create_soap_wrapper("3"));
    s.script_fault("finishDownload", status_fault(503));
    std::unique_ptr<ResultInfo> busy(run(*engine));
    EXPECT_EQ(busy->get_result_code(), RESULT_MFP_BUSY);
    EXPECT_STREQ(busy->get_error_msg(), "MFP is busy");
    EXPECT_EQ(busy->get_error_code(), 14);
    s.script_fault("finishDownload", flag_fault(&Fault::drop));
    std::unique_ptr<ResultInfo> dropped(run(*engine));
    EXPECT_EQ(dropped->get_result_code(), RESULT_EXCEPTION);
    EXPECT_STREQ(dropped->get_fault_code(), "soapenv:Client");
}

namespace {
// The desktop's settings as a test gives them: a proxy at `proxy`, no bypass, no interfaces in
// the device's segment, and a proxy that wants alice's credentials.
class ProxyAtLoopback : public ProxyPlatform {
public:
    explicit ProxyAtLoopback(std::string proxy) : proxy_(std::move(proxy)) {}
    bool query_system_proxy(std::string& proxy, int& error) override {
        proxy = proxy_;
        error = 0;
        return true;
    }
    bool read_proxy_bypass(std::string&) override { return false; }
    IF_LIST_RESULT list_local_interfaces(std::vector<InterfaceAddress>& out, int&) override {
        out.clear();
        return IF_LIST_OK;
    }
    bool proxy_probe(const char*, const char* user, const char* pass, int& status,
                     std::string&) override {
        status = user && pass && std::string(user) == "alice" && std::string(pass) == "pr0xy-Pw" ? 200 : 407;
        return true;
    }

private:
    std::string proxy_;
};
}  // namespace

TEST(ToolkitProxy, GoesThroughTheProxyWithItsCredentialsAsTheVariantWritesThem) {
    corvane_test::ProxyEnvGuard env;
    LogCapture log;
    for (int version : {2, 3}) {
        corvane_test::HttpServer::Options o;
        o.proxy = true;
        o.proxy_user = "alice";
        o.proxy_pass = "pr0xy-Pw";
        o.max_connections = 4;
        corvane_test::HttpServer proxy(o);
        MfpSoapClient client;
        client.set_proxy_platform(std::make_shared<ProxyAtLoopback>("127.0.0.1:" + std::to_string(proxy.port())));
        client.set_proxy_option(true);
        ASSERT_TRUE(client.set_server("127.0.0.1", false));
        ASSERT_TRUE(client.get_proxy_info().is_use_proxy());
        ASSERT_TRUE(client.auth_proxy("alice", "pr0xy-Pw"));
        std::unique_ptr<SoapWrapper> engine(create_soap_wrapper(version == 2 ? "2" : "3"));
        engine->set_mfp_soap_client(&client);
        RequestInfo request(SID_FINISH_DOWNLOAD, 1, "http://127.0.0.1:9/legacy", false);
        std::unique_ptr<ResultInfo> r(engine->exec(request));
        ASSERT_NE(r, nullptr);
        const auto seen = proxy.requests();
        ASSERT_FALSE(seen.empty()) << version;
        // The device's URL goes to the proxy, with the proxy's credentials.
        EXPECT_EQ(seen.back().target, "http://127.0.0.1:9/legacy");
        EXPECT_EQ(seen.back().header("proxy-authorization"),
                  "Basic " + corvane_test::HttpServer::base64("alice:pr0xy-Pw"));
    }
    EXPECT_FALSE(log.contains("pr0xy-Pw"));
}

TEST(EngineFactory, ThreeOutcomes) {
    LogCapture log;
    std::unique_ptr<SoapWrapper> two(create_soap_wrapper("2"));
    std::unique_ptr<SoapWrapper> three(create_soap_wrapper("3"));
    EXPECT_NE(dynamic_cast<SoapWrapper_MsSoap2*>(two.get()), nullptr);
    EXPECT_EQ(dynamic_cast<SoapWrapper_MsSoap3*>(two.get()), nullptr);
    EXPECT_NE(dynamic_cast<SoapWrapper_MsSoap3*>(three.get()), nullptr);
    EXPECT_EQ(create_soap_wrapper("none"), nullptr);
    EXPECT_EQ(log.count_message("Use MS-SOAP Toolkit2"), 1);
    EXPECT_EQ(log.count_message("Use MS-SOAP Toolkit3.0"), 1);
    EXPECT_EQ(log.count_message("SOAP-Engine not found."), 1);

    // The environment decides when the host does not.
    ::setenv("CORVANE_SOAP_TOOLKIT", "none", 1);
    SimClient t;
    t.client.stop_service();
    ASSERT_TRUE(t.client.start_service(1));
    const auto r = corvane_test::await_result(t, box_detail(t.client, "1", "1111"));
    ::unsetenv("CORVANE_SOAP_TOOLKIT");
    ASSERT_NE(r, nullptr) << "no result";
    EXPECT_EQ(r->get_result_code(), RESULT_NO_ENGINE);
    EXPECT_TRUE(t.sim.requests().empty());
}

// The known path through the proxy: with the option on and a decision of "Proxy" a box call
// goes to the proxy with its credentials (over https on the CONNECT alone, never inside the
// tunnel, where the device would read them); with the option off it goes directly.
struct KnownProxyCase {
    const char* name;
    bool tls;
    bool option;
};

class KnownPathProxy : public ::testing::TestWithParam<KnownProxyCase> {};

TEST_P(KnownPathProxy, GoesThroughTheProxyWhileTheOptionIsOn) {
    corvane_test::ProxyEnvGuard env;
    LogCapture log;
    const KnownProxyCase& c = GetParam();
    corvane_test::ForwardingProxy proxy;  // outlives the client, whose connection it relays
    SimClient t(c.tls);
    t.client.set_proxy_platform(std::make_shared<ProxyAtLoopback>(proxy.address()));
    t.client.set_proxy_option(c.option);
    ASSERT_TRUE(t.client.set_server(t.endpoint.c_str(), c.tls));
    if (c.option) {
        ASSERT_TRUE(t.client.auth_proxy("alice", "pr0xy-Pw"));
    }
    // Both queued before either is waited for, as a host would issue them.
    std::future<Outcome<ResultInfo_BoxInfo>> calls[] = {box_detail(t.client, "1", "1111").future(),
                                                        box_detail(t.client, "1", "1111").future()};
    for (auto& call : calls) {
        ASSERT_EQ(call.wait_for(SimClient::kWait), std::future_status::ready);
        const Outcome<ResultInfo_BoxInfo> o = call.get();
        ASSERT_EQ(o.results.size(), 1u) << ending_name(o.ending);
        EXPECT_EQ(o.result()->get_result_code(), RESULT_SUCCESS) << o.result()->get_error_msg();
    }

    const auto reached = t.sim.requests();
    ASSERT_EQ(reached.size(), 2u);
    for (const auto& r : reached) {
        EXPECT_EQ(r.tls, c.tls);
        EXPECT_EQ(r.headers.count("proxy-authorization"), 0u);
    }
    const auto seen = proxy.seen();
    if (!c.option) {
        EXPECT_TRUE(seen.empty());
        return;
    }
    // Both calls on one kept connection through the proxy; a tunnel shows only its CONNECT.
    ASSERT_EQ(seen.size(), c.tls ? 1u : 2u);
    const size_t host = t.endpoint.find("://") + 3;
    const std::string authority = t.endpoint.substr(host, t.endpoint.find('/', host) - host);
    for (const auto& one : seen) {
        EXPECT_EQ(one.connection, 1);
        EXPECT_EQ(one.method, c.tls ? "CONNECT" : "POST");
        EXPECT_EQ(one.target, c.tls ? authority : t.endpoint);
        EXPECT_EQ(one.proxy_authorization,
                  "Basic " + corvane_test::HttpServer::base64("alice:pr0xy-Pw"));
    }
    EXPECT_FALSE(log.contains("pr0xy-Pw"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KnownPathProxy,
    ::testing::Values(KnownProxyCase{"Http", false, true}, KnownProxyCase{"Https", true, true},
                      KnownProxyCase{"HttpOptionOff", false, false},
                      KnownProxyCase{"HttpsOptionOff", true, false}),
    [](const ::testing::TestParamInfo<KnownProxyCase>& p) { return p.param.name; });
