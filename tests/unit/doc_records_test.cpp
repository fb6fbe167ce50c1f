// Document and user records: comparisons, copies, text forms and the legacy readers.
#include <gtest/gtest.h>

#include <corvane/doc_records.h>

#include <string>

#include "support/log_capture.h"
#include "unit/xml_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::Xml;

namespace {

UserDocInfo named(const char* name) {
    UserDocInfo d;
    d.set_name(name);
    return d;
}

TEST(DocOrder, NamesCompareByteForByteAndNothingElseCounts) {
    const UserDocInfo lower = named("a"), upper = named("A");
    EXPECT_FALSE(lower == upper);
    EXPECT_TRUE(upper < lower);
    EXPECT_FALSE(lower < upper);
    UserDocInfo same = named("a");
    same.set_total_page(9);
    same.set_color_mode(COLOR_MODE_GRAY);
    EXPECT_TRUE(same == lower);
    EXPECT_FALSE(same < lower);
    FaxDocInfo fax;
    fax.set_name("a");
    fax.set_fax_number("123");
    EXPECT_TRUE(fax == lower);
}

TEST(DocCopy, FaxDocumentCopiesBaseAndFaxFields) {
    FaxDocInfo original;
    original.set_name("scan");
    original.set_total_page(3);
    original.set_resolution("RESOLUTION_200X200");
    original.set_data_size(4096);
    original.set_timestamp("2024/01/02 03:04:05");
    original.set_color_mode(COLOR_MODE_MIXED);
    original.set_page_size("A4");
    original.set_fax_number("0311112222");
    original.set_fax_name("Head office");
    original.set_ifax_info("ifax@example.test");
    FaxDocInfo copy;
    copy = original;
    FaxDocInfo& self = copy;
    copy = self;
    const FaxDocInfo constructed(original);
    for (const FaxDocInfo* d : {static_cast<const FaxDocInfo*>(&copy), &constructed}) {
        EXPECT_STREQ(d->get_name(), "scan");
        EXPECT_EQ(d->get_total_page(), 3u);
        EXPECT_STREQ(d->get_resolution(), "RESOLUTION_200X200");
        EXPECT_EQ(d->get_data_size(), 4096u);
        EXPECT_STREQ(d->get_timestamp(), "2024/01/02 03:04:05");
        EXPECT_EQ(d->get_color_mode(), COLOR_MODE_MIXED);
        EXPECT_STREQ(d->get_page_size(), "A4");
        EXPECT_STREQ(d->get_fax_number(), "0311112222");
        EXPECT_STREQ(d->get_fax_name(), "Head office");
        EXPECT_STREQ(d->get_ifax_info(), "ifax@example.test");
    }
}

TEST(DocText, FormsLeaveTheNameOutAndPrintTheColourAsANumber) {
    EXPECT_EQ(BaseDocInfo().toString(), "");
    EXPECT_EQ(UserDocInfo().toString(), "<UserDocInfo>  PageSize[] ColorMode[0]");
    UserDocInfo user = named("hidden-name");
    user.set_page_size("A3");
    user.set_color_mode(COLOR_MODE_MONOCHROME);
    EXPECT_EQ(user.toString(), "<UserDocInfo>  PageSize[A3] ColorMode[3]");
    FaxDocInfo fax;
    fax.set_fax_number("123");
    fax.set_fax_name("n");
    fax.set_ifax_info("i");
    fax.set_color_mode(COLOR_MODE_COLOR);
    EXPECT_EQ(fax.toString(), "<FaxDocInfo>  Fax(No[123] Name[n]) iFax[i] ColorMode[1]");
    const BaseDocInfo& base = fax;
    EXPECT_EQ(base.toString(), fax.toString());

    DocRemoveResult removed;
    removed.doc_name = "old";
    removed.error_code = "7";
    EXPECT_EQ(removed.toString(), "<DocRemoveResult> ErrCode[7] DocName[old]");
    UserInfo u;
    u.set_user_id("1");
    u.set_user_login_name("l");
    u.set_user_name("n");
    u.set_user_name_kana("k");
    EXPECT_EQ(u.toString(), "<UserInfo> ID[1] Login[l] Name[n] NameKana[k]");
    EXPECT_EQ(UserInfo().toString(), "<UserInfo> ID[] Login[] Name[] NameKana[]");
}

TEST(DocReader, UserDocumentMapChangesNothing) {
    Xml xml("<doc><name>n</name><FaxNumber>1</FaxNumber><page_count>2</page_count></doc>");
    LogCapture log;
    UserDocInfo doc = named("kept");
    doc.set_attributes(xml.root);
    EXPECT_STREQ(doc.get_name(), "kept");
    EXPECT_EQ(doc.get_total_page(), 0u);
    EXPECT_EQ(log.text().find("Not found tag"), std::string::npos) << log.text();
}

TEST(DocReader, FaxDocumentMapSetsTheFaxFields) {
    Xml xml("<doc><FaxNumber>0311</FaxNumber><FaxName>HQ</FaxName><IFaxInfo>i@x</IFaxInfo></doc>");
    FaxDocInfo doc;
    doc.set_attributes(xml.root);
    EXPECT_STREQ(doc.get_fax_number(), "0311");
    EXPECT_STREQ(doc.get_fax_name(), "HQ");
    EXPECT_STREQ(doc.get_ifax_info(), "i@x");
}

TEST(DocReader, FaxDocumentMissingKeysEmptyTheirFields) {
    Xml xml("<doc><FaxName>HQ</FaxName><FaxNumber/></doc>");
    FaxDocInfo doc;
    doc.set_fax_number("old");
    doc.set_ifax_info("old");
    LogCapture log;
    doc.set_attributes(xml.root);
    EXPECT_STREQ(doc.get_fax_number(), "");
    EXPECT_STREQ(doc.get_fax_name(), "HQ");
    EXPECT_STREQ(doc.get_ifax_info(), "");
    EXPECT_EQ(log.count_message("Not found tag[FaxNumber]"), 1);
    EXPECT_EQ(log.count_message("Not found tag[IFaxInfo]"), 1);
    EXPECT_EQ(log.count_message("Skip Tag [FaxNumber]"), 1);
}

struct WalkCase {
    const char* what;
    const char* xml;
    const char* name;
    unsigned pages;
    unsigned size;
    const char* timestamp;
    const char* resolution;
    COLOR_MODE color;
};
class DocWalk : public ::testing::TestWithParam<WalkCase> {};
TEST_P(DocWalk, FillsTheBaseFieldsThroughTheGroups) {
    const WalkCase& c = GetParam();
    Xml xml(c.xml);
    FaxDocInfo doc;
    doc.set_page_size("kept");
    doc.set_fax_number("kept");
    doc.set_attributes2(xml.root);
    EXPECT_STREQ(doc.get_name(), c.name) << c.what;
    EXPECT_EQ(doc.get_total_page(), c.pages) << c.what;
    EXPECT_EQ(doc.get_data_size(), c.size) << c.what;
    EXPECT_STREQ(doc.get_timestamp(), c.timestamp) << c.what;
    EXPECT_STREQ(doc.get_resolution(), c.resolution) << c.what;
    EXPECT_EQ(doc.get_color_mode(), c.color) << c.what;
    EXPECT_STREQ(doc.get_page_size(), "kept") << c.what;
    EXPECT_STREQ(doc.get_fax_number(), "kept") << c.what;
}
INSTANTIATE_TEST_SUITE_P(
    Documents, DocWalk,
    ::testing::Values(
        WalkCase{"flat",
                 "<d><name>N</name><page_count>3</page_count><data_size>1024</data_size>"
                 "<final_modify_date>2024/01/02 03:04:05</final_modify_date>"
                 "<resolution>RESOLUTION_200X200</resolution><form>GRAY</form>"
                 "<page_size>A4</page_size><FaxNumber>9</FaxNumber></d>",
                 "N", 3, 1024, "2024/01/02 03:04:05", "RESOLUTION_200X200", COLOR_MODE_GRAY},
        WalkCase{"two levels down",
                 "<d><common><document_information><name>deep</name></document_information>"
                 "</common></d>",
                 "deep", 0, 0, "", "", COLOR_MODE_UNKNOWN},
        WalkCase{"all four groups",
                 "<d><common><name>c</name></common><preview_data><page_count>2</page_count>"
                 "</preview_data><data><data_size>7</data_size></data><document_information>"
                 "<form>MIXED</form></document_information></d>",
                 "c", 2, 7, "", "", COLOR_MODE_MIXED},
        WalkCase{"later child wins, siblings after a group still read",
                 "<d><name>first</name><common><name>second</name></common><form>COLOR</form></d>",
                 "second", 0, 0, "", "", COLOR_MODE_COLOR},
        WalkCase{"other elements are not descended into",
                 "<d><other><name>hidden</name></other><form>MONOCHROME</form></d>", "", 0, 0, "",
                 "", COLOR_MODE_MONOCHROME},
        WalkCase{"colour in mixed case", "<d><form>Color</form></d>", "", 0, 0, "", "",
                 COLOR_MODE_UNKNOWN},
        WalkCase{"numbers read as atoi does",
                 "<d><page_count>12abc</page_count><data_size>x</data_size></d>", "", 12, 0, "", "",
                 COLOR_MODE_UNKNOWN},
        WalkCase{"empty elements", "<d><name/><form/><common/></d>", "", 0, 0, "", "",
                 COLOR_MODE_UNKNOWN},
        WalkCase{"prefixed names", "<p:d xmlns:p='urn:x'><p:common><p:name>q</p:name></p:common></p:d>",
                 "q", 0, 0, "", "", COLOR_MODE_UNKNOWN}));

TEST(DocWalk, DeepNestingDoesNotExhaustTheStack) {
    const int depth = 50000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<common>";
    text += "<name>bottom</name>";
    for (int i = 0; i < depth; ++i) text += "</common>";
    Xml xml("<d>" + text + "</d>");
    UserDocInfo doc;
    doc.set_attributes2(xml.root);
    EXPECT_STREQ(doc.get_name(), "bottom");
}

TEST(DocWalk, NullNodeChangesNothing) {
    UserDocInfo doc = named("kept");
    doc.set_attributes2(XmlNode());
    EXPECT_STREQ(doc.get_name(), "kept");
}

TEST(UserReader, MapFillsAllFourAndMissingKeysAreEmptiedAndLogged) {
    Xml full(
        "<u><UserID>7</UserID><UserLoginName>jdoe</UserLoginName><UserName>John</UserName>"
        "<UserNameKana>JON</UserNameKana></u>");
    UserInfo user;
    user.set_attributes(full.root);
    EXPECT_STREQ(user.get_user_id(), "7");
    EXPECT_STREQ(user.get_user_login_name(), "jdoe");
    EXPECT_STREQ(user.get_user_name(), "John");
    EXPECT_STREQ(user.get_user_name_kana(), "JON");

    Xml partial("<u><UserName>Jane</UserName></u>");
    LogCapture log;
    user.set_attributes(partial.root);
    EXPECT_STREQ(user.get_user_id(), "");
    EXPECT_STREQ(user.get_user_login_name(), "");
    EXPECT_STREQ(user.get_user_name(), "Jane");
    EXPECT_STREQ(user.get_user_name_kana(), "");
    for (const char* key : {"UserID", "UserLoginName", "UserNameKana"})
        EXPECT_EQ(log.count_message(std::string("Not found tag[") + key + "]"), 1) << key;
    EXPECT_EQ(log.count_message("Not found tag[UserName]"), 0);
}

TEST(UserReader, ElementsFillOnlyWhatTheyName) {
    UserInfo user;
    user.set_user_login_name("login-before");
    user.set_user_name_kana("kana-before");
    Xml row("<row><id>42</id><user_name>Ann</user_name><UserID>x</UserID></row>");
    user.set_attributes2(row.root);
    EXPECT_STREQ(user.get_user_id(), "42");
    EXPECT_STREQ(user.get_user_name(), "Ann");
    EXPECT_STREQ(user.get_user_login_name(), "login-before");
    EXPECT_STREQ(user.get_user_name_kana(), "kana-before");

    Xml rest("<row><login_user_name>ann</login_user_name><furigana>AN</furigana></row>");
    user.set_attributes2(rest.root);
    EXPECT_STREQ(user.get_user_login_name(), "ann");
    EXPECT_STREQ(user.get_user_name_kana(), "AN");
    EXPECT_STREQ(user.get_user_id(), "42");
    user.set_attributes2(XmlNode());
    EXPECT_STREQ(user.get_user_id(), "42");
}

}  // namespace
