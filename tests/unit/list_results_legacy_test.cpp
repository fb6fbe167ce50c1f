// The older XML result format as the document and user listings read it: the root each
// expects, and the rows under it.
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

RequestInfo request_of(SERVICE_ID id) {
    return RequestInfo(id, 9, "mfp.test", false);
}

struct ListRoot {
    const char* name;
    std::function<std::unique_ptr<ResultInfo>()> make;
    const char* log_line;
    const char* root;                         // the one it reads
    std::function<size_t(ResultInfo&)> rows;  // what it read
};
void PrintTo(const ListRoot& c, std::ostream* os) {
    *os << c.name;
}

class ListLegacyRoot : public ::testing::TestWithParam<ListRoot> {};

// A missing root, a root of another name (the box listing's among them) and an empty root of
// its own: code 4 and the reason for the first two, no row from any.
TEST_P(ListLegacyRoot, RefusesMissingAndForeignRootsAndReadsItsOwn) {
    const ListRoot& c = GetParam();
    {
        LogCapture log;
        std::unique_ptr<ResultInfo> r = c.make();
        r->load_xml(XmlNode());
        EXPECT_EQ(r->get_result_code(), RESULT_INVALID_RESPONSE);
        EXPECT_EQ(r->get_error_code(), 2);
        EXPECT_STREQ(r->get_error_msg(), "Root node is NULL");
        EXPECT_EQ(log.count_message(c.log_line), 1);
    }
    for (const char* foreign :
         {"<SOMETHING_ELSE><information><id>1</id></information></SOMETHING_ELSE>",
          "<BOX_INFO_LIST><information><common><number>1</number></common>"
          "</information></BOX_INFO_LIST>"}) {
        SCOPED_TRACE(foreign);
        Xml xml(foreign);
        std::unique_ptr<ResultInfo> r = c.make();
        r->load_xml(xml.root);
        EXPECT_EQ(r->get_result_code(), RESULT_INVALID_RESPONSE);
        EXPECT_STREQ(r->get_error_msg(), "Invalid Root node");
        EXPECT_EQ(c.rows(*r), 0u);
    }
    Xml own(std::string("<") + c.root + "/>");
    std::unique_ptr<ResultInfo> r = c.make();
    r->load_xml(own.root);
    EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS);
    EXPECT_EQ(c.rows(*r), 0u);
}

size_t doc_rows(ResultInfo& r) {
    return static_cast<ResultInfo_DocList&>(r).get_list().size();
}
size_t user_rows(ResultInfo& r) {
    return static_cast<ResultInfo_UserList&>(r).get_list().size();
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ListLegacyRoot,
    ::testing::Values(ListRoot{"DocList",
                               [] {
                                   return std::make_unique<ResultInfo_DocList>(
                                       request_of(SID_GET_DOCUMENT_INFORMATION), RESULT_SUCCESS);
                               },
                               "ResultInfo_DocList::loadXml()", "DOC_INFO_LIST", doc_rows},
                      ListRoot{"UserList",
                               [] {
                                   return std::make_unique<ResultInfo_UserList>(
                                       request_of(SID_GET_USER_INFORMATION_LIST), RESULT_SUCCESS);
                               },
                               "ResultInfo_UserList::loadXml()", "USER_INFO_LIST", user_rows},
                      ListRoot{"Usergetenum",
                               [] {
                                   return std::make_unique<ResultInfo_Usergetenum>(
                                       request_of(SID_GET_USER_LIST), RESULT_SUCCESS);
                               },
                               "ResultInfo_Usergetenum::loadXml()", "USER_INFO_LIST", user_rows}),
    [](const ::testing::TestParamInfo<ListRoot>& p) { return std::string(p.param.name); });

}  // namespace

