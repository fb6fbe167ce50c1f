// The legacy DOM helpers: string maps from simple children, typed lookups, and the root check
// that the legacy result readers share.
#include <gtest/gtest.h>

#include <corvane/request.h>
#include <corvane/result.h>
#include <corvane/xml_parse_util.h>

#include <climits>
#include <string>

#include "legacy/legacy_root.h"
#include "support/log_capture.h"
#include "unit/xml_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::Xml;

namespace {

struct MapCase {
    const char* what;
    const char* xml;
    StringMap expected;
    std::vector<std::string> skipped;  // names logged with "Skip Tag [...]"
};
class ParseXml : public ::testing::TestWithParam<MapCase> {};
TEST_P(ParseXml, KeepsSimpleChildrenOnly) {
    const MapCase& c = GetParam();
    Xml xml(c.xml);
    LogCapture log;
    StringMap map;
    XmlParseUtil::parse_xml(xml.root, map);
    EXPECT_EQ(map, c.expected) << c.what;
    for (const std::string& name : c.skipped)
        EXPECT_EQ(log.count_message("Skip Tag [" + name + "]"), 1) << c.what << ": " << name;
    EXPECT_EQ(log.lines().size(), c.skipped.size()) << c.what << "\n" << log.text();
    if (!c.skipped.empty()) {
        EXPECT_NE(log.text().find("[FINE ]"), std::string::npos);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Nodes, ParseXml,
    ::testing::Values(
        MapCase{"text and empty element", "<r><name>A</name><owner/></r>", {{"name", "A"}}, {"owner"}},
        MapCase{"nested elements are skipped, not flattened",
                "<r><a>1</a><box><x>2</x><y>3</y></box></r>", {{"a", "1"}}, {"box"}},
        MapCase{"a name twice keeps the later text", "<r><k>1</k><k>2</k></r>", {{"k", "2"}}, {}},
        MapCase{"character data counts as text", "<r><k><![CDATA[<raw>]]></k></r>", {{"k", "<raw>"}},
                {}},
        MapCase{"prefixed names by local name", "<p:r xmlns:p='urn:x'><p:k>v</p:k></p:r>",
                {{"k", "v"}}, {}},
        MapCase{"a text beside the elements is skipped", "<r>loose<k>v</k></r>", {{"k", "v"}}, {""}},
        MapCase{"no children", "<r/>", {}, {}}));

TEST(ParseXml, AddsToTheMapAndNullNodesAddNothing) {
    Xml xml("<r><a>new</a></r>");
    StringMap map{{"a", "old"}, {"b", "kept"}};
    XmlParseUtil::parse_xml(xml.root, map);
    XmlParseUtil::parse_xml(XmlNode(), map);
    XmlParseUtil::parse_xml_common_child(XmlNode(), map);
    XmlParseUtil::parse_xml_common_under(XmlNode(), map);
    EXPECT_EQ(map, (StringMap{{"a", "new"}, {"b", "kept"}}));
}

std::string children(int count) {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<k" + std::to_string(i) + ">" + std::to_string(i) + "</k" + std::to_string(i) + ">";
    return xml + "</r>";
}

TEST(ParseXmlCommonChild, ReadsAtMostTwentyChildrenAndStopsQuietlyBefore) {
    for (int count : {0, 3, 20, 25}) {
        Xml xml(children(count));
        LogCapture log;
        StringMap map;
        XmlParseUtil::parse_xml_common_child(xml.root, map);
        EXPECT_EQ(map.size(), static_cast<size_t>(count < 20 ? count : 20)) << count;
        EXPECT_EQ(map.count("k19"), count >= 20 ? 1u : 0u) << count;
        EXPECT_EQ(map.count("k20"), 0u) << count;
        EXPECT_EQ(log.text(), "") << count;
    }
}

TEST(ParseXmlCommonUnder, FlattensTheCommonChildIntoTheSameMap) {
    Xml xml(
        "<r><a>1</a><common><b>2</b><c><d>x</d><e>y</e></c></common><f>3</f><g><h/><i/></g></r>");
    LogCapture log;
    StringMap map;
    XmlParseUtil::parse_xml_common_under(xml.root, map);
    EXPECT_EQ(map, (StringMap{{"a", "1"}, {"b", "2"}, {"f", "3"}}));
    EXPECT_EQ(log.count_message("Skip Tag [c]"), 1);
    EXPECT_EQ(log.count_message("Skip Tag [g]"), 1);
    EXPECT_EQ(log.count_message("Skip Tag [common]"), 0);
}

TEST(FindTag, TextPresentOrEmptiedAndLogged) {
    const StringMap map{{"name", "Box A"}};
    std::string value = "before";
    EXPECT_TRUE(XmlParseUtil::find_tag(map, "name", value));
    EXPECT_EQ(value, "Box A");
    LogCapture log;
    EXPECT_FALSE(XmlParseUtil::find_tag(map, "Name", value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(log.count_message("Not found tag[Name]"), 1);
    EXPECT_NE(log.text().find("[ERR  ]"), std::string::npos);
    value = "before";
    EXPECT_FALSE(XmlParseUtil::find_tag(map, nullptr, value));
    EXPECT_EQ(value, "");
}

struct NumberCase {
    const char* text;
    unsigned expected;
};
class FindNumber : public ::testing::TestWithParam<NumberCase> {};
TEST_P(FindNumber, ReadsTheTextAsAtoiDoes) {
    const StringMap map{{"n", GetParam().text}};
    unsigned value = 77;
    EXPECT_TRUE(XmlParseUtil::find_tag(map, "n", value));
    EXPECT_EQ(value, GetParam().expected) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Texts, FindNumber,
                         ::testing::Values(NumberCase{"12abc", 12}, NumberCase{"0", 0},
                                           NumberCase{" 42", 42}, NumberCase{"abc", 0},
                                           NumberCase{"", 0}, NumberCase{"+5", 5},
                                           NumberCase{"3000000000", 3000000000u},
                                           NumberCase{"4294967295", 4294967295u}));

TEST(FindNumber, MissingKeyLeavesTheNumber) {
    LogCapture log;
    unsigned value = 77;
    EXPECT_FALSE(XmlParseUtil::find_tag(StringMap{{"a", "1"}}, "quota_size", value));
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(log.count_message("Not found tag[quota_size]"), 1);
}

TEST(SimpleTypeValues, TextAndNumbersOfANode) {
    Xml xml("<r><a> 42x</a><b>-7</b><c>none</c><d>99999999999</d><e>4294967295</e></r>");
    const XmlNode a = xml.root.child("a");
    EXPECT_EQ(XmlParseUtil::get_str_value_from_simple_type(a), " 42x");
    EXPECT_EQ(XmlParseUtil::get_int_value_from_simple_type(a), 42);
    EXPECT_EQ(XmlParseUtil::get_int_value_from_simple_type(xml.root.child("b")), -7);
    EXPECT_EQ(XmlParseUtil::get_int_value_from_simple_type(xml.root.child("c")), 0);
    EXPECT_EQ(XmlParseUtil::get_int_value_from_simple_type(xml.root.child("d")), INT_MAX);
    EXPECT_EQ(XmlParseUtil::get_uint_value_from_simple_type(xml.root.child("e")), 4294967295u);
    EXPECT_EQ(XmlParseUtil::get_uint_value_from_simple_type(XmlNode()), 0u);
    EXPECT_EQ(XmlParseUtil::get_str_value_from_simple_type(XmlNode()), "");
}

// --- the root check of the legacy readers -----------------------------------------------------

struct RootCase {
    const char* what;
    const char* bytes;
    const char* expected_root;
    bool found;
    const char* error_text;  // null: the parser's own text
};
class LegacyRoot : public ::testing::TestWithParam<RootCase> {};
TEST_P(LegacyRoot, FindsTheExpectedRootOrSetsCodeFour) {
    const RootCase& c = GetParam();
    RequestInfo request(SID_GET_BOX_LIST, 5, "mfp.test", false);
    ResultInfo result(request, RESULT_SUCCESS);
    LogCapture log;
    XmlDocument doc;
    const XmlNode root =
        legacy::load_root(result, "ResultInfo_BoxList", doc, c.bytes, c.expected_root);
    EXPECT_EQ(log.count_message("ResultInfo_BoxList::loadXml()"), 1) << c.what;
    if (c.found) {
        EXPECT_EQ(root.local_name(), c.expected_root) << c.what;
        EXPECT_EQ(result.get_result_code(), RESULT_SUCCESS) << c.what;
        return;
    }
    EXPECT_TRUE(root.is_null()) << c.what;
    EXPECT_EQ(result.get_result_code(), RESULT_INVALID_RESPONSE) << c.what;
    EXPECT_EQ(result.get_error_code(), 2) << c.what;
    if (c.error_text) {
        EXPECT_STREQ(result.get_error_msg(), c.error_text) << c.what;
    } else {
        std::string parser_text;
        XmlDocument().parse(c.bytes, &parser_text);
        EXPECT_EQ(result.get_error_msg(), parser_text) << c.what;
        EXPECT_NE(parser_text, "") << c.what;
    }
    EXPECT_EQ(log.count_message(result.get_error_msg()), 1) << log.text();
}
INSTANTIATE_TEST_SUITE_P(
    Replies, LegacyRoot,
    ::testing::Values(
        RootCase{"the root itself", "<BOX_INFO_LIST><row/></BOX_INFO_LIST>", "BOX_INFO_LIST", true,
                 nullptr},
        RootCase{"inside an envelope",
                 "<Envelope><Body><get_document_informationResponse/></Body></Envelope>",
                 "get_document_informationResponse", true, nullptr},
        RootCase{"another name", "<BOX_INFO/>", "BOX_INFO_LIST", false, "Invalid Root node"},
        RootCase{"malformed", "<BOX_INFO_LIST><row></BOX_INFO_LIST>", "BOX_INFO_LIST", false,
                 nullptr},
        RootCase{"empty reply", "", "BOX_INFO_LIST", false, nullptr}));

TEST(LegacyRoot, MissingRootNode) {
    RequestInfo request(SID_GET_BOX_LIST, 5, "mfp.test", false);
    ResultInfo result(request, RESULT_SUCCESS);
    LogCapture log;
    EXPECT_TRUE(legacy::check_root(result, "ResultInfo_BoxNo", XmlNode(), "BOX_FREE_MIN_NO").is_null());
    EXPECT_EQ(result.get_result_code(), RESULT_INVALID_RESPONSE);
    EXPECT_EQ(result.get_error_code(), 2);
    EXPECT_STREQ(result.get_error_msg(), "Root node is NULL");
    EXPECT_EQ(log.count_message("ResultInfo_BoxNo::loadXml()"), 1);
}

// The fault reader takes the device's detail through the same map.
TEST(FaultDetail, ReadsTheSimpleChildrenOfMfp) {
    Xml xml(
        "<soap:Fault xmlns:soap='urn:s'><faultcode>c</faultcode><detail><mfp>"
        "<errorcode>7</errorcode><errormsg><part>a</part><part>b</part></errormsg>"
        "</mfp></detail></soap:Fault>");
    RequestInfo request(SID_GET_BOX_LIST, 5, "mfp.test", false);
    ResultInfo result(request, RESULT_SUCCESS);
    ASSERT_TRUE(result.load_fault(xml.root));
    EXPECT_STREQ(result.get_soap_fault().get_error_code(), "7");
    EXPECT_STREQ(result.get_error_msg(), "");
}

}  // namespace
