// A device whose certificate is flawed is refused on every https path of the library: the
// SOAP calls and the HTTP file fetcher. Nothing reaches the device, nothing is written, and a
// sound certificate from the same simulator is accepted, so each refusal is the flaw's.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <unistd.h>

#include <string>

#include "stdsoap2.h"
#include "support/sim_fixture.h"

using namespace corvane;

namespace {
struct Flawed {
    const char* name;
    sim::CertificateFlaw flaw;
    const char* certificate_host;
    bool trust_the_ca;  // false: the system's store, which does not know the simulator's CA
    bool accepted;
};
}  // namespace

class FlawedCertificate : public ::testing::TestWithParam<Flawed> {};

TEST_P(FlawedCertificate, IsRefusedOnEveryHttpsPath) {
    const Flawed& c = GetParam();
    sim::Simulator device;
    sim::Simulator::Options options;
    options.http_port = -1;
    options.certificate_flaw = c.flaw;
    options.certificate_host = c.certificate_host;
    std::string error;
    ASSERT_TRUE(device.start(options, &error)) << error;
    const std::string server = "localhost:" + std::to_string(device.https_port());
    const std::string ca_file = device.ca_file();
    const char* ca = c.trust_the_ca ? ca_file.c_str() : nullptr;

    // The SOAP calls.
    MfpSoapClient client;
    const std::string endpoint = "https://" + server + "/ws/qv-wsdl/setting/box_information";
    ASSERT_TRUE(client.set_server(endpoint.c_str(), true));
    client.set_ssl_ca(ca, nullptr);
    ASSERT_TRUE(client.start_service(1));
    const Outcome<ResultInfo_BoxInfo> ended =
        client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "2", ""))
            .wait(corvane_test::SimClient::kWait);
    ASSERT_GT(ended.request_id, 0) << ended.refusal;
    ASSERT_NE(ended.result(), nullptr) << ending_name(ended.ending);
    const ResultInfo_BoxInfo& o = *ended.result();
    if (c.accepted) {
        EXPECT_EQ(o.get_result_code(), RESULT_SUCCESS);
        EXPECT_EQ(device.requests().size(), 1u);
    } else {
        EXPECT_EQ(o.get_result_code(), RESULT_SOAP_ERROR);
        EXPECT_EQ(o.get_soap_status(), SOAP_SSL_ERROR);
        EXPECT_TRUE(device.requests().empty());
    }
    client.stop_service();

    // The HTTP file fetcher, for the service's WSDL.
    const std::string local = ::testing::TempDir() + "corvane_tls_" + c.name + ".wsdl";
    ::unlink(local.c_str());
    HttpClient http(false, true);
    http.set_ssl_ca(ca, nullptr);
    ASSERT_TRUE(http.connect(server.c_str()));
    Callback quiet;
    RequestInfo request(SID_START_DOWNLOADING_DATA, 1, "", false);
    ResultInfo_DownloadProgress progress(request);
    const bool fetched = http.get_file("/ws/qv-wsdl/setting/box_information?wsdl", local.c_str(),
                                       quiet, progress, request);
    EXPECT_EQ(fetched, c.accepted);
    EXPECT_EQ(::access(local.c_str(), F_OK) == 0, c.accepted);
    ::unlink(local.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, FlawedCertificate,
    ::testing::Values(Flawed{"Sound", sim::CertificateFlaw::NONE, "localhost", true, true},
                      Flawed{"Expired", sim::CertificateFlaw::EXPIRED, "localhost", true, false},
                      Flawed{"NotYetValid", sim::CertificateFlaw::NOT_YET_VALID, "localhost", true,
                             false},
                      Flawed{"SelfSigned", sim::CertificateFlaw::SELF_SIGNED, "localhost", true,
                             false},
                      Flawed{"OtherHost", sim::CertificateFlaw::NONE, "device.invalid", true, false},
                      Flawed{"UnknownCa", sim::CertificateFlaw::NONE, "localhost", false, false}),
    [](const ::testing::TestParamInfo<Flawed>& param) { return std::string(param.param.name); });
