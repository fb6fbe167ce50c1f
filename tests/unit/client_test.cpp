// The facade's configuration and lifecycle, without a worker running requests.
#include <gtest/gtest.h>

#include <corvane/client.h>

#include "support/log_capture.h"

using namespace corvane;
using corvane_test::LogCapture;

TEST(ClientDefaults, FreshFacade) {
    MfpSoapClient c;
    EXPECT_EQ(c.get_download_check_interval_msec(), 3000u);
    EXPECT_FALSE(c.is_soap_ver11());
    EXPECT_STREQ(c.get_soap_namespace(), "");
    EXPECT_STREQ(c.get_download_dir(), "");
    EXPECT_STREQ(c.get_account().get_user(), "");
    EXPECT_FALSE(c.get_account().get_certification_mode());
    EXPECT_FALSE(c.get_server().is_valid());
    EXPECT_STREQ(c.get_vendor_namespace_base(), "http://www.corvane.example");
    EXPECT_EQ(c.get_callback().get_windows_handle(), nullptr);
}

TEST(ClientConfig, SettersStoreAndLog) {
    LogCapture log;
    MfpSoapClient c;
    c.set_soap_namespace("urn:ns");
    c.set_download_dir("/tmp/dl");
    c.set_download_check_interval_msec(250);
    c.user_soap_ver11(true);
    c.set_vendor_namespace_base("http://device.test");
    EXPECT_STREQ(c.get_soap_namespace(), "urn:ns");
    EXPECT_STREQ(c.get_download_dir(), "/tmp/dl");
    EXPECT_EQ(c.get_download_check_interval_msec(), 250u);
    EXPECT_TRUE(c.is_soap_ver11());
    EXPECT_STREQ(c.get_vendor_namespace_base(), "http://device.test");
    EXPECT_EQ(log.count_message("MfpSoapClient::set_soap_namespace(urn:ns)"), 1);
    EXPECT_EQ(log.count_message("MfpSoapClient::set_download_dir(/tmp/dl)"), 1);
}

TEST(ClientConfig, SetServerKeepsTlsModeOnFailure) {
    LogCapture log;
    MfpSoapClient c;
    ASSERT_TRUE(c.set_server("10.0.0.5 ", true));
    EXPECT_EQ(log.count_message("MfpSoapClient::set_server(host[10.0.0.5 ], ssl[true])"), 1);
    EXPECT_TRUE(c.get_server().get_ssl_mode());
    EXPECT_STREQ(c.get_server().get_server(), "10.0.0.5");
    EXPECT_FALSE(c.set_server(nullptr, false));
    EXPECT_EQ(log.count_message("MfpSoapClient::set_server(host[(null)], ssl[false])"), 1);
    EXPECT_TRUE(c.get_server().get_ssl_mode());
    EXPECT_FALSE(c.get_server().is_valid());
    EXPECT_STREQ(c.get_server().get_ip(), "10.0.0.5");
}

// A host that asked for TLS never gets plain HTTP: an endpoint that names it is refused and the
// server stays as it was.
TEST(ClientConfig, TlsIsNeverDroppedForAPlainEndpoint) {
    struct Case {
        const char* endpoint;
        bool tls;
        bool accepted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9090/ws/qv-wsdl/setting/box_information", true, false},
        {"http:127.0.0.1", true, false},
        {"https://127.0.0.1:9091/ws/qv-wsdl/setting/box_information", true, true},
        {"http://127.0.0.1:9090/ws/qv-wsdl/setting/box_information", false, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        MfpSoapClient client;
        ASSERT_TRUE(client.set_server("127.0.0.2", false));
        EXPECT_EQ(client.set_server(c.endpoint, c.tls), c.accepted) << c.endpoint;
        EXPECT_EQ(log.count_message("MfpSoapClient::set_server() TLS asked for a plain HTTP endpoint"),
                  c.accepted ? 0 : 1)
            << c.endpoint;
        EXPECT_STREQ(client.get_server().get_server(), c.accepted ? c.endpoint : "127.0.0.2");
    }
}

TEST(ClientConfig, AccountPasswordIsNeverLogged) {
    LogCapture log;
    MfpSoapClient c;
    ASSERT_TRUE(c.set_account(true, "alice", "s3cr3t-pw"));
    EXPECT_STREQ(c.get_account().get_user(), "alice");
    EXPECT_STREQ(c.get_account().get_pass(), "s3cr3t-pw");
    EXPECT_EQ(log.count_message("MfpSoapClient::set_account(cert[true], user[alice] pass[****])"), 1);
    EXPECT_FALSE(c.set_account(false, "bob", nullptr));
    EXPECT_FALSE(c.set_account(false, nullptr, "other-pw"));
    EXPECT_EQ(log.count_message("Account invalid : [(null)] - Is Null."), 2);
    // Refused accounts change nothing.
    EXPECT_STREQ(c.get_account().get_user(), "alice");
    EXPECT_EQ(log.text().find("s3cr3t-pw"), std::string::npos);
    EXPECT_EQ(log.text().find("other-pw"), std::string::npos);
}

TEST(ClientLifecycle, StartNeedsAServer) {
    LogCapture log;
    MfpSoapClient c;
    EXPECT_FALSE(c.start_service(1));
    EXPECT_EQ(log.count_message("### SOAP-START: MfpSoapClient::start_service()"), 1);
    EXPECT_EQ(log.count_message("Can't StartService: hostname is empty."), 1);
}

TEST(ClientLifecycle, ServiceCallsAreRefusedWhileStopped) {
    LogCapture log;
    MfpSoapClient c;
    ASSERT_TRUE(c.set_server("127.0.0.1", false));
    EXPECT_EQ(c.service_get_pollingbox_information(), -1);
    EXPECT_EQ(c.service_get_authentication_status(), -1);
    EXPECT_EQ(log.count_message("### SOAP-API: MfpSoapClient::service_get_pollingbox_information()"),
              1);
    EXPECT_EQ(log.count_message("Service not started."), 2);
}

TEST(ClientLifecycle, StopOnAStoppedFacadeWritesNothing) {
    MfpSoapClient c;
    LogCapture log;
    c.stop_service();
    EXPECT_EQ(log.text(), "");
}

TEST(ClientLifecycle, CancelOfAnUnknownIdIsNG) {
    LogCapture log;
    MfpSoapClient c;
    EXPECT_FALSE(c.cancel_request(77));
    EXPECT_EQ(log.count_message("### SOAP-API: MfpSoapClient::cancel_request(id[77])"), 1);
    EXPECT_EQ(log.count_message("MfpSoapClient::cancel_request() NG"), 1);
}

TEST(CallbackTest, WindowHandleIsLoggedAndResultsWithoutWindowAreOnlyLogged) {
    LogCapture log;
    Callback cb;
    RequestInfo r(SID_ADD_BOX, 9, "10.0.0.5", false);
    ResultInfo res(r, RESULT_NO_ENGINE);
    cb(res);
    EXPECT_EQ(log.count_message("*** Callback() - ResultInfo(ServiceID[3] RequestID[9] ResultCode[8])"),
              1);
    int token = 0;
    cb.set_windows_handle(&token);
    EXPECT_TRUE(log.contains("Callback::set_windows_handle(HWND[0x"));
    EXPECT_EQ(cb.get_windows_handle(), &token);
}
