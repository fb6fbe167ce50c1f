// The document results on their own: what a new one holds, who owns its rows, which requests
// their exchanges answer, and what they read from the older XML format.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <memory>
#include <string>
#include <vector>

#include "unit/xml_fixture.h"

using namespace corvane;
using corvane_test::Xml;

namespace {

// Counts the rows alive, so that a test sees who deletes them and when.
struct CountedDoc : UserDocInfo {
    explicit CountedDoc(int& alive) : alive_(alive) { ++alive_; }
    ~CountedDoc() override { --alive_; }
    int& alive_;
};

TEST(DocList, StartsAsAUserBoxListingWithoutRows) {
    const RequestInfo request(SID_GET_DOCUMENT_INFORMATION, 4, "mfp.test", false);
    const ResultInfo_DocList list(request, RESULT_SUCCESS);
    EXPECT_EQ(list.get_box_type(), BOX_TYPE_USER);
    EXPECT_STREQ(list.get_box_no(), "");
    EXPECT_EQ(list.get_doc_count(), 0u);
    EXPECT_TRUE(list.get_list().empty());
    EXPECT_EQ(list.get_req_id(), 4);
    EXPECT_EQ(list.get_service_id(), SID_GET_DOCUMENT_INFORMATION);
}

TEST(DocList, OwnsItsRowsUntilClearedOrGone) {
    int alive = 0;
    {
        const RequestInfo request(SID_GET_DOCUMENT_INFORMATION, 1, "mfp.test", false);
        ResultInfo_DocList list(request, RESULT_SUCCESS);
        for (const char* name : {"a", "b", "c"}) {
            auto row = std::make_unique<CountedDoc>(alive);
            row->set_name(name);
            list.add_doc_info(std::move(row));
        }
        list.add_doc_info(nullptr);  // nothing to own
        list.set_doc_num(3);
        ASSERT_EQ(list.get_list().size(), 3u);
        EXPECT_STREQ(list.get_info_at(1).get_name(), "b");
        EXPECT_EQ(alive, 3);

        // Rows moved out belong to the one who took them.
        ResultInfo_DocList::Rows taken;
        taken.push_back(std::move(list.get_list().back()));
        list.get_list().pop_back();
        list.clear_doc_list();
        EXPECT_TRUE(list.get_list().empty());
        EXPECT_EQ(list.get_doc_count(), 3u);  // the count the device gave stays
        EXPECT_EQ(alive, 1);

        list.add_doc_info(std::make_unique<CountedDoc>(alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

// The listing's exchange runs only for the two fetches; any other request leaves the result as
// it was, with no call made.
TEST(DocList, AnswersOnlyTheTwoFetches) {
    for (const SERVICE_ID id : {SID_GET_BOX_INFORMATION, SID_CREATE_DOCUMENT_ENUMERATION,
                                SID_DESTROY_POLLINGBOX_DOCUMENT_ENUMERATION}) {
        SCOPED_TRACE(static_cast<int>(id));
        RequestInfo request(id, 2, "127.0.0.1:1", false);
        ResultInfo_DocList list(request, RESULT_SUCCESS);
        list.load_xml2(XmlNode(), request);
        EXPECT_EQ(list.get_result_code(), RESULT_SUCCESS);
        EXPECT_EQ(list.get_box_type(), BOX_TYPE_USER);
        EXPECT_EQ(list.get_soap_status(), 0);
    }
    // The table makes listings for the fetches and enumeration results for the others.
    for (const SERVICE_ID id : {SID_GET_DOCUMENT_INFORMATION, SID_GET_POLLINGBOX_DOCUMENT_INFORMATION}) {
        RequestInfo request(id, 2, "mfp.test", false);
        std::unique_ptr<ResultInfo> made(ResultInfo::create_result_info(request));
        EXPECT_NE(dynamic_cast<ResultInfo_DocList*>(made.get()), nullptr) << id;
    }
    for (const SERVICE_ID id :
         {SID_CREATE_DOCUMENT_ENUMERATION, SID_DESTROY_DOCUMENT_ENUMERATION,
          SID_CREATE_POLLINGBOX_DOCUMENT_ENUMERATION, SID_DESTROY_POLLINGBOX_DOCUMENT_ENUMERATION}) {
        RequestInfo request(id, 2, "mfp.test", false);
        std::unique_ptr<ResultInfo> made(ResultInfo::create_result_info(request));
        EXPECT_NE(dynamic_cast<ResultInfo_Enum*>(made.get()), nullptr) << id;
    }
}

// The four removals make a removal result that names no box and holds no rows until the
// device answered.
TEST(RemovedDocList, EveryRemovalMakesOneStartingEmpty) {
    for (const SERVICE_ID id : {SID_DELETE_DOCUMENT, SID_DELETE_ALL_DOCUMENT,
                                SID_DELETE_POLLINGBOX_DOCUMENT, SID_DELETE_ALL_POLLINGBOX_DOCUMENT}) {
        SCOPED_TRACE(static_cast<int>(id));
        RequestInfo request(id, 2, "mfp.test", false);
        std::unique_ptr<ResultInfo> made(ResultInfo::create_result_info(request));
        auto* removed = dynamic_cast<ResultInfo_RemovedDocList*>(made.get());
        ASSERT_NE(removed, nullptr);
        EXPECT_EQ(removed->get_box_type(), BOX_TYPE_USER);
        EXPECT_STREQ(removed->get_box_no(), "");
        EXPECT_FALSE(removed->has_error());
        EXPECT_EQ(removed->get_error_doc_count(), 0u);
    }
}

TEST(RemovedDocList, ReadsTheRowsOfALegacyAnswer) {
    Xml xml("<delete_documentResponse><result>INDIVIDUAL_ERROR</result>"
            "<error_information><document_name>a</document_name>"
            "<result>DOCUMENT_NOT_FOUND_ERROR</result></error_information>"
            "<other/><error_information><document_name>b</document_name>"
            "<result>ACCESS_ERROR</result></error_information></delete_documentResponse>");
    RequestInfo request(SID_DELETE_DOCUMENT, 2, "mfp.test", false);
    ResultInfo_RemovedDocList r(request, RESULT_SUCCESS);
    r.load_xml(xml.root);
    EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS);
    ASSERT_EQ(r.get_error_doc_count(), 2u);
    EXPECT_STREQ(r.get_doc_name_at(0), "a");
    EXPECT_STREQ(r.get_result_code_at(0), "7");
    EXPECT_STREQ(r.get_doc_name_at(1), "b");
    EXPECT_STREQ(r.get_result_code_at(1), "2");
    EXPECT_TRUE(r.has_error());

    Xml foreign("<DOC_INFO_LIST/>");
    ResultInfo_RemovedDocList other(request, RESULT_SUCCESS);
    other.load_xml(foreign.root);
    EXPECT_EQ(other.get_result_code(), RESULT_INVALID_RESPONSE);
    EXPECT_STREQ(other.get_error_msg(), "Invalid Root node");
    EXPECT_EQ(other.get_error_doc_count(), 0u);
}

// A record of another kind than the two becomes a FaxDocInfo; a copy of the result copies
// its record, which the copy then owns.
TEST(DocInfo, KeepsItsOwnCopyOfTheRecordOfTheSameKind) {
    RequestInfo request(SID_UPDATE_DOCUMENT_INFORMATION, 3, "mfp.test", false);
    ResultInfo_DocInfo r(request, RESULT_SUCCESS);
    EXPECT_FALSE(r.has_doc_info());
    EXPECT_EQ(r.get_box_type(), BOX_TYPE_USER);
    r.set_docname("ignored");  // no record: nothing to set
    EXPECT_STREQ(r.get_doc_info().get_name(), "");

    struct OtherDoc : BaseDocInfo {};
    OtherDoc other;
    other.set_name("o");
    r.set_doc_info(other);
    EXPECT_NE(dynamic_cast<const FaxDocInfo*>(&r.get_doc_info()), nullptr);
    EXPECT_STREQ(r.get_doc_info().get_name(), "o");

    UserDocInfo user;
    user.set_name("u");
    r.set_doc_info(user);
    r.set_page_count(4);
    ResultInfo_DocInfo copy(r);
    r.set_docname("changed");
    ASSERT_NE(dynamic_cast<const UserDocInfo*>(&copy.get_doc_info()), nullptr);
    EXPECT_STREQ(copy.get_doc_info().get_name(), "u");
    EXPECT_EQ(copy.get_doc_info().get_total_page(), 4u);
}

TEST(DocInfo, ReadsALegacyDocumentAnswer) {
    Xml xml("<get_document_informationResponse><common><name>Plan</name>"
            "<page_count>3</page_count></common><form>GRAY</form>"
            "</get_document_informationResponse>");
    RequestInfo request(SID_UPDATE_DOCUMENT_INFORMATION, 3, "mfp.test", false);
    ResultInfo_DocInfo r(request, RESULT_SUCCESS);
    r.load_xml(xml.root);
    EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS);
    EXPECT_STREQ(r.get_doc_info().get_name(), "Plan");
    EXPECT_EQ(r.get_doc_info().get_total_page(), 3u);
    EXPECT_EQ(r.get_doc_info().get_color_mode(), COLOR_MODE_GRAY);

    Xml foreign("<delete_documentResponse/>");
    ResultInfo_DocInfo other(request, RESULT_SUCCESS);
    other.load_xml(foreign.root);
    EXPECT_EQ(other.get_result_code(), RESULT_INVALID_RESPONSE);
    EXPECT_STREQ(other.get_error_msg(), "Invalid Root node");
}

}  // namespace
