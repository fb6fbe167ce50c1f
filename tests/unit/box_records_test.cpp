// Box records: defaults, copies, comparisons, text forms and the legacy readers.
#include <gtest/gtest.h>

#include <corvane/box_records.h>
#include <corvane/request.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/log_capture.h"
#include "unit/xml_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::Xml;

namespace corvane {
// Failure messages show a path in its text form.
void PrintTo(const BoxPath& path, std::ostream* os) { *os << path.toString(); }
}  // namespace corvane

namespace {

TEST(BoxRecordDefaults, UserBoxWithEmptyNumber) {
    const BoxPath path;
    const BoxHandle handle;
    const BoxInfo info;
    const FaxSendBoxInfo fax;
    const BoxListInfo row;
    const BoxRemoveResult removed;
    for (BOX_TYPE t : {path.get_type(), handle.get_type(), info.get_type(),
                       fax.BaseBoxInfo::get_type(), row.get_type(), removed.box_path.get_type()})
        EXPECT_EQ(t, BOX_TYPE_USER);
    for (const char* no : {path.get_no(), handle.get_no(), info.get_no(), fax.get_no(),
                           row.get_no(), removed.box_path.get_no()})
        EXPECT_STREQ(no, "");
    EXPECT_STREQ(handle.get_pass(), "");
    EXPECT_TRUE(row.get_password_required());
    EXPECT_EQ(info.get_security_mode(), SECURITY_MODE_UNKNOWN);
    EXPECT_EQ(info.get_owner_type(), OWNER_TYPE_UNKNOWN);
    EXPECT_FALSE(info.get_overwrite());
    EXPECT_FALSE(fax.is_auto_delete());
    EXPECT_STREQ(removed.error_code.c_str(), "");
}

TEST(BoxPathText, TypeTextOfTheReservedAndUnknownTypes) {
    EXPECT_STREQ(BoxPath(BOX_TYPE_RESERVED, "1").get_type_str(), "");
    EXPECT_STREQ(BoxPath(BOX_TYPE_UNKNOWN, "1").get_type_str(), "unknown");
    EXPECT_STREQ(BoxHandle(BOX_TYPE_FAX_POLLING, nullptr, nullptr).get_type_str(), "FAX_POLLING");
    EXPECT_STREQ(BoxPath(BOX_TYPE_USER, nullptr).get_no(), "");
}

struct OrderCase {
    BoxPath left, right;
    bool equal, less;
};
class BoxPathOrder : public ::testing::TestWithParam<OrderCase> {};
TEST_P(BoxPathOrder, EqualityIsExactAndOrderIsTypeThenNumber) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(c.left == c.right, c.equal) << c.left.toString() << " " << c.right.toString();
    EXPECT_EQ(c.left < c.right, c.less) << c.left.toString() << " " << c.right.toString();
    if (c.equal) {
        EXPECT_FALSE(c.right < c.left);
    } else {
        EXPECT_NE(c.left < c.right, c.right < c.left);  // exactly one way round
    }
    // Records built on the paths compare as their paths do, whatever else they hold.
    BoxInfo a(c.left), b(c.right);
    a.set_name("a");
    b.set_name("b");
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(a < b, c.less);
    BoxListInfo ra, rb;
    ra.set_type(c.left.get_type());
    ra.set_no(c.left.get_no());
    rb.set_type(c.right.get_type());
    rb.set_no(c.right.get_no());
    ra.set_password_required(false);
    EXPECT_EQ(ra == rb, c.equal);
    EXPECT_EQ(ra < rb, c.less);
}
INSTANTIATE_TEST_SUITE_P(
    Pairs, BoxPathOrder,
    ::testing::Values(
        OrderCase{{BOX_TYPE_USER, "1"}, {BOX_TYPE_USER, "1"}, true, false},
        OrderCase{{BOX_TYPE_USER, "1"}, {BOX_TYPE_USER, "01"}, false, false},
        OrderCase{{BOX_TYPE_USER, "01"}, {BOX_TYPE_USER, "1"}, false, true},
        OrderCase{{BOX_TYPE_USER, "1"}, {BOX_TYPE_USER, "1 "}, false, true},
        OrderCase{{BOX_TYPE_USER, "9"}, {BOX_TYPE_FAX_CONFIDENTIAL_RX, "1"}, false, true},
        OrderCase{{BOX_TYPE_FAX_CONFIDENTIAL_RX, "1"}, {BOX_TYPE_USER, "9"}, false, false},
        OrderCase{{BOX_TYPE_USER, "5"}, {BOX_TYPE_FAX_CONFIDENTIAL_RX, "5"}, false, true}));

