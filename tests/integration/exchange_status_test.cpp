// How an exchange ended on the wire: every kind of failure the simulator can stage reaches the
// host with its own pair of SOAP stack status and HTTP status, and a copy of the result keeps it.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <memory>
#include <ostream>
#include <string>

#include "stdsoap2.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::SimClient;
using sim::Fault;

namespace {

struct StatusCase {
    const char* name;
    Fault fault;         // scripted for get_detail_box_information
    bool closed_port;    // the simulator is stopped first: nothing listens on its port
    RESULT_CODE code;
    int soap_status;
    int http_status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

Fault none() { return Fault(); }
Fault device_result(const char* text) {
    Fault f;
    f.device_result = text;
    return f;
}
Fault soap_fault(const char* text) {
    Fault f = device_result(text);
    f.soap_fault = true;
    return f;
}
Fault http(int status) {
    Fault f;
    f.http_status = status;
    return f;
}
Fault flag(bool Fault::*member, Fault f = Fault()) {
    f.*member = true;
    return f;
}

class ExchangeStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExchangeStatus, ResultCarriesItsOwnPair) {
    const StatusCase& c = GetParam();
    SimClient t;
    t.sim.script_fault("get_detail_box_information", c.fault);
    if (c.closed_port) t.sim.stop();
    const Outcome<ResultInfo_BoxInfo> ended = t.wait(
        t.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "2", "")));
    ASSERT_GT(ended.request_id, 0) << ended.refusal;
    ASSERT_EQ(ended.ending, Ending::COMPLETED) << ending_name(ended.ending);
    const ResultInfo_BoxInfo* o = ended.result();
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), c.code) << o->get_error_msg();
    EXPECT_EQ(o->get_soap_status(), c.soap_status)
        << SoapConst::get_gsoap_ret_code_str(o->get_soap_status());
    EXPECT_EQ(o->get_http_status(), c.http_status);
    const ResultInfo_BoxInfo copy(*o);
    EXPECT_EQ(copy.get_soap_status(), c.soap_status);
    EXPECT_EQ(copy.get_http_status(), c.http_status);
}

// The device's refusal of a short answer cut in half ends inside the envelope's start tag; the
// detail of box 2 cut in half ends inside the body.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExchangeStatus,
    ::testing::Values(
        StatusCase{"Success", none(), false, RESULT_SUCCESS, SOAP_OK, 200},
        StatusCase{"DeviceRefusal", device_result("INVALID_PASSWORD_ERROR"), false,
                   RESULT_SOAP_ERROR, SOAP_OK, 200},
        StatusCase{"SoapFault", soap_fault("ACCESS_ERROR"), false, RESULT_SOAP_ERROR,
                   SOAP_SVR_FAULT, 500},
        StatusCase{"Unauthorized", http(401), false, RESULT_TIMEOUT_OR_SSL_ERROR, 401, 401},
        StatusCase{"Redirected", http(307), false, RESULT_REDIRECTED, 307, 307},
        StatusCase{"ServerError", http(500), false, RESULT_SOAP_ERROR, 500, 500},
        StatusCase{"Busy", http(503), false, RESULT_SOAP_ERROR, 503, 503},
        StatusCase{"AnswerWithoutItsResponse", flag(&Fault::no_response), false,
                   RESULT_SOAP_ERROR, SOAP_NO_DATA, 200},
        StatusCase{"Dropped", flag(&Fault::drop), false, RESULT_SOAP_ERROR, SOAP_EOF, 0},
        StatusCase{"TruncatedInTheBody", flag(&Fault::truncate), false, RESULT_SOAP_ERROR,
                   SOAP_EOF, 200},
        StatusCase{"TruncatedInTheEnvelope",
                   flag(&Fault::truncate, device_result("INVALID_PASSWORD_ERROR")), false,
                   RESULT_SOAP_ERROR, SOAP_EOF, 200},
        StatusCase{"ConnectionRefused", none(), true, RESULT_SOAP_ERROR, SOAP_TCP_ERROR, 0}),
    [](const ::testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

}  // namespace
