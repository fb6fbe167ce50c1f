// The older XML result format as the box result classes read it.
#include <corvane/corvane.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/log_capture.h"
#include "unit/xml_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::Xml;

namespace {

RequestInfo request_of(SERVICE_ID id) { return RequestInfo(id, 9, "mfp.test", false); }

struct RootCase {
    const char* name;
    std::function<std::unique_ptr<ResultInfo>()> make;
    const char* log_line;
};

class BoxLegacyRoot : public ::testing::TestWithParam<RootCase> {};

// Every reader refuses a missing root and a root of another name with code 4 and the reason.
TEST_P(BoxLegacyRoot, RefusesMissingAndForeignRoots) {
    const RootCase& c = GetParam();
    {
        LogCapture log;
        std::unique_ptr<ResultInfo> r = c.make();
        r->load_xml(XmlNode());
        EXPECT_EQ(r->get_result_code(), RESULT_INVALID_RESPONSE);
        EXPECT_STREQ(r->get_error_msg(), "Root node is NULL");
        EXPECT_EQ(log.count_message(c.log_line), 1);
    }
    Xml foreign("<SOMETHING_ELSE><size>5</size></SOMETHING_ELSE>");
    std::unique_ptr<ResultInfo> r = c.make();
    r->load_xml(foreign.root);
    EXPECT_EQ(r->get_result_code(), RESULT_INVALID_RESPONSE);
    EXPECT_STREQ(r->get_error_msg(), "Invalid Root node");
}

INSTANTIATE_TEST_SUITE_P(
    Classes, BoxLegacyRoot,
    ::testing::Values(
        RootCase{"BoxInfo",
                 [] {
                     return std::make_unique<ResultInfo_BoxInfo>(
                         request_of(SID_GET_DETAIL_BOX_INFORMATION), RESULT_SUCCESS);
                 },
                 "ResultInfo_BoxInfo::loadXml()"},
        RootCase{"BoxList",
                 [] {
                     return std::make_unique<ResultInfo_BoxList>(request_of(SID_GET_BOX_INFORMATION),
                                                                 RESULT_SUCCESS);
                 },
                 "ResultInfo_BoxList::loadXml()"},
        RootCase{"Maxsize",
                 [] {
                     return std::make_unique<ResultInfo_Maxsize>(
                         request_of(SID_GET_USER_BOX_MAXIMUM_QUOTA_SIZE), RESULT_SUCCESS);
                 },
                 "ResultInfo_Maxsize::loadXml()"},
        RootCase{"BoxNo",
                 [] {
                     return std::make_unique<ResultInfo_BoxNo>(request_of(SID_GET_BOX_LIST),
                                                               RESULT_SUCCESS);
                 },
                 "ResultInfo_BoxNo::loadXml()"}),
    [](const ::testing::TestParamInfo<RootCase>& p) { return std::string(p.param.name); });

TEST(BoxLegacyRead, BoxInfoTakesThePathAndTheSettings) {
    Xml xml("<BOX_INFO><BoxBaseInfo type=\"FAX_CONFIDENTIAL_RX\" number=\"4\"/><name>Inbox</name>"
            "<owner>ann</owner><owner_type>NETWORK_USER</owner_type>"
            "<permission_setting>SHARED</permission_setting><quota_size>70</quota_size></BOX_INFO>");
    ResultInfo_BoxInfo r(request_of(SID_GET_DETAIL_BOX_INFORMATION), RESULT_SUCCESS);
    r.load_xml(xml.root);
    EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS);
    ASSERT_EQ(r.get_box_type(), BOX_TYPE_FAX_CONFIDENTIAL_RX);
    const auto& box = static_cast<const BoxInfo&>(r.get_base_box_info());
    EXPECT_STREQ(box.get_no(), "4");
    EXPECT_STREQ(box.get_name(), "Inbox");
    EXPECT_STREQ(box.get_owner_id(), "ann");
    EXPECT_EQ(box.get_owner_type(), OWNER_TYPE_NETWORK_USER);
    EXPECT_EQ(box.get_security_mode(), SECURITY_MODE_SHARED);
    EXPECT_EQ(box.get_disk_quota(), 70u);
}