TEST(BoxPathOrder, PathsLiveInOrderedContainers) {
    const std::set<BoxPath> paths{{BOX_TYPE_FAX_CONFIDENTIAL_RX, "1"}, {BOX_TYPE_USER, "2"},
                                  {BOX_TYPE_USER, "02"},             {BOX_TYPE_USER, "2"},
                                  {BOX_TYPE_USER, "10"},             {BOX_TYPE_UNKNOWN, "9"}};
    std::vector<std::string> seen;
    for (const BoxPath& p : paths) seen.push_back(std::string(p.get_type_str()) + ":" + p.get_no());
    EXPECT_EQ(seen, (std::vector<std::string>{"unknown:9", "USER:02", "USER:10", "USER:2",
                                              "FAX_CONFIDENTIAL_RX:1"}));
}

BoxInfo filled_box() {
    BoxInfo info(BoxPath(BOX_TYPE_FAX_CONFIDENTIAL_RX, "0042"));
    info.set_name("Sales");
    info.set_kana_name("SEERUSU");
    info.set_pass("s3cr3t");
    info.set_owner_id("u7");
    info.set_security_mode(SECURITY_MODE_SHARED);
    info.set_owner_type(OWNER_TYPE_NETWORK_USER);
    info.set_disk_quota(100);
    info.set_preservation_period(3);
    info.set_amount_of_use(5);
    info.set_change_password(true);
    info.set_overwrite(true);
    return info;
}

TEST(BoxInfoCopy, CopiesEveryFieldAndSurvivesSelfAssignment) {
    const BoxInfo original = filled_box();
    BoxInfo copy;
    copy = original;
    BoxInfo& self = copy;
    copy = self;
    const BoxInfo constructed(original);
    for (const BoxInfo* b : {static_cast<const BoxInfo*>(&copy), &constructed}) {
        EXPECT_TRUE(*b == original);
        EXPECT_STREQ(b->get_name(), "Sales");
        EXPECT_STREQ(b->get_kana_name(), "SEERUSU");
        EXPECT_STREQ(b->get_pass(), "s3cr3t");
        EXPECT_STREQ(b->get_owner_id(), "u7");
        EXPECT_EQ(b->get_security_mode(), SECURITY_MODE_SHARED);
        EXPECT_EQ(b->get_owner_type(), OWNER_TYPE_NETWORK_USER);
        EXPECT_EQ(b->get_disk_quota(), 100u);
        EXPECT_EQ(b->get_preservation_period(), 3u);
        EXPECT_EQ(b->get_amount_of_use(), 5u);
        EXPECT_TRUE(b->get_change_password());
        EXPECT_TRUE(b->get_overwrite());
    }
    EXPECT_EQ(copy.toString(), original.toString());
}

TEST(FaxSendBoxInfoCopy, CopiesPathAndBothFlags) {
    FaxSendBoxInfo original(BoxPath(BOX_TYPE_FAX_POLLING, "0"));
    original.set_auto_delete(true);
    original.set_overwrite_faxsend(true);
    FaxSendBoxInfo copy;
    copy = original;
    FaxSendBoxInfo& self = copy;
    copy = self;
    EXPECT_TRUE(copy.get_overwrite_faxsend());
    EXPECT_TRUE(copy.is_auto_delete());
    EXPECT_EQ(copy.BaseBoxInfo::get_type(), BOX_TYPE_FAX_POLLING);
    EXPECT_STREQ(FaxSendBoxInfo(original).get_no(), "0");
}

TEST(FaxSendBoxInfoType, OwnGetTypeIsPollingWhileThePathStaysUser) {
    const FaxSendBoxInfo fax;
    const BaseBoxInfo& base = fax;
    EXPECT_EQ(fax.get_type(), BOX_TYPE_FAX_POLLING);
    EXPECT_EQ(base.get_type(), BOX_TYPE_USER);
    EXPECT_EQ(fax.toString(), "<FaxSendBoxInfo> (Type[USER] AutoDelete[false]) OverWrite[false]");
}

