// The wire rule on the device's answers, against the simulator: an enumeration text of the
// table reads as its code, a decimal number as the code it names (also one this service's
// schema does not list), and any other text makes the answer unreadable.
#include <gtest/gtest.h>

#include <corvane/corvane.h>
#include <stdsoap2.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::SimClient;

namespace {

// The detail of sample box 2, or null when no result came.
std::unique_ptr<ResultInfo_BoxInfo> detail_of_box_2(SimClient& t) {
    return corvane_test::await_result(
        t, t.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "2", "")));
}

struct ResultCase {
    const char* name;
    const char* sent;  // the result text the device answers with
    int code;
    const char* error_code;
    const char* error_msg;
    int soap_status;
    bool unreadable;  // an ERR line names the text
};
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultElement : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultElement, ReadsByTheWireRule) {
    const ResultCase& c = GetParam();
    LogCapture log;
    SimClient t;
    sim::Fault fault;
    fault.device_result = c.sent;
    t.sim.script_fault("get_detail_box_information", fault);

    const auto o = detail_of_box_2(t);
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), c.code);
    EXPECT_STREQ(o->get_soap_fault().get_error_code(), c.error_code);
    EXPECT_STREQ(o->get_error_msg(), c.error_msg);
    EXPECT_EQ(o->get_soap_status(), c.soap_status);
    const std::string line =
        std::string("Unreadable answer to get_detail_box_information: result [") + c.sent +
        "] is neither a text of its enumeration nor a decimal code";
    EXPECT_EQ(log.count_message(line), c.unreadable ? 1 : 0) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Box, ResultElement,
    ::testing::Values(
        // A device that wants a login first answers with the code the box service does not list.
        ResultCase{"CodeOutsideTheServicesList", "17", RESULT_SOAP_ERROR, "17",
                   "OUT_OF_LOGIN_SESSION_ERROR", SOAP_OK, false},
        ResultCase{"KnownText", "ACCESS_ERROR", RESULT_SOAP_ERROR, "2", "ACCESS_ERROR", SOAP_OK,
                   false},
        ResultCase{"KnownTextWithinBlanks", " ACCESS_ERROR ", RESULT_SOAP_ERROR, "2",
                   "ACCESS_ERROR", SOAP_OK, false},
        ResultCase{"CodeOfSuccess", "0", RESULT_SUCCESS, "", "", SOAP_OK, false},
        ResultCase{"CodeBeyondEveryText", "99", RESULT_SOAP_ERROR, "99", "", SOAP_OK, false},
        ResultCase{"OtherText", "BOGUS", RESULT_SOAP_ERROR, "", "no data", SOAP_TYPE, true},
        ResultCase{"NumberBeyondInt", "2147483648", RESULT_SOAP_ERROR, "", "no data", SOAP_TYPE,
                   true}),
    [](const ::testing::TestParamInfo<ResultCase>& i) { return std::string(i.param.name); });

// The other enumerations follow the same rule: a code outside its table (which the simulator
// sends as its number) reads as no value of the library's, and the answer stays readable.
TEST(EnumerationElement, CodeOutsideItsTableReadsAsUnknown) {
    SimClient t;
    {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        sim::Box* box = t.sim.state().find_box(0, 2);
        ASSERT_NE(box, nullptr);
        box->owner_type = 5;
    }
    const auto r = detail_of_box_2(t);
    ASSERT_NE(r, nullptr) << "no result";
    ASSERT_EQ(r->get_result_code(), RESULT_SUCCESS) << r->get_error_msg();
    const auto& box = static_cast<const BoxInfo&>(r->get_base_box_info());
    EXPECT_EQ(box.get_owner_type(), OWNER_TYPE_UNKNOWN);
    EXPECT_STREQ(box.get_name(), "Design");  // the rest of the answer is read
}

}  // namespace