TEST(BoxLegacyRead, PollingBoxServicesGiveAPollingRecord) {
    Xml xml("<BOX_INFO><SendAutoDelete>true</SendAutoDelete></BOX_INFO>");
    for (SERVICE_ID id : {SID_GET_POLLINGBOX_INFORMATION, SID_UPDATE_POLLINGBOX_INFORMATION}) {
        ResultInfo_BoxInfo r(request_of(id), RESULT_SUCCESS);
        r.load_xml(xml.root);
        EXPECT_EQ(r.get_box_type(), BOX_TYPE_FAX_POLLING) << id;
        const auto* polling = dynamic_cast<const FaxSendBoxInfo*>(&r.get_base_box_info());
        ASSERT_NE(polling, nullptr) << id;
        EXPECT_TRUE(polling->is_auto_delete()) << id;
    }
}

TEST(BoxLegacyRead, BoxListCountsTheTypedRows) {
    Xml xml(
        "<BOX_INFO_LIST>"
        "<information><common><number>1</number><type>USER</type><name>A</name></common>"
        "<access>PASSWORD</access></information>"
        "<information><common><number>2</number><type>FAX_CONFIDENTIAL_RX</type><name>B</name>"
        "</common><access>NONE</access></information>"
        "<information><common><number>3</number><name>C</name></common><access>NONE</access>"
        "</information>"
        "<stray>x</stray>"
        "</BOX_INFO_LIST>");
    LogCapture log;
    ResultInfo_BoxList r(request_of(SID_GET_BOX_INFORMATION), RESULT_SUCCESS);
    r.load_xml(xml.root);
    EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS);
    ASSERT_EQ(r.get_list().size(), 3u);
    EXPECT_STREQ(r.get_info_at(0).get_no(), "1");
    EXPECT_EQ(r.get_info_at(0).get_type(), BOX_TYPE_USER);
    EXPECT_TRUE(r.get_info_at(0).get_password_required());
    EXPECT_EQ(r.get_info_at(1).get_type(), BOX_TYPE_FAX_CONFIDENTIAL_RX);
    EXPECT_FALSE(r.get_info_at(1).get_password_required());
    EXPECT_STREQ(r.get_info_at(2).get_no(), "3");
    EXPECT_EQ(r.get_user_box_count(), 1u);
    EXPECT_EQ(r.get_fax_recv_box_count(), 1u);
    EXPECT_EQ(r.get_box_count(), 2u);  // the untyped row counts nowhere
    EXPECT_EQ(log.count_message("Unknown node [stray]"), 1);
}

TEST(BoxLegacyRead, MaxsizeReadsTheSizeAsANumber) {
    {
        Xml xml("<get_user_box_maximum_quota_sizeResponse><size>12abc</size>"
                "</get_user_box_maximum_quota_sizeResponse>");
        ResultInfo_Maxsize r(request_of(SID_GET_USER_BOX_MAXIMUM_QUOTA_SIZE), RESULT_SUCCESS);
        r.load_xml(xml.root);
        EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS);
        EXPECT_EQ(r.get_maxsize(), 12u);
    }
    Xml xml("<get_user_box_maximum_quota_sizeResponse><result>SUCCESS</result>"
            "</get_user_box_maximum_quota_sizeResponse>");
    LogCapture log;
    ResultInfo_Maxsize r(request_of(SID_GET_USER_BOX_MAXIMUM_QUOTA_SIZE), RESULT_SUCCESS);
    r.set_maxsize(77);
    r.load_xml(xml.root);
    EXPECT_EQ(r.get_maxsize(), 77u);
    EXPECT_EQ(log.count_message("Not found tag[size]"), 1);
}

TEST(BoxLegacyRead, BoxNoTakesTheFreeNumber) {
    Xml xml("<BOX_FREE_MIN_NO><BoxBaseInfo type=\"USER\" number=\"0007\"/><other/></BOX_FREE_MIN_NO>");
    LogCapture log;
    ResultInfo_BoxNo r(request_of(SID_GET_BOX_LIST), RESULT_SUCCESS);
    r.load_xml(xml.root);
    EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS);
    EXPECT_EQ(r.get_box_type(), BOX_TYPE_USER);
    EXPECT_STREQ(r.get_box_no(), "0007");
    EXPECT_EQ(log.count_message("Unknown node [other]"), 1);
}

}  // namespace