TEST(BoxRecordText, ExactFormsWithThePasswordMasked) {
    const BoxInfo info = filled_box();
    EXPECT_EQ(info.toString(),
              "<BoxInfo> (Type[FAX_CONFIDENTIAL_RX] No[0042] Name[Sales] Kana[SEERUSU] OwnerID[u7] "
              "OwnerType[NETWORK_USER] BoxPass[****] Delete[3] Security[SHARED] "
              "Disk([Quota[100] Amount[5]) OverWrite[true]");
    EXPECT_EQ(info.toString().find("s3cr3t"), std::string::npos);
    EXPECT_EQ(BoxInfo().toString(),
              "<BoxInfo> (Type[USER] No[] Name[] Kana[] OwnerID[] OwnerType[unknown] BoxPass[****] "
              "Delete[0] Security[unknown] Disk([Quota[0] Amount[0]) OverWrite[false]");

    EXPECT_EQ(BoxPath(BOX_TYPE_USER, "12").toString(), "<BoxPath> (Type[USER] BoxNo[12])");

    FaxSendBoxInfo fax(BoxPath(BOX_TYPE_FAX_POLLING, ""));
    fax.set_auto_delete(true);
    EXPECT_EQ(fax.toString(),
              "<FaxSendBoxInfo> (Type[FAX_POLLING] AutoDelete[true]) OverWrite[false]");

    BoxListInfo row;
    row.set_no("3");
    row.set_name("N");
    row.set_owner_id("o");
    row.set_owner_type(OWNER_TYPE_LOCAL_USER);
    row.set_security_mode(SECURITY_MODE_PRIVATE);
    EXPECT_EQ(row.toString(),
              "<BoxListInfo> (Type[USER] No[3] Name[N] OwnerID[o] OwnerType[LOCAL_USER] "
              "Security[PRIVATE] PassRequired[true])");

    BoxRemoveResult removed;
    removed.box_path = BoxPath(BOX_TYPE_FAX_CONFIDENTIAL_RX, "3");
    removed.error_code = "6";
    EXPECT_EQ(removed.toString(),
              "<BoxRemoveResult> ErrCode[6] <BoxPath> (Type[FAX_CONFIDENTIAL_RX] BoxNo[3])");
}

