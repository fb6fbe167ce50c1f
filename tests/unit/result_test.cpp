// Results and faults: codes, fault records, the factory, namespaces and the reply readers.
#include <gtest/gtest.h>

#include <corvane/box_results.h>
#include <corvane/result.h>
#include <corvane/user_results.h>

#include <memory>

#include "support/log_capture.h"

using namespace corvane;

namespace {
RequestInfo request(SERVICE_ID id, int req = 3) { return RequestInfo(id, req, "10.0.0.5", false); }

// Opens the protected helpers of the result base to the tests.
struct Probe : ResultInfo {
    using ResultInfo::encode_shiftjis_to_utf8;
    using ResultInfo::encode_utf16_to_utf8;
    using ResultInfo::encode_utf8_to_shiftjis;
    using ResultInfo::encode_utf8_to_utf16;
    using ResultInfo::search_node;
};

XmlDocument parse(const std::string& xml) {
    XmlDocument doc;
    std::string error;
    EXPECT_TRUE(doc.parse(xml, &error)) << error;
    return doc;
}
}  // namespace

TEST(SoapFaultTest, ErrorCodeZeroIsEmptyAndOthersAreDecimal) {
    SoapFault f("c", "s", "12", "m");
    EXPECT_STREQ(f.get_error_code(), "12");
    f.set_error_code(0);
    EXPECT_STREQ(f.get_error_code(), "");
    f.set_error_code(-5);
    EXPECT_STREQ(f.get_error_code(), "-5");
    SoapFault empty(nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(empty.get_fault_code(), "");
    EXPECT_STREQ(empty.get_error_msg(), "");
    SoapFaultDetail d("4", "INVALID_VALUE_ERROR");
    SoapFaultDetail copy = d;
    EXPECT_STREQ(copy.get_error_msg(), "INVALID_VALUE_ERROR");
}

TEST(ResultInfoTest, CarriesTheRequestsIdsAndCode) {
    RequestInfo r = request(SID_DELETE_BOX, 42);
    ResultInfo res(r, RESULT_NO_ENGINE);
    EXPECT_EQ(res.get_service_id(), SID_DELETE_BOX);
    EXPECT_EQ(res.get_req_id(), 42);
    EXPECT_EQ(res.get_result_code(), RESULT_NO_ENGINE);
    EXPECT_EQ(res.get_error_code(), 0);
    res.set_service_id(SID_ADD_BOX);
    EXPECT_EQ(res.get_service_id(), SID_ADD_BOX);
}

struct SetCodeCase {
    RESULT_CODE code;
    int error;
    const char* msg;
    const char* fault_code;
    const char* error_code;
    const char* level;  // where the message is logged, or null
};
class SetResultCode : public ::testing::TestWithParam<SetCodeCase> {};
TEST_P(SetResultCode, SetsFaultFieldsAndLogsTheMessage) {
    const SetCodeCase& c = GetParam();
    corvane_test::LogCapture log;
    RequestInfo r = request(SID_ADD_BOX);
    ResultInfo res(r, RESULT_SUCCESS);
    res.get_soap_fault().set_fault_code("before");
    res.set_result_code(c.code, c.error, c.msg);
    EXPECT_EQ(res.get_result_code(), c.code);
    EXPECT_STREQ(res.get_fault_code(), c.fault_code);
    EXPECT_STREQ(res.get_soap_fault().get_error_code(), c.error_code);
    if (c.level) {
        EXPECT_STREQ(res.get_error_msg(), c.msg);
        EXPECT_TRUE(log.contains(std::string("[") + c.level));
        EXPECT_EQ(log.count_message(c.msg), 1);
    } else {
        EXPECT_STREQ(res.get_error_msg(), "");
        EXPECT_EQ(log.text(), "");
    }
}
INSTANTIATE_TEST_SUITE_P(
    Codes, SetResultCode,
    ::testing::Values(SetCodeCase{RESULT_EXCEPTION, 14, "x", "soapenv:Client", "14", "ERR  ]"},
                      SetCodeCase{RESULT_INVALID_RESPONSE, 4, "Root node is NULL", "soapenv:Server",
                                  "4", "ERR  ]"},
                      SetCodeCase{RESULT_SOAP_ERROR, 0, nullptr, "before", "", nullptr},
                      SetCodeCase{RESULT_SUCCESS, 0, "fine %s %n", "before", "", "INFO ]"}));

TEST(ResultFactory, BuiltClassesAreMadeForTheirIds) {
    RequestInfo detail = request(SID_GET_DETAIL_BOX_INFORMATION);
    std::unique_ptr<ResultInfo> a(ResultInfo::create_result_info(detail));
    EXPECT_NE(dynamic_cast<ResultInfo_BoxInfo*>(a.get()), nullptr);
    RequestInfo finish = request(SID_FINISH_DOWNLOAD);
    std::unique_ptr<ResultInfo> b(ResultInfo::create_result_info(finish));
    EXPECT_NE(dynamic_cast<ResultInfo_GetAuthenticationStatus*>(b.get()), nullptr);
    EXPECT_EQ(b->get_result_code(), RESULT_SUCCESS);
    EXPECT_EQ(b->get_req_id(), 3);
}

TEST(ResultFactory, ServicesWithoutTheirResultClassGiveNone) {
    corvane_test::LogCapture log;
    for (int id : {1, 4, 8, 9, 12, 16, 20, 21, 0, 51, -3}) {
        RequestInfo r = request(static_cast<SERVICE_ID>(id));
        EXPECT_EQ(ResultInfo::create_result_info(r), nullptr) << id;
        EXPECT_EQ(log.count_message("Unknown ServiceID(" + std::to_string(id) + ")"), 1) << id;
    }
}

struct NamespaceCase {
    int id;
    const char* path;  // empty: no namespace
};
class Namespace : public ::testing::TestWithParam<NamespaceCase> {};
TEST_P(Namespace, FollowsTheServiceTable) {
    const NamespaceCase& c = GetParam();
    const std::string expected = *c.path ? std::string("http://www.corvane.example") + c.path : "";
    EXPECT_EQ(ResultInfo::get_name_space(static_cast<SERVICE_ID>(c.id)), expected) << c.id;
}
INSTANTIATE_TEST_SUITE_P(
    Table, Namespace,
    ::testing::Values(NamespaceCase{3, "/ws/qv-wsdl/setting/box_information"},
                      NamespaceCase{2, "/ws/qv-wsdl/setting/box_information"},
                      NamespaceCase{42, "/ws/qv-wsdl/setting/box_information"},
                      NamespaceCase{17, "/ws/qv-wsdl/job/stored_data_operation"},
                      NamespaceCase{34, "/ws/qv-wsdl/job/stored_data_operation"},
                      NamespaceCase{36, "/ws/qv-wsdl/setting/user_list"},
                      NamespaceCase{45, "/ws/qv-wsdl/security/authentication_authorization"},
                      NamespaceCase{1, ""}, NamespaceCase{4, ""}, NamespaceCase{9, ""},
                      NamespaceCase{20, ""}, NamespaceCase{22, ""}, NamespaceCase{46, ""},
                      NamespaceCase{50, ""}, NamespaceCase{0, ""}, NamespaceCase{77, ""}));

TEST(NamespaceBase, IsReplaceable) {
    EXPECT_EQ(ResultInfo::get_name_space(SID_ADD_BOX, "http://device.test"),
              "http://device.test/ws/qv-wsdl/setting/box_information");
}

TEST(ResultCodeType, KnownTextsAndUnknownAsSuccess) {
    EXPECT_EQ(ResultInfo::result_code_type_is("SUCCESS"), SUCCESS);
    EXPECT_EQ(ResultInfo::result_code_type_is("BOX_NOT_FOUND_ERROR"), BOX_NOT_FOUND_ERROR);
    EXPECT_EQ(ResultInfo::result_code_type_is("CANCEL_OPERATION"), CANCEL_OPERATION);
    EXPECT_EQ(ResultInfo::result_code_type_is("INVALID_TOKEN_ERROR"), INVALID_TOKEN_ERROR);
    EXPECT_EQ(ResultInfo::result_code_type_is("JOB_CANCELED_ERROR"), SUCCESS);
    EXPECT_EQ(ResultInfo::result_code_type_is("success"), SUCCESS);
    EXPECT_EQ(ResultInfo::result_code_type_is(""), SUCCESS);
}

TEST(LoadFault, ReadsCodeStringAndDeviceDetail) {
    XmlDocument doc = parse(
        "<soap:Fault xmlns:soap='urn:s'><faultcode>soap:Server</faultcode>"
        "<faultstring>Box failure</faultstring><detail><mfp><errorcode>6</errorcode>"
        "<errormsg>BOX_NOT_FOUND_ERROR</errormsg></mfp></detail></soap:Fault>");
    RequestInfo r = request(SID_GET_BOX_LIST);
    ResultInfo res(r, RESULT_SOAP_ERROR);
    ASSERT_TRUE(res.load_fault(doc.document_element()));
    EXPECT_STREQ(res.get_fault_code(), "soap:Server");
    EXPECT_STREQ(res.get_fault_string(), "Box failure");
    EXPECT_EQ(res.get_error_code(), 6);
    EXPECT_STREQ(res.get_error_msg(), "BOX_NOT_FOUND_ERROR");
}

TEST(LoadFault, MissingDetailGivesErrorCodeThreeAndOtherElementsAreRefused) {
    XmlDocument doc = parse("<Fault><faultstring>x</faultstring></Fault>");
    RequestInfo r = request(SID_GET_BOX_LIST);
    ResultInfo res(r, RESULT_SOAP_ERROR);
    ASSERT_TRUE(res.load_fault(doc.document_element()));
    EXPECT_STREQ(res.get_soap_fault().get_error_code(), "3");
    EXPECT_STREQ(res.get_fault_code(), "");

    XmlDocument other = parse("<Envelope><Fault/></Envelope>");
    ResultInfo untouched(r, RESULT_SOAP_ERROR);
    EXPECT_FALSE(untouched.load_fault(other.document_element()));
    EXPECT_FALSE(untouched.load_fault(XmlNode()));
    EXPECT_STREQ(untouched.get_soap_fault().get_error_code(), "");

    // A detail without the device's part leaves both texts empty.
    XmlDocument bare = parse("<Fault><detail><other/></detail></Fault>");
    ResultInfo blank(r, RESULT_SOAP_ERROR);
    ASSERT_TRUE(blank.load_fault(bare.document_element()));
    EXPECT_STREQ(blank.get_soap_fault().get_error_code(), "");
    EXPECT_STREQ(blank.get_error_msg(), "");
}

struct ResultNameCase {
    const char* body;
    const char* expected;
};
class ResultName : public ::testing::TestWithParam<ResultNameCase> {};
TEST_P(ResultName, FindsTheDevicesResultText) {
    XmlDocument doc = parse(GetParam().body);
    EXPECT_EQ(ResultInfo::result_name(doc.document_element()), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Bodies, ResultName,
    ::testing::Values(
        ResultNameCase{"<Body><r><result>SUCCESS</result></r></Body>", "SUCCESS"},
        ResultNameCase{"<Body><r><result><result>INNER</result></result></r></Body>", "INNER"},
        ResultNameCase{"<Body><r><x>a</x><result>SECOND</result></r></Body>", "SECOND"},
        ResultNameCase{"<Body><r><result/><result>SECOND</result></r></Body>", "SECOND"},
        ResultNameCase{"<Body><r><x/><y/><result>THIRD</result></r></Body>", ""},
        ResultNameCase{"<Body><r/></Body>", ""}, ResultNameCase{"<Body/>", ""}));

TEST(SearchNode, IsDepthFirstByLocalNameAndFallsBackToTheStart) {
    XmlDocument doc = parse(
        "<a:root xmlns:a='urn:a'><x><target id='1'/></x><a:target id='2'/></a:root>");
    XmlNode root = doc.document_element();
    EXPECT_EQ(Probe::search_node(root, "target").attribute("id"), "1");
    EXPECT_EQ(Probe::search_node(root, "root"), root);
    EXPECT_EQ(Probe::search_node(root, "missing"), root);
    EXPECT_TRUE(Probe::search_node(XmlNode(), "x").is_null());
}

TEST(SearchNode, SurvivesDeepNesting) {
    std::string xml;
    for (int i = 0; i < 100000; ++i) xml += "<n>";
    xml += "<deep>t</deep>";
    for (int i = 0; i < 100000; ++i) xml += "</n>";
    XmlDocument doc;
    ASSERT_TRUE(doc.parse(xml));
    EXPECT_EQ(Probe::search_node(doc.document_element(), "deep").text(), "t");
    EXPECT_EQ(doc.document_element().text(), "t");
}

class Conversions : public ::testing::Test {
protected:
    void TearDown() override { platform::set_host_code_page("CP932"); }
};

TEST_F(Conversions, ShiftJisUtf8AndUtf16RoundTrip) {
    const std::string sjis = "\x83\x7b\x83\x62\x83\x4e\x83\x58" "A";  // "ボックスA"
    const std::string utf8 = "\xe3\x83\x9c\xe3\x83\x83\xe3\x82\xaf\xe3\x82\xb9" "A";
    std::string out = "old";
    EXPECT_EQ(Probe::encode_shiftjis_to_utf8(sjis, out), static_cast<int>(utf8.size()) + 1);
    EXPECT_EQ(out, utf8);
    EXPECT_EQ(Probe::encode_utf8_to_shiftjis(utf8, out), static_cast<int>(sjis.size()) + 1);
    EXPECT_EQ(out, sjis);
    std::u16string wide;
    EXPECT_EQ(Probe::encode_utf8_to_utf16(utf8, wide), 6);
    EXPECT_EQ(wide, u"ボックスA");
    EXPECT_EQ(Probe::encode_utf16_to_utf8(wide, out), static_cast<int>(utf8.size()) + 1);
    EXPECT_EQ(out, utf8);
}

TEST_F(Conversions, EmptyInputLeavesTheOutput) {
    std::string out = "kept";
    std::u16string wide = u"kept";
    EXPECT_EQ(Probe::encode_shiftjis_to_utf8("", out), 0);
    EXPECT_EQ(Probe::encode_utf8_to_shiftjis("", out), 0);
    EXPECT_EQ(Probe::encode_utf8_to_utf16("", wide), 0);
    EXPECT_EQ(Probe::encode_utf16_to_utf8(u"", out), 0);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(wide, u"kept");
}

TEST_F(Conversions, Utf8HostCodePageIsANoOp) {
    platform::set_host_code_page("UTF-8");
    std::string out;
    EXPECT_EQ(Probe::encode_shiftjis_to_utf8("\xc3\xa9", out), 3);
    EXPECT_EQ(out, "\xc3\xa9");
}