TEST(ListLegacyRead, DocListReadsEveryDocumentRowAndCountsIt) {
    Xml xml(
        "<DOC_INFO_LIST>"
        "<information><common><name>Plan</name><page_count>3</page_count>"
        "<resolution>RESOLUTION_300X300</resolution></common><data_size>2048</data_size>"
        "<form>GRAY</form></information>"
        "<stray>x</stray>"
        "<document_information><name>Memo</name><page_count>1</page_count>"
        "</document_information>"
        "</DOC_INFO_LIST>");
    LogCapture log;
    ResultInfo_DocList r(request_of(SID_GET_DOCUMENT_INFORMATION), RESULT_SUCCESS);
    r.load_xml(xml.root);
    EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS);
    ASSERT_EQ(r.get_list().size(), 2u);
    EXPECT_EQ(r.get_doc_count(), 2u);
    const auto* plan = dynamic_cast<const UserDocInfo*>(&r.get_info_at(0));
    ASSERT_NE(plan, nullptr);
    EXPECT_STREQ(plan->get_name(), "Plan");
    EXPECT_EQ(plan->get_total_page(), 3u);
    EXPECT_EQ(plan->get_data_size(), 2048u);
    EXPECT_EQ(plan->get_color_mode(), COLOR_MODE_GRAY);
    EXPECT_STREQ(r.get_info_at(1).get_name(), "Memo");
    EXPECT_EQ(log.count_message("Unknown node [stray]"), 1);
}

TEST(ListLegacyRead, AFaxBoxListingGivesFaxRecordsWithTheirFaxFields) {
    Xml xml(
        "<DOC_INFO_LIST><information><name>Fax 1</name><page_count>2</page_count>"
        "<FaxNumber>0123</FaxNumber><FaxName>Office</FaxName><IFaxInfo>i</IFaxInfo>"
        "</information></DOC_INFO_LIST>");
    ResultInfo_DocList r(request_of(SID_GET_POLLINGBOX_DOCUMENT_INFORMATION), RESULT_SUCCESS);
    r.set_box_path(BoxPath(BOX_TYPE_FAX_POLLING, nullptr));
    r.load_xml(xml.root);
    ASSERT_EQ(r.get_list().size(), 1u);
    const auto* fax = dynamic_cast<const FaxDocInfo*>(&r.get_info_at(0));
    ASSERT_NE(fax, nullptr);
    EXPECT_STREQ(fax->get_name(), "Fax 1");
    EXPECT_STREQ(fax->get_fax_number(), "0123");
    EXPECT_STREQ(fax->get_fax_name(), "Office");
}

TEST(ListLegacyRead, UserListsReadRowsByEitherSetOfNames) {
    Xml xml(
        "<USER_INFO_LIST>"
        "<information><UserID>7</UserID><UserLoginName>ann</UserLoginName>"
        "<UserName>Ann</UserName><UserNameKana>an</UserNameKana></information>"
        "<other/>"
        "<information><id>8</id><login_user_name>bob</login_user_name>"
        "<user_name>Bob</user_name><furigana>bo</furigana></information>"
        "</USER_INFO_LIST>");
    ResultInfo_UserList list(request_of(SID_GET_USER_INFORMATION_LIST), RESULT_SUCCESS);
    ResultInfo_Usergetenum older(request_of(SID_GET_USER_LIST), RESULT_SUCCESS);
    for (ResultInfo_UserList* r : {&list, static_cast<ResultInfo_UserList*>(&older)}) {
        r->load_xml(xml.root);
        EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS);
        ASSERT_EQ(r->get_user_count(), 2u);
        const UserInfo& ann = r->get_list()[0];
        EXPECT_STREQ(ann.get_user_id(), "7");
        EXPECT_STREQ(ann.get_user_login_name(), "ann");
        EXPECT_STREQ(ann.get_user_name(), "Ann");
        EXPECT_STREQ(ann.get_user_name_kana(), "an");
        const UserInfo& bob = r->get_list()[1];
        EXPECT_STREQ(bob.get_user_id(), "8");
        EXPECT_STREQ(bob.get_user_login_name(), "bob");
        EXPECT_STREQ(bob.get_user_name(), "Bob");
        EXPECT_STREQ(bob.get_user_name_kana(), "bo");
    }
}