TEST(BoxRecordText, LongTextsAreNotCut) {
    BoxInfo info;
    const std::string name(5000, 'n');
    info.set_name(name.c_str());
    const std::string text = info.toString();
    EXPECT_NE(text.find("Name[" + name + "]"), std::string::npos);
    const std::string tail = "OverWrite[false]";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(BoxRecordText, UncheckedEnumerationsPrintAsEmptyText) {
    BoxInfo info(BoxPath(static_cast<BOX_TYPE>(9), "1"));
    info.set_security_mode(static_cast<SECURITY_MODE>(-4));
    EXPECT_NE(info.toString().find("(Type[] No[1]"), std::string::npos) << info.toString();
    EXPECT_NE(info.toString().find("Security[] "), std::string::npos) << info.toString();
}

// --- legacy readers -------------------------------------------------------------------------

TEST(BoxInfoReader, AppliesEveryKeyOfTheMap) {
    Xml xml(
        "<BOX><name>Sales</name><BoxNameKana>K</BoxNameKana><owner>u1</owner>"
        "<password>pw</password><permission_setting>PRIVATE</permission_setting>"
        "<owner_type>LOCAL_USER</owner_type><quota_size>3000000000</quota_size>"
        "<AutoDelete>12abc</AutoDelete><BoxUsage>5</BoxUsage><other>x</other></BOX>");
    LogCapture log;
    BoxInfo info;
    info.set_attributes(xml.root);
    EXPECT_STREQ(info.get_name(), "Sales");
    EXPECT_STREQ(info.get_kana_name(), "K");
    EXPECT_STREQ(info.get_owner_id(), "u1");
    EXPECT_STREQ(info.get_pass(), "pw");
    EXPECT_EQ(info.get_security_mode(), SECURITY_MODE_PRIVATE);
    EXPECT_EQ(info.get_owner_type(), OWNER_TYPE_LOCAL_USER);
    EXPECT_EQ(info.get_disk_quota(), 3000000000u);
    EXPECT_EQ(info.get_preservation_period(), 12u);
    EXPECT_EQ(info.get_amount_of_use(), 5u);
    EXPECT_EQ(log.text().find("Not found tag"), std::string::npos) << log.text();
}

TEST(BoxInfoReader, MissingKeysEmptyTextsResetEnumerationsAndKeepNumbers) {
    BoxInfo info = filled_box();
    Xml xml("<BOX><unrelated>1</unrelated></BOX>");
    LogCapture log;
    info.set_attributes(xml.root);
    EXPECT_STREQ(info.get_name(), "");
    EXPECT_STREQ(info.get_kana_name(), "");
    EXPECT_STREQ(info.get_owner_id(), "");
    EXPECT_STREQ(info.get_pass(), "");
    EXPECT_EQ(info.get_security_mode(), SECURITY_MODE_UNKNOWN);
    EXPECT_EQ(info.get_owner_type(), OWNER_TYPE_UNKNOWN);
    EXPECT_EQ(info.get_disk_quota(), 100u);
    EXPECT_EQ(info.get_preservation_period(), 3u);
    EXPECT_EQ(info.get_amount_of_use(), 5u);
    for (const char* key : {"name", "BoxNameKana", "owner", "password", "permission_setting",
                            "owner_type", "quota_size", "AutoDelete", "BoxUsage"})
        EXPECT_EQ(log.count_message(std::string("Not found tag[") + key + "]"), 1) << key;
    // The path is not the reader's business.
    EXPECT_EQ(info.get_type(), BOX_TYPE_FAX_CONFIDENTIAL_RX);
    EXPECT_STREQ(info.get_no(), "0042");
}

TEST(BoxInfoReader, NullNodeReadsAsEmpty) {
    BoxInfo info = filled_box();
    info.set_attributes(XmlNode());
    EXPECT_STREQ(info.get_name(), "");
    EXPECT_EQ(info.get_disk_quota(), 100u);
}

struct ModeCase {
    const char* security;
    const char* owner;
    SECURITY_MODE expected_security;
    OWNER_TYPE expected_owner;
};
class BoxModeText : public ::testing::TestWithParam<ModeCase> {};
TEST_P(BoxModeText, OnlyTheExactTextsSelectAValue) {
    const ModeCase& c = GetParam();
    const std::string xml = std::string("<r><i><permission_setting>") + c.security +
                            "</permission_setting><owner_type>" + c.owner +
                            "</owner_type></i><a>NONE</a></r>";
    Xml doc(xml);
    BoxInfo info = filled_box();
    info.set_attributes(doc.root.first_child());
    EXPECT_EQ(info.get_security_mode(), c.expected_security) << c.security;
    EXPECT_EQ(info.get_owner_type(), c.expected_owner) << c.owner;
    BoxListInfo row;
    row.set_security_mode(SECURITY_MODE_SHARED);
    row.set_attributes(doc.root);
    EXPECT_EQ(row.get_security_mode(), c.expected_security) << c.security;
    EXPECT_EQ(row.get_owner_type(), c.expected_owner) << c.owner;
}
INSTANTIATE_TEST_SUITE_P(
    Texts, BoxModeText,
    ::testing::Values(
        ModeCase{"PRIVATE", "LOCAL_USER", SECURITY_MODE_PRIVATE, OWNER_TYPE_LOCAL_USER},
        ModeCase{"SHARED", "NETWORK_USER", SECURITY_MODE_SHARED, OWNER_TYPE_NETWORK_USER},
        ModeCase{"private", "local_user", SECURITY_MODE_UNKNOWN, OWNER_TYPE_UNKNOWN},
        ModeCase{"PRIVATE ", "unknown", SECURITY_MODE_UNKNOWN, OWNER_TYPE_UNKNOWN},
        // An empty element has no text child: it is skipped, so the key is missing.
        ModeCase{"", "", SECURITY_MODE_UNKNOWN, OWNER_TYPE_UNKNOWN}));

struct FlagCase {
    const char* xml;
    bool expected;
};
class FaxSendAutoDelete : public ::testing::TestWithParam<FlagCase> {};
TEST_P(FaxSendAutoDelete, IsTrueExactlyForTrue) {
    Xml xml(GetParam().xml);
    FaxSendBoxInfo fax;
    fax.set_auto_delete(!GetParam().expected);
    fax.set_attributes(xml.root);
    EXPECT_EQ(fax.is_auto_delete(), GetParam().expected) << GetParam().xml;
}
INSTANTIATE_TEST_SUITE_P(Texts, FaxSendAutoDelete,
                         ::testing::Values(FlagCase{"<b><SendAutoDelete>true</SendAutoDelete></b>", true},
                                           FlagCase{"<b><SendAutoDelete>TRUE</SendAutoDelete></b>", false},
                                           FlagCase{"<b><SendAutoDelete>1</SendAutoDelete></b>", false},
                                           FlagCase{"<b/>", false}));

TEST(BoxListReader, ReadsSettingsFromTheFirstChildAndPasswordFromTheSecond) {
    Xml xml(
        "<row><info><name>N</name><owner>o</owner><owner_type>NETWORK_USER</owner_type>"
        "<permission_setting>SHARED</permission_setting></info><access>PASSWORD</access></row>");
    BoxListInfo row;
    row.set_password_required(false);
    row.set_attributes(xml.root);
    EXPECT_STREQ(row.get_name(), "N");
    EXPECT_STREQ(row.get_owner_id(), "o");
    EXPECT_EQ(row.get_owner_type(), OWNER_TYPE_NETWORK_USER);
    EXPECT_EQ(row.get_security_mode(), SECURITY_MODE_SHARED);
    EXPECT_TRUE(row.get_password_required());
}

class BoxListPassword : public ::testing::TestWithParam<FlagCase> {};
TEST_P(BoxListPassword, SecondChildMustSayPassword) {
    Xml xml(GetParam().xml);
    LogCapture log;
    BoxListInfo row;
    row.set_name("before");
    row.set_attributes(xml.root);
    EXPECT_EQ(row.get_password_required(), GetParam().expected) << GetParam().xml;
    EXPECT_STREQ(row.get_name(), "") << GetParam().xml;
    EXPECT_EQ(log.count_message("Not found tag[name]"), 1) << GetParam().xml;
}
INSTANTIATE_TEST_SUITE_P(
    Shapes, BoxListPassword,
    ::testing::Values(FlagCase{"<row><info/><a>PASSWORD</a></row>", true},
                      FlagCase{"<row><info/><a>password</a></row>", false},
                      FlagCase{"<row><info/><a>NONE</a></row>", false},
                      FlagCase{"<row><info/></row>", false},  // no second child
                      FlagCase{"<row/>", false},              // no child at all
                      FlagCase{"<row>PASSWORD</row>", false}, // a text where the settings belong
                      FlagCase{"<row><info><x><name>deep</name></x></info><a>PASSWORD</a></row>",
                               true}));

class BoxListAccessPermission : public ::testing::TestWithParam<FlagCase> {};
TEST_P(BoxListAccessPermission, PasswordOrTrueRequireThePassword) {
    Xml xml(GetParam().xml);
    BoxListInfo row;
    row.set_password_required(!GetParam().expected);
    row.set_attributes_AccessPermition(xml.root);
    EXPECT_EQ(row.get_password_required(), GetParam().expected) << GetParam().xml;
}
INSTANTIATE_TEST_SUITE_P(
    Texts, BoxListAccessPermission,
    ::testing::Values(FlagCase{"<r><access_permission>PASSWORD</access_permission></r>", true},
                      FlagCase{"<r><access_permission>true</access_permission></r>", true},
                      FlagCase{"<r><access_permission>false</access_permission></r>", false},
                      FlagCase{"<r><access_permission>Password</access_permission></r>", false},
                      FlagCase{"<r><other>true</other></r>", false}));

struct BaseInfoCase {
    const char* xml;
    BOX_TYPE type;
    const char* number;
    const char* log;  // the one line expected, or null for none
};
const BoxPath ORIGINAL(BOX_TYPE_UNKNOWN, "orig");

class BoxBaseInfoReader : public ::testing::TestWithParam<BaseInfoCase> {};
TEST_P(BoxBaseInfoReader, ReadsTypeAndNumberAttributesTogether) {
    const BaseInfoCase& c = GetParam();
    Xml xml(c.xml);
    LogCapture log;
    BoxPath path = ORIGINAL;
    path.set_box_base_info(xml.root);
    EXPECT_EQ(path, BoxPath(c.type, c.number)) << c.xml << " gave " << path.toString();
    if (c.log) {
        EXPECT_EQ(log.count_message(c.log), 1) << log.text();
    }
    EXPECT_EQ(log.lines().size(), c.log ? 1u : 0u) << log.text();
}
INSTANTIATE_TEST_SUITE_P(
    Nodes, BoxBaseInfoReader,
    ::testing::Values(
        BaseInfoCase{R"(<BoxBaseInfo type="USER" number="7"/>)", BOX_TYPE_USER, "7", nullptr},
        BaseInfoCase{R"(<p:BoxBaseInfo xmlns:p="urn:x" type="FAX_CONFIDENTIAL_RX" number="03"/>)",
                     BOX_TYPE_FAX_CONFIDENTIAL_RX, "03", nullptr},
        BaseInfoCase{R"(<BoxBaseInfo type="FAX_POLLING" number="3"/>)", BOX_TYPE_UNKNOWN, "orig",
                     nullptr},
        BaseInfoCase{R"(<BoxBaseInfo number="3"/>)", BOX_TYPE_UNKNOWN, "orig", "Not found tag[type]"},
        BaseInfoCase{R"(<BoxBaseInfo type="USER"/>)", BOX_TYPE_UNKNOWN, "orig",
                     "Not found tag[number]"},
        BaseInfoCase{R"(<BoxBaseInfo type="USER" number=""/>)", BOX_TYPE_USER, "", nullptr},
        BaseInfoCase{R"(<Other type="USER" number="3"/>)", BOX_TYPE_UNKNOWN, "orig", nullptr}));

TEST(BoxBaseInfoReader, RecordsPassTheNodeToTheirPath) {
    Xml xml(R"(<BoxBaseInfo type="FAX_CONFIDENTIAL_RX" number="5"/>)");
    BoxInfo info;
    info.set_box_base_info(xml.root);
    BoxListInfo row;
    row.set_box_base_info(xml.root);
    EXPECT_EQ(std::as_const(info).get_box_path(), BoxPath(BOX_TYPE_FAX_CONFIDENTIAL_RX, "5"));
    EXPECT_EQ(row.get_type(), BOX_TYPE_FAX_CONFIDENTIAL_RX);
    EXPECT_STREQ(row.get_no(), "5");
    BoxPath path = ORIGINAL;
    path.set_box_base_info(XmlNode());
    EXPECT_EQ(path, ORIGINAL);
}

class BoxBaseInfo3Reader : public ::testing::TestWithParam<BaseInfoCase> {};
TEST_P(BoxBaseInfo3Reader, ScansUpToFiveChildrenAndAlwaysSetsBoth) {
    const BaseInfoCase& c = GetParam();
    Xml xml(c.xml);
    LogCapture log;
    BoxListInfo row;
    row.set_type(ORIGINAL.get_type());
    row.set_no(ORIGINAL.get_no());
    row.set_box_base_info3(xml.root);
    EXPECT_EQ(row.get_type(), c.type) << c.xml;
    EXPECT_STREQ(row.get_no(), c.number) << c.xml;
    if (c.log) {
        EXPECT_EQ(log.count_message(c.log), 1) << log.text();
    }
    EXPECT_EQ(log.lines().size(), c.log ? 1u : 0u) << log.text();
}
INSTANTIATE_TEST_SUITE_P(
    Nodes, BoxBaseInfo3Reader,
    ::testing::Values(
        BaseInfoCase{"<information><type>USER</type><number>12</number></information>",
                     BOX_TYPE_USER, "12", nullptr},
        BaseInfoCase{"<common><number>5</number><type>FAX_CONFIDENTIAL_RX</type></common>",
                     BOX_TYPE_FAX_CONFIDENTIAL_RX, "5", nullptr},
        BaseInfoCase{"<information><a>1</a><number>9</number><b/></information>", BOX_TYPE_UNKNOWN,
                     "9", nullptr},
        BaseInfoCase{"<information><type>FAX_POLLING</type></information>", BOX_TYPE_UNKNOWN, "",
                     nullptr},
        BaseInfoCase{"<information><a/><b/><c/><d/><e/><number>6</number></information>",
                     BOX_TYPE_UNKNOWN, "", nullptr},
        BaseInfoCase{"<information><x><type>USER</type></x><number>3</number></information>",
                     BOX_TYPE_UNKNOWN, "3", nullptr},
        BaseInfoCase{"<information/>", BOX_TYPE_UNKNOWN, "", nullptr},
        BaseInfoCase{"<box><type>USER</type><number>1</number></box>", BOX_TYPE_UNKNOWN, "orig",
                     "Tag should be [information]. INVALID TAG:[box]"}));

TEST(BoxBaseInfo4Reader, SetsThePollingTypeAndKeepsTheNumber) {
    Xml xml("<anything><type>USER</type></anything>");
    BoxPath path(BOX_TYPE_USER, "8");
    path.set_box_base_info4(xml.root);
    EXPECT_EQ(path, BoxPath(BOX_TYPE_FAX_POLLING, "8"));
    BoxPath other;
    other.set_box_base_info4(XmlNode());
    EXPECT_EQ(other.get_type(), BOX_TYPE_FAX_POLLING);
}

// --- the box of a document-removal request ---------------------------------------------------

SoapParam identification(const char* type, const char* number) {
    SoapParam p("identification_information");
    p.add_child("type", type, VT_EMPTY);
    p.add_child("number", number, VT_EMPTY);
    p.add_child("password", "pw", VT_EMPTY);
    return p;
}

struct RemovalCase {
    const char* what;
    SERVICE_ID id;
    std::vector<SoapParam> params;
    int index;
    int has_box_identification;
    BOX_TYPE type;
    const char* number;
};
class RemovalRequestBox : public ::testing::TestWithParam<RemovalCase> {};
TEST_P(RemovalRequestBox, FollowsTheMethodAndTheIdentification) {
    const RemovalCase& c = GetParam();
    RequestInfo request(c.id, 1, "mfp.test", false);
    for (const SoapParam& p : c.params) request.add_param(p);
    BoxPath path = ORIGINAL;
    path.set_box_base_info2(request, c.index, c.has_box_identification);
    EXPECT_EQ(path, BoxPath(c.type, c.number)) << c.what << " gave " << path.toString();
}
INSTANTIATE_TEST_SUITE_P(
    Requests, RemovalRequestBox,
    ::testing::Values(
        RemovalCase{"user box", SID_DELETE_DOCUMENT,
                    {identification("USER", "12"), SoapParam("name", "doc")}, 0, 1, BOX_TYPE_USER,
                    "12"},
        RemovalCase{"fax box, all documents", SID_DELETE_ALL_DOCUMENT,
                    {identification("FAX_CONFIDENTIAL_RX", "3")}, 0, 1,
                    BOX_TYPE_FAX_CONFIDENTIAL_RX, "3"},
        RemovalCase{"polling text in a box request", SID_DELETE_DOCUMENT,
                    {identification("FAX_POLLING", "1")}, 0, 1, BOX_TYPE_UNKNOWN, "orig"},
        RemovalCase{"identification without children", SID_DELETE_DOCUMENT,
                    {SoapParam("identification_information")}, 0, 1, BOX_TYPE_UNKNOWN, "orig"},
        RemovalCase{"index past the parameters", SID_DELETE_DOCUMENT,
                    {identification("USER", "12")}, 4, 1, BOX_TYPE_UNKNOWN, "orig"},
        RemovalCase{"negative index", SID_DELETE_DOCUMENT, {identification("USER", "12")}, -1, 1,
                    BOX_TYPE_UNKNOWN, "orig"},
        // The polling box has no number: the document name does not become one.
        RemovalCase{"polling document", SID_DELETE_POLLINGBOX_DOCUMENT,
                    {SoapParam("name", "page1")}, 0, 0, BOX_TYPE_FAX_POLLING, ""},
        RemovalCase{"all polling documents", SID_DELETE_ALL_POLLINGBOX_DOCUMENT,
                    {SoapParam("name", "ignored")}, 0, 0, BOX_TYPE_FAX_POLLING, ""},
        RemovalCase{"polling, flagged as identified", SID_DELETE_POLLINGBOX_DOCUMENT,
                    {SoapParam("name", "page1")}, 0, 1, BOX_TYPE_FAX_POLLING, ""},
        RemovalCase{"another method", SID_GET_DETAIL_BOX_INFORMATION,
                    {identification("USER", "12")}, 0, 1, BOX_TYPE_UNKNOWN, "orig"}));

}  // namespace
