// Document removal, renaming and moving against the simulator: what the calls put on the wire,
// what the device did to its documents, and what the results report.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/sent_requests.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::sent_requests;
using corvane_test::SentRequest;
using corvane_test::SimClient;
using sim::Document;
using sim::Fault;

namespace {

// SetUp writes these onto the two boxes and TearDown searches the log for the same texts, so they
// must be strings that could not turn up in a log line by chance.
const char kUserPass[] = "Pw-change-user-5147";
const char kFaxPass[] = "Pw-change-fax-6258";
// Box types as the simulator's find_box and documents_of take them. They are separate from the
// client's BOX_TYPE_ values, and names_in reads a negative type as the polling box.
constexpr int kWireUser = 0;
constexpr int kWireFax = 1;

// 会議資料, 見積書 and 議事録 in UTF-8 and in Shift_JIS; the Shift_JIS forms hold trail bytes
// that are ASCII letters and signs, which a conversion that is not byte-exact would show.
const char kMeetingUtf8[] = "\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99";
// Must spell the same text as kMeetingUtf8, since the cases send one form and expect the other.
// Its second character is 8b 63, whose trail byte 0x63 is also the ASCII letter c.
const char kMeetingSjis[] = "\x89\xef\x8b\x63\x8e\x91\x97\xbf";
const char kEstimateUtf8[] = "\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8";
const char kEstimateSjis[] = "\x8c\xa9\x90\xcf\x8f\x91";
const char kMinutesUtf8[] = "\xe8\xad\xb0\xe4\xba\x8b\xe9\x8c\xb2";
// Here 8b 63 ends in c and 98 5e ends in the sign ^, so a conversion that treated bytes below 0x80
// as characters of their own would break this name in two places. The estimate text above has no
// such trail byte.
const char kMinutesSjis[] = "\x8b\x63\x8e\x96\x98\x5e";

// Expected messages are compared whole with the logged one, so the spacing counts too, including
// the two spaces after the dash.
const char* const kNotKind = "Invalid parameter [[BoxType] -  value is invalid]";
const char* const kEmptyName = "Invalid parameter [[] - Is Null.]";

// One document a removal kept: its name as the host gave it and the device's result code as text.
// The equality operator lets whole lists of rows be compared in one EXPECT_EQ.
struct Row {
    std::string name, code;
    bool operator==(const Row& o) const { return name == o.name && code == o.code; }
};
// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as Row. Without it a failed comparison would print raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.name << ", " << r.code << "}"; }

// The documents a removal reports as kept, with the device's reason for each.
std::vector<Row> rows_of(const ResultInfo_RemovedDocList& r) {
    // Name and code are read at the same index, which is what ties a reason to its document. A
    // count of zero gives an empty list, the value expected wherever the device kept nothing by
    // name.
    std::vector<Row> rows;
    for (unsigned i = 0; i < r.get_error_doc_count(); ++i) {
        const int at = static_cast<int>(i);
        rows.push_back({r.get_doc_name_at(at), r.get_result_code_at(at)});
    }
    return rows;
}

using Names = std::vector<std::string>;

// Sets the name alone; the other fields keep the defaults of Document.
Document named(const std::string& name) {
    Document d;
    d.name = name;
    return d;
}

// The texts of every child named `name` of a sent request, in order.
std::vector<std::string> texts_of(const SentRequest& s, const char* name) {
    // Looks at direct children only, so elements nested inside identification_information are not
    // picked up. An element without text adds an empty string, which keeps the count equal to the
    // number of elements sent.
    std::vector<std::string> out;
    for (pugi::xml_node c : s.request.children()) {
        std::string local = c.name();
        // Drops a namespace prefix: "ns:name" has its colon at 2, so the text from 3 on, "name",
        // is left. Without a colon find gives npos, npos + 1 wraps to 0, and the whole name stays.
        local = local.substr(local.find(':') + 1);
        if (c.type() == pugi::node_element && local == name) out.push_back(c.text().get());
    }
    return out;
}

// A started client on the sample device, whose boxes get passwords of this test that no line
// of the log may show.
class ChangeSim : public ::testing::Test {
protected:
    // Runs once the client exists but before the test body, so the device knows the passwords
    // before the first request of a test arrives. The box pointers lead into the device's state
    // and are used only while its mutex is held.
    void SetUp() override {
        std::lock_guard<std::mutex> lock(device().mutex);
        sim::Box* user = device().find_box(kWireUser, 1);
        sim::Box* fax = device().find_box(kWireFax, 1);
        // A fatal failure here leaves SetUp before the null pointers are used, and GoogleTest then
        // skips the test body.
        ASSERT_TRUE(user && fax) << "the sample boxes changed";
        user->password = kUserPass;
        fax->password = kFaxPass;
    }
    void TearDown() override {
        // The round trip test switches the code page to UTF-8 and may leave early through an
        // ASSERT. Setting it back here keeps later tests, which hand over Shift_JIS names,
        // independent of the order they run in.
        platform::set_host_code_page("CP932");
        for (const char* secret : {kUserPass, kFaxPass})
            EXPECT_FALSE(log.contains(secret)) << "a password reached the log: " << secret;
    }

    sim::DeviceState& device() { return t.sim.state(); }

    // The first result of the call's request, or null when it was refused or gave none.
    template <class R>
    std::unique_ptr<R> run(Pending<R> call) {
        // The pending call is taken by value and moved on, so a test can pass the call expression
        // directly and get the finished result back.
        return corvane_test::await_result(t, std::move(call));
    }

    // The names a box holds now, in order (the polling box for a type of -1).
    std::vector<std::string> names_in(int type, int number) {
        // Copies the names under the lock so that the caller can compare them without it. The
        // mutex is a plain std::mutex, so a test must not hold it when calling this. For a
        // negative type the number is not used, and a box that does not exist gives an empty list.
        std::lock_guard<std::mutex> lock(device().mutex);
        const std::vector<Document>* documents =
            type < 0 ? &device().polling_documents : device().documents_of(type, number);
        std::vector<std::string> names;
        if (documents)
            for (const Document& d : *documents) names.push_back(d.name);
        return names;
    }
    int count_of(int type, int number) {
        // Reads the counter stored in the box, which is a separate value from the length of its
        // document list. The tests compare the two to see that a change updated both. A missing
        // box gives -1, which no list size can equal.
        std::lock_guard<std::mutex> lock(device().mutex);
        const sim::Box* box = device().find_box(type, number);
        return box ? box->document_count : -1;
    }

    LogCapture log;  // outlives the client, so the client's last lines are captured too
    SimClient t;
};

// Carries the password that SetUp gives the box, so the simulator accepts it in the fixture's
// tests. Cases that want a refusal build their own handle with another password.
BoxHandle user_box() { return BoxHandle(BOX_TYPE_USER, "1", kUserPass); }
BoxHandle fax_box() { return BoxHandle(BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", kFaxPass); }

// ============================================================================================
// Removal
// ============================================================================================

const char* const kSalesDocs[] = {"Quarterly report", kEstimateUtf8, "Site plan"};

// One line of the removal table: the call to make, the request it should send, the result it
// should report and the documents that should remain. The cases fill it by position, so a field
// added or moved here means changing every case.
struct RemovalCase {
    const char* name;
    // Holding the call as a function lets the four removal calls, which take different arguments,
    // share one test body. It receives the fixture's client, which does not exist yet when the
    // table is built.
    std::function<Pending<ResultInfo_RemovedDocList>(MfpSoapClient&)> call;
    const char* element;  // the request element sent
    // When empty, the simulator answers from its own documents. When set, it replaces the answer
    // to the one request named by element.
    std::optional<Fault> fault;
    // What the request carried: its children, and the texts of its "name" children.
    std::vector<std::string> children;
    // These are the names in wire form, UTF-8, while rows below holds names in the host's form.
    // For a Shift_JIS case the two therefore differ for the same document.
    std::vector<std::string> sent_names;
    const char* sent_password;  // the identification's password, null for the polling box
    RESULT_CODE code;
    // The numeric error code of the result. It is 1 when single documents were kept, and stays 0
    // for a dropped connection or a 401, where the call failed without an answer from the device
    // about its boxes.
    int error_value;
    // True when the device itself refused something, be it one document or the whole request. A
    // failed transport leaves it false although the result code is not RESULT_SUCCESS.
    bool has_error;
    std::vector<Row> rows;
    BOX_TYPE type;
    // The box number is "1" when the device worked through the request, even if it kept a
    // document. It is empty when the whole request failed, and for the polling box.
    const char* number;
    int box_type;  // the box whose documents are left: wire type, or -1 for the polling box
    int box_number;
    // Order matters, since this is compared as a list with what names_in returns.
    std::vector<std::string> left;
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class DocRemoval : public ChangeSim, public ::testing::WithParamInterface<RemovalCase> {};

// Each case runs on a fixture of its own: prepare the device, make the call, then check the
// result, the one request sent and the documents left. Waiting for the result first matters,
// because the request list and the device are read only after the call has finished.
TEST_P(DocRemoval, RemovesWhatTheDeviceHasAndReportsWhatItKept) {
    const RemovalCase& c = GetParam();
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        // Filled for each case, including those that work on another box, so the polling cases
        // start from two known documents: one with a Japanese name and one in plain ASCII.
        device().polling_documents = {named(kMeetingUtf8), named("Price list")};
    }
    // Has to come before the call, or the request could be answered normally. The fault is keyed
    // by the bare element name, while the sent requests are looked up further down by that name
    // with "Request" added.
    if (c.fault) t.sim.script_fault(std::string(c.element), *c.fault);
    const auto r = run(c.call(t.client));
    ASSERT_NE(r, nullptr) << "no result";
    EXPECT_EQ(r->get_result_code(), c.code) << r->get_error_msg();
    EXPECT_EQ(static_cast<int>(r->get_error_code()), c.error_value);
    // For delete_document the fault string is "delete_documentRequest". It names the request that
    // failed, and this holds for a dropped connection as well as for a refusal by the device.
    if (c.code == RESULT_SOAP_ERROR) {
        EXPECT_EQ(r->get_fault_string(), std::string(c.element) + "Request");
    }
    // The result is loaded exactly once in each case, also when the connection dropped or the
    // status was 401.
    EXPECT_EQ(log.count_message("ResultInfo_RemovedDocList::loadXml2()"), 1);

    const std::vector<SentRequest> sent = sent_requests(t.sim, std::string(c.element) + "Request");
    // One request and no more, so a second attempt after a dropped connection or a 401 would fail
    // here. It is an ASSERT because sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].children(), c.children);
    EXPECT_EQ(texts_of(sent[0], "name"), c.sent_names);
    // Polling requests carry no identification of a box, and their sent_password is null, so these
    // comparisons apply to numbered boxes only.
    if (c.box_type >= 0) {
        EXPECT_EQ(sent[0].text("identification_information/type"),
                  c.box_type == kWireUser ? "USER" : "FAX_CONFIDENTIAL_RX");
        EXPECT_EQ(sent[0].text("identification_information/number"), "1");
        EXPECT_EQ(sent[0].text("identification_information/password"), c.sent_password);
    }

    EXPECT_EQ(r->has_error(), c.has_error);
    EXPECT_EQ(rows_of(*r), c.rows);
    EXPECT_EQ(r->get_box_type(), c.type);
    EXPECT_STREQ(r->get_box_no(), c.number);
    // Read from the device and not from the result, so a removal that is reported but not carried
    // out, or the reverse, shows up.
    EXPECT_EQ(names_in(c.box_type, c.box_number), c.left);
    if (c.box_type >= 0) {
        EXPECT_EQ(count_of(c.box_type, c.box_number), static_cast<int>(c.left.size()));
    }
}

// This and the next two helpers each set one field of a Fault and leave the rest at their
// defaults, so a case scripts a single kind of trouble.
Fault http(int status) {
    Fault f;
    f.http_status = status;
    return f;
}
Fault dropped() {
    Fault f;
    f.drop = true;
    return f;
}
// The device still answers, but with the given result text in place of its own verdict, so the
// documents stay untouched while the client sees a refusal.
Fault answering(const char* text) {
    Fault f;
    f.device_result = text;
    return f;
}

// The identification comes first, followed by one name element for each document asked for.
const std::vector<std::string> kDeleteChildren3 = {"identification_information", "name", "name",
                                                   "name"};
// The full list of user box 1, expected in the cases where nothing may be removed.
const std::vector<std::string> kSales(std::begin(kSalesDocs), std::end(kSalesDocs));

// The last argument turns each case's name into the test's name, so the names must be unique and
// made of letters, digits or underscores. Cases ending in RESULT_SOAP_ERROR with value 1 are
// partial: the device removes what it has and lists the rest.
INSTANTIATE_TEST_SUITE_P(
    Doc, DocRemoval,
    ::testing::Values(
        RemovalCase{"ThreeOfWhichTheDeviceKeepsOne",
                    [](MfpSoapClient& c) {
                        // Of the three names the box lacks "Missing". The other two are removed,
                        // one row with code "7" comes back, and only the estimate document is
                        // left, so the call counts as failed although two documents are gone.
                        return c.call<&MfpSoapClient::service_doc_remove>(user_box(), Names{"Quarterly report", "Missing", "Site plan"});
                    },
                    "delete_document", std::nullopt, kDeleteChildren3,
                    {"Quarterly report", "Missing", "Site plan"}, kUserPass, RESULT_SOAP_ERROR, 1, true,
                    {{"Missing", "7"}}, BOX_TYPE_USER, "1", kWireUser, 1, {kEstimateUtf8}},
        RemovalCase{"SuccessNamesTheBox",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_doc_remove>(user_box(), Names{"Site plan"}); },
                    "delete_document", std::nullopt, {"identification_information", "name"},
                    {"Site plan"}, kUserPass, RESULT_SUCCESS, 0, false, {}, BOX_TYPE_USER, "1", kWireUser, 1,
                    {"Quarterly report", kEstimateUtf8}},
        // A user box's names go as the listing gives them: UTF-8.
        RemovalCase{"UserBoxNameAsListed",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_doc_remove>(user_box(), Names{kEstimateUtf8}); },
                    "delete_document", std::nullopt, {"identification_information", "name"},
                    {kEstimateUtf8}, kUserPass, RESULT_SUCCESS, 0, false, {}, BOX_TYPE_USER, "1", kWireUser,
                    1, {"Quarterly report", "Site plan"}},
        // A name that is no UTF-8 is the host's code page: it goes converted, and a kept one
        // comes back as the host named it.
        RemovalCase{"UserBoxShiftJisNamesAreConverted",
                    [](MfpSoapClient& c) {
                        // The estimate name arrives as UTF-8, matches and is removed, as is "Site
                        // plan". The minutes document is not in the box, so it returns as a row in
                        // the Shift_JIS bytes given here and not in the UTF-8 bytes that were
                        // sent.
                        return c.call<&MfpSoapClient::service_doc_remove>(user_box(), Names{kEstimateSjis, kMinutesSjis, "Site plan"});
                    },
                    "delete_document", std::nullopt, kDeleteChildren3,
                    {kEstimateUtf8, kMinutesUtf8, "Site plan"}, kUserPass, RESULT_SOAP_ERROR, 1,
                    true, {{kMinutesSjis, "7"}}, BOX_TYPE_USER, "1", kWireUser, 1,
                    {"Quarterly report"}},
        RemovalCase{"EmptyListRemovesNothing",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_doc_remove>(user_box(), Names{}); },
                    "delete_document", std::nullopt, {"identification_information"}, {},
                    kUserPass, RESULT_SUCCESS, 0, false, {}, BOX_TYPE_USER, "1", kWireUser, 1, kSales},
        RemovalCase{"WrongPasswordIsTheDevicesAnswer",
                    [](MfpSoapClient& c) {
                        // The device rejects the request as a whole with 5, so has_error is true
                        // while the list of kept documents is empty. TearDown does not look for
                        // this password in the log.
                        return c.call<&MfpSoapClient::service_doc_remove>(BoxHandle(BOX_TYPE_USER, "1", "wrong"), Names{"Site plan"});
                    },
                    "delete_document", std::nullopt, {"identification_information", "name"},
                    {"Site plan"}, "wrong", RESULT_SOAP_ERROR, 5, true, {}, BOX_TYPE_USER, "", kWireUser,
                    1, kSales},
        RemovalCase{"DroppedConnectionRefusedNothing",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_doc_remove>(user_box(), Names{"Site plan"}); },
                    "delete_document", dropped(), {"identification_information", "name"},
                    {"Site plan"}, kUserPass, RESULT_SOAP_ERROR, 0, false, {}, BOX_TYPE_USER, "", kWireUser,
                    1, kSales},
        RemovalCase{"Unauthorized",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_doc_remove>(user_box(), Names{"Site plan"}); },
                    "delete_document", http(401), {"identification_information", "name"},
                    {"Site plan"}, kUserPass, RESULT_TIMEOUT_OR_SSL_ERROR, 0, false, {}, BOX_TYPE_USER, "",
                    kWireUser, 1, kSales},
        RemovalCase{"AllOfTheFaxBox",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_doc_remove_all>(fax_box()); },
                    "delete_all_document", std::nullopt, {"identification_information"}, {},
                    kFaxPass, RESULT_SUCCESS, 0, false, {}, BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", kWireFax, 1,
                    {}},
        RemovalCase{"AllRefusedByTheDevice",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_doc_remove_all>(user_box()); },
                    "delete_all_document", answering("BOX_NOT_FOUND_ERROR"),
                    {"identification_information"}, {}, kUserPass, RESULT_SOAP_ERROR, 6, true, {},
                    BOX_TYPE_USER, "", kWireUser, 1, kSales},
        // Polling names go out in UTF-8 and the kept one comes back byte for byte as given.
        RemovalCase{"PollingNamesRoundTrip",
                    [](MfpSoapClient& c) {
                        // The meeting document is there and goes; the estimate document is not and
                        // is reported in its original Shift_JIS bytes. "Price list" was not asked
                        // for and stays.
                        return c.call<&MfpSoapClient::service_delete_pollingbox_document>(Names{kMeetingSjis, kEstimateSjis});
                    },
                    "delete_pollingbox_document", std::nullopt, {"name", "name"},
                    {kMeetingUtf8, kEstimateUtf8}, nullptr, RESULT_SOAP_ERROR, 1, true,
                    {{kEstimateSjis, "7"}}, BOX_TYPE_FAX_POLLING, "", -1, 0, {"Price list"}},
        // The polling box has no number: the document name does not become one.
        RemovalCase{"PollingSuccessNamesThePollingBox",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_delete_pollingbox_document>(Names{"Price list"}); },
                    "delete_pollingbox_document", std::nullopt, {"name"}, {"Price list"},
                    nullptr, RESULT_SUCCESS, 0, false, {}, BOX_TYPE_FAX_POLLING, "", -1, 0,
                    {kMeetingUtf8}},
        RemovalCase{"AllOfThePollingBox",
                    [](MfpSoapClient& c) { return c.call<&MfpSoapClient::service_delete_all_pollingbox_document>(); },
                    "delete_all_pollingbox_document", std::nullopt, {}, {}, nullptr, RESULT_SUCCESS, 0,
                    false, {}, BOX_TYPE_FAX_POLLING, "", -1, 0, {}}),
    [](const ::testing::TestParamInfo<RemovalCase>& i) { return std::string(i.param.name); });

// ============================================================================================
// Renaming
// ============================================================================================

struct RenameCase {
    // One line of the rename table, filled by position like the removal cases.
    const char* name;
    BoxHandle handle;
    const char* now;
    // Given in the host's code page. The result must return these same bytes, while the request
    // and the device hold the UTF-8 form.
    const char* next;
    const char* element;  // the request element sent
    // What the request carried: its children and their texts at these paths.
    std::vector<std::string> children;
    // Pairs of a path inside the request and the text expected there. The test walks them one by
    // one, so a path left out of the list is not checked.
    std::vector<std::pair<std::string, std::string>> texts;
    RESULT_CODE code;
    int error_value;
    BOX_TYPE type;
    // Unlike a removal, a rename keeps the box number in its result even when the device rejects
    // the password; it is empty for the polling box only.
    const char* number;
    // True when the result's record is a FaxDocInfo, which holds for the fax box and the polling
    // box. Otherwise it must be a UserDocInfo.
    bool fax_record;
    int box_type;  // the box whose documents are looked at: wire type, or -1 for the polling box
    std::vector<std::string> after;
};
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class DocRename : public ChangeSim, public ::testing::WithParamInterface<RenameCase> {};

// The same steps as for removals, with the difference that the record in the result is filled from
// the call's own arguments. It can therefore be checked in the same way for successful and refused
// renames.
TEST_P(DocRename, SendsBothNamesAndReportsTheDocumentAsRenamed) {
    const RenameCase& c = GetParam();
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().polling_documents = {named(kMeetingUtf8), named("Price list")};
    }
    const auto r = run(t.client.call<&MfpSoapClient::service_doc_modify>(c.handle, c.now, c.next));
    ASSERT_NE(r, nullptr) << "no result";
    EXPECT_EQ(r->get_result_code(), c.code) << r->get_error_msg();
    EXPECT_EQ(static_cast<int>(r->get_error_code()), c.error_value);
    if (c.code == RESULT_SOAP_ERROR) {
        EXPECT_EQ(r->get_fault_string(), std::string(c.element) + "Request");
    }
    EXPECT_EQ(log.count_message("ResultInfo_DocInfo::loadXml2()"), 1);

    const std::vector<SentRequest> sent = sent_requests(t.sim, std::string(c.element) + "Request");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].children(), c.children);
    for (const auto& [path, text] : c.texts) EXPECT_EQ(sent[0].text(path), text) << path;

    // The record is the document as the host named it, whatever the device answered.
    EXPECT_EQ(r->get_box_type(), c.type);
    EXPECT_STREQ(r->get_box_no(), c.number);
    // Stops the test before get_doc_info is used on a result that has no record.
    ASSERT_TRUE(r->has_doc_info());
    EXPECT_STREQ(r->get_doc_info().get_name(), c.next);
    // The two casts together pin the kind of the record: for a user box the first must give null
    // and the second must not, and for fax and polling it is the other way round.
    EXPECT_EQ(dynamic_cast<const FaxDocInfo*>(&r->get_doc_info()) != nullptr, c.fax_record);
    EXPECT_EQ(dynamic_cast<const UserDocInfo*>(&r->get_doc_info()) != nullptr, !c.fax_record);
    // The number 1 fits both numbered boxes, and names_in ignores it for the polling box.
    EXPECT_EQ(names_in(c.box_type, 1), c.after);
}

// The expected texts for a rename in a numbered box. The number is fixed at "1", so this suits
// only handles for box 1, as those from user_box and fax_box are. The new name travels in an
// element called "new".
std::vector<std::pair<std::string, std::string>> sent_box(const char* type, const char* password,
                                                          const char* now, const char* next) {
    return {{"identification_information/type", type},
            {"identification_information/number", "1"},
            {"identification_information/password", password},
            {"document_update_information/now", now},
            {"document_update_information/new", next}};
}
const std::vector<std::string> kRenameChildren = {"identification_information",
                                                  "document_update_information"};

// A renamed document keeps its place: "Site plan" is third in the box and "Site map" is third
// afterwards. A missing document, a name already taken and a wrong password leave the list as it
// was; the first two give 1 and the password gives 5.
INSTANTIATE_TEST_SUITE_P(
    Doc, DocRename,
    ::testing::Values(
        RenameCase{"UserBox", user_box(), "Site plan", "Site map", "update_document_information",
                   kRenameChildren, sent_box("USER", kUserPass, "Site plan", "Site map"),
                   RESULT_SUCCESS, 0, BOX_TYPE_USER, "1", false, kWireUser,
                   {"Quarterly report", kEstimateUtf8, "Site map"}},
        // A host text in Shift_JIS reaches the wire, and the device, as UTF-8.
        RenameCase{"UserBoxToAShiftJisName", user_box(), "Site plan", kMinutesSjis,
                   "update_document_information", kRenameChildren,
                   sent_box("USER", kUserPass, "Site plan", kMinutesUtf8), RESULT_SUCCESS, 0,
                   BOX_TYPE_USER, "1", false, kWireUser,
                   {"Quarterly report", kEstimateUtf8, kMinutesUtf8}},
        RenameCase{"FaxBox", fax_box(), "Fax 0001", "Fax 0002", "update_document_information",
                   kRenameChildren,
                   sent_box("FAX_CONFIDENTIAL_RX", kFaxPass, "Fax 0001", "Fax 0002"),
                   RESULT_SUCCESS, 0, BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", true, kWireFax,
                   {"Fax 0002"}},
        // The polling rename names no box and reports the polling box.
        RenameCase{"PollingBox", BoxHandle(BOX_TYPE_FAX_POLLING, "", ""), kMeetingSjis,
                   kMinutesSjis, "update_pollingbox_document_information",
                   {"document_update_information"},
                   {{"document_update_information/now", kMeetingUtf8},
                    {"document_update_information/new", kMinutesUtf8}},
                   RESULT_SUCCESS, 0, BOX_TYPE_FAX_POLLING, "", true, -1,
                   {kMinutesUtf8, "Price list"}},
        // The device's per-document refusal fails the rename like any other.
        RenameCase{"MissingDocument", user_box(), "Nope", "Other", "update_document_information",
                   kRenameChildren, sent_box("USER", kUserPass, "Nope", "Other"),
                   RESULT_SOAP_ERROR, 1, BOX_TYPE_USER, "1", false, kWireUser,
                   {"Quarterly report", kEstimateUtf8, "Site plan"}},
        RenameCase{"NewNameTaken", user_box(), "Site plan", "Quarterly report",
                   "update_document_information", kRenameChildren,
                   sent_box("USER", kUserPass, "Site plan", "Quarterly report"),
                   RESULT_SOAP_ERROR, 1, BOX_TYPE_USER, "1", false, kWireUser,
                   {"Quarterly report", kEstimateUtf8, "Site plan"}},
        RenameCase{"WrongPassword", BoxHandle(BOX_TYPE_USER, "1", "wrong"), "Site plan", "x",
                   "update_document_information", kRenameChildren,
                   sent_box("USER", "wrong", "Site plan", "x"), RESULT_SOAP_ERROR, 5,
                   BOX_TYPE_USER, "1", false, kWireUser,
                   {"Quarterly report", kEstimateUtf8, "Site plan"}}),
    [](const ::testing::TestParamInfo<RenameCase>& i) { return std::string(i.param.name); });

// A host text goes to the device as UTF-8 and comes back from it byte for byte, in the host's
// code page: Shift_JIS by default, UTF-8 for a host that says so.
TEST_F(ChangeSim, PollingNameRoundTripsThroughTheDevice) {
    // Both rows stand for the same two names in different host encodings, so the device must end
    // up with the same UTF-8 name each time.
    const struct {
        const char* code_page;
        const char* now;
        const char* next;
    } cases[] = {{"CP932", kMeetingSjis, kMinutesSjis}, {"UTF-8", kMeetingUtf8, kMinutesUtf8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code_page);
        // Set before the call, because the names handed over next are in this code page. TearDown
        // puts the default back.
        platform::set_host_code_page(c.code_page);
        {
            std::lock_guard<std::mutex> lock(device().mutex);
            // The previous pass renamed the document, so the list is set afresh. Otherwise the
            // second pass would not find its old name.
            device().polling_documents = {named(kMeetingUtf8)};
        }
        const auto renamed = run(t.client.call<&MfpSoapClient::service_doc_modify>(
            BoxHandle(BOX_TYPE_FAX_POLLING, "", ""), c.now, c.next));
        ASSERT_NE(renamed, nullptr) << "no result";
        EXPECT_EQ(renamed->get_result_code(), RESULT_SUCCESS) << renamed->get_error_msg();
        // The device holds UTF-8 whichever code page the host uses.
        EXPECT_EQ(names_in(-1, 0), std::vector<std::string>{kMinutesUtf8});
        // Listing takes two calls: the first opens an enumeration, and the number it returns is
        // handed to the second to fetch the entries.
        const auto e = run(t.client.call<&MfpSoapClient::service_create_pollingbox_doc_enum>(10u));
        ASSERT_NE(e, nullptr);
        const auto listing =
            run(t.client.call<&MfpSoapClient::service_get_pollingbox_doc_info>(e->get_enumeration()));
        ASSERT_NE(listing, nullptr) << "no result";
        EXPECT_EQ(listing->get_result_code(), RESULT_SUCCESS) << listing->get_error_msg();
        std::vector<std::string> names;
        for (const auto& d : listing->get_list()) names.push_back(d->get_name());
        // The name comes back in the host's code page: Shift_JIS bytes in the first pass and UTF-8
        // in the second, each equal to what the rename was given.
        EXPECT_EQ(names, std::vector<std::string>{c.next});
        // A removal of a name the device does not have gives it back as it was sent.
        const auto r = run(t.client.call<&MfpSoapClient::service_delete_pollingbox_document>(
            Names{c.now}));
        // The document now has its new name, so the old one is unknown to the device and is kept
        // with code "7".
        ASSERT_NE(r, nullptr);
        // The outer parentheses are needed because the preprocessor does not treat braces as
        // grouping, so the comma inside the row would split the macro's argument.
        EXPECT_EQ(rows_of(*r), (std::vector<Row>{{c.now, "7"}}));
    }
}

// ============================================================================================
// Moving
// ============================================================================================

struct MoveCase {
    // One line of the move table, filled by position.
    const char* name;
    BoxHandle source, target;
    // Goes out as the text "ON" or "OFF" in the request's over_write element.
    bool over_write;
    const char* source_name;
    const char* target_name;
    // Added to the device before the call, so that a case can have the target name already taken.
    std::vector<std::string> box2_before;  // the documents of user box 2 (empty in the sample)
    std::vector<std::pair<std::string, std::string>> texts;  // sent, at these paths
    RESULT_CODE code;
    // The reason arrives as the error of the whole call: 7 for a missing document, 10 for a name
    // already taken, 5 for a wrong password. In a removal the 7 belongs to a single document and
    // the call itself reports 1.
    int error_value;
    // The documents afterwards of user box 1, user box 2 and fax box 1.
    std::vector<std::string> box1, box2, fax;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class DocMove : public ChangeSim, public ::testing::WithParamInterface<MoveCase> {};

// A move touches two boxes, so the test checks both sides of the request and then the contents of
// all three boxes, whichever of them the case uses.
TEST_P(DocMove, SendsBothSidesAndMovesTheDocument) {
    const MoveCase& c = GetParam();
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        // A document that cannot be added ends the test here, because the expected lists would no
        // longer fit. Leaving the block also releases the lock, which names_in needs later.
        for (const std::string& n : c.box2_before) ASSERT_TRUE(device().add_document(kWireUser, 2, named(n)));
    }
    const auto e = run(t.client.call<&MfpSoapClient::service_doc_move>(
        c.source, c.target, c.over_write, c.source_name, c.target_name));
    ASSERT_NE(e, nullptr) << "no result";
    EXPECT_EQ(e->get_result_code(), c.code) << e->get_error_msg();
    EXPECT_EQ(static_cast<int>(e->get_error_code()), c.error_value);
    if (c.code == RESULT_SOAP_ERROR) {
        EXPECT_STREQ(e->get_fault_string(), "move_documentRequest");
    }
    EXPECT_EQ(log.count_message("Enumeration::loadXml2"), 1);
    // A move reports through the same result type as opening an enumeration but opens none, so the
    // number is 0 on success and on failure.
    EXPECT_EQ(e->get_enumeration(), 0u);

    const std::vector<SentRequest> sent = sent_requests(t.sim, "move_documentRequest");
    ASSERT_EQ(sent.size(), 1u);
    // The order of the three elements is part of the check, and they are present in every case,
    // also with over_write turned off.
    EXPECT_EQ(sent[0].children(), (std::vector<std::string>{"source", "target", "over_write"}));
    for (const auto& [path, text] : c.texts) EXPECT_EQ(sent[0].text(path), text) << path;

    // Looking at source and target together tells a move from a copy or a loss: the document must
    // be gone from one and present in the other, or, after a refusal, both must be unchanged.
    EXPECT_EQ(names_in(kWireUser, 1), c.box1);
    EXPECT_EQ(names_in(kWireUser, 2), c.box2);
    EXPECT_EQ(names_in(kWireFax, 1), c.fax);
    EXPECT_EQ(count_of(kWireUser, 1), static_cast<int>(c.box1.size()));
    EXPECT_EQ(count_of(kWireUser, 2), static_cast<int>(c.box2.size()));
}

// SetUp gives no password to box 2, so the handle has an empty one, and the request is expected to
// carry an empty box_password for it.
BoxHandle user_box2() { return BoxHandle(BOX_TYPE_USER, "2", ""); }

// The expected texts of both sides of a move. The arguments are nine strings in a row, source
// before target, so a swapped pair compiles without complaint and only fails the comparison. The
// box number lies one level deeper than the other fields, under box_indicator.
std::vector<std::pair<std::string, std::string>> sent_sides(
    const char* source_type, const char* source_number, const char* source_pass,
    const char* source_name, const char* target_type, const char* target_number,
    const char* target_pass, const char* target_name, const char* over_write) {
    return {{"source/box_type", source_type},
            {"source/document_name", source_name},
            {"source/box_indicator/box_number", source_number},
            {"source/box_password", source_pass},
            {"target/box_type", target_type},
            {"target/document_name", target_name},
            {"target/box_indicator/box_number", target_number},
            {"target/box_password", target_pass},
            {"over_write", over_write}};
}

// In the overwriting case box 2 holds "Plan" and "Other", and "Site plan" moves in as "Plan". Box
// 2 still has two documents in the same order, and box 1 drops from three to two. With over_write
// off the same clash gives 10 and neither box changes.
INSTANTIATE_TEST_SUITE_P(
    Doc, DocMove,
    ::testing::Values(
        MoveCase{"ToAnotherUserBox", user_box(), user_box2(), false, "Site plan", "Site plan", {},
                 sent_sides("USER", "1", kUserPass, "Site plan", "USER", "2", "", "Site plan", "OFF"),
                 RESULT_SUCCESS, 0, {"Quarterly report", kEstimateUtf8}, {"Site plan"},
                 {"Fax 0001"}},
        MoveCase{"OverWriteReplaces", user_box(), user_box2(), true, "Site plan", "Plan",
                 {"Plan", "Other"},
                 sent_sides("USER", "1", kUserPass, "Site plan", "USER", "2", "", "Plan", "ON"),
                 RESULT_SUCCESS, 0, {"Quarterly report", kEstimateUtf8}, {"Plan", "Other"},
                 {"Fax 0001"}},
        MoveCase{"WithoutOverWriteTheDeviceRefuses", user_box(), user_box2(), false, "Site plan",
                 "Plan", {"Plan"},
                 sent_sides("USER", "1", kUserPass, "Site plan", "USER", "2", "", "Plan", "OFF"),
                 RESULT_SOAP_ERROR, 10, {"Quarterly report", kEstimateUtf8, "Site plan"},
                 {"Plan"}, {"Fax 0001"}},
        // Host texts in Shift_JIS reach the wire, and the device, as UTF-8.
        MoveCase{"ShiftJisNamesToTheFaxBox", user_box(), fax_box(), false, kEstimateSjis,
                 kMinutesSjis, {},
                 sent_sides("USER", "1", kUserPass, kEstimateUtf8, "FAX_CONFIDENTIAL_RX", "1",
                            kFaxPass, kMinutesUtf8, "OFF"),
                 RESULT_SUCCESS, 0, {"Quarterly report", "Site plan"}, {},
                 {"Fax 0001", kMinutesUtf8}},
        MoveCase{"MissingDocument", user_box(), user_box2(), false, "Nope", "Nope", {},
                 sent_sides("USER", "1", kUserPass, "Nope", "USER", "2", "", "Nope", "OFF"),
                 RESULT_SOAP_ERROR, 7, {"Quarterly report", kEstimateUtf8, "Site plan"}, {},
                 {"Fax 0001"}},
        MoveCase{"WrongTargetPassword", user_box(), BoxHandle(BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", "wrong"),
                 false, "Site plan", "Site plan", {},
                 sent_sides("USER", "1", kUserPass, "Site plan", "FAX_CONFIDENTIAL_RX", "1",
                            "wrong", "Site plan", "OFF"),
                 RESULT_SOAP_ERROR, 5, {"Quarterly report", kEstimateUtf8, "Site plan"}, {},
                 {"Fax 0001"}}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

// ============================================================================================
// Refusals
// ============================================================================================

struct RefusalCase {
    // One call that the client must turn down by itself, without asking the device.
    const char* name;
    // Picks the client for the call: the running one, or the one whose service was stopped.
    bool started;
    // Used to build the expected entry line in the log, so it must match the method's name
    // exactly.
    const char* call_name;
    // Calls the method directly, since the return value itself is under test here: -1 means
    // refused.
    std::function<int(MfpSoapClient&)> call;
    const char* message;  // the one ERR line
};

// Uses no fixture, because it needs two clients side by side and no result to wait for. All cases
// share these clients, which works because a refused call changes nothing on the device.
TEST(DocChangeRefusals, ReturnMinusOneLogTheReasonAndQueueNothing) {
    // Some of the cases capture this by reference, so it has to be declared before them and
    // outlive them.
    const BoxHandle polling(BOX_TYPE_FAX_POLLING, "", "");
    // One empty name between two good ones refuses the whole removal. A null name and an empty one
    // are told apart in the message, "(null)" against empty brackets. For a move, both handles go
    // through the checks on type and number.
    const std::vector<RefusalCase> cases = {
        {"RemoveBeforeStart", false, "service_doc_remove",
         [](MfpSoapClient& c) { return c.service_doc_remove(user_box(), {"a"}); },
         "Service not started."},
        {"PollingRemoveAllBeforeStart", false, "service_delete_all_pollingbox_document",
         [](MfpSoapClient& c) { return c.service_delete_all_pollingbox_document(); },
         "Service not started."},
        {"RemoveAnEmptyName", true, "service_doc_remove",
         [](MfpSoapClient& c) { return c.service_doc_remove(user_box(), {"a", "", "b"}); },
         kEmptyName},
        {"RemoveFromThePollingBoxByHandle", true, "service_doc_remove",
         [&](MfpSoapClient& c) { return c.service_doc_remove(polling, {"a"}); }, kNotKind},
        {"RemoveFromANumberWithLetters", true, "service_doc_remove",
         [](MfpSoapClient& c) { return c.service_doc_remove(BoxHandle(BOX_TYPE_USER, "1a", ""), {"a"}); },
         "Invalid parameter [[BoxNumber] - Includes not number charcter.]"},
        {"RemoveAllOfThePollingBoxByHandle", true, "service_doc_remove_all",
         [&](MfpSoapClient& c) { return c.service_doc_remove_all(polling); }, kNotKind},
        {"RemoveAllOfAnUnknownType", true, "service_doc_remove_all",
         [](MfpSoapClient& c) { return c.service_doc_remove_all(BoxHandle(BOX_TYPE_UNKNOWN, "1", "")); },
         "Invalid parameter [[BoxType] - Invalid value.]"},
        {"RenameBeforeStart", false, "service_doc_modify",
         [](MfpSoapClient& c) { return c.service_doc_modify(user_box(), "a", "b"); },
         "Service not started."},
        {"RenameFromAnEmptyName", true, "service_doc_modify",
         [](MfpSoapClient& c) { return c.service_doc_modify(user_box(), "", "b"); }, kEmptyName},
        {"RenameToAnEmptyName", true, "service_doc_modify",
         [](MfpSoapClient& c) { return c.service_doc_modify(user_box(), "a", ""); }, kEmptyName},
        {"RenameToNoName", true, "service_doc_modify",
         [](MfpSoapClient& c) { return c.service_doc_modify(user_box(), "a", nullptr); },
         "Invalid parameter [[(null)] - Is Null.]"},
        {"RenameInBothKinds", true, "service_doc_modify",
         [](MfpSoapClient& c) { return c.service_doc_modify(BoxHandle(BOX_TYPE_RESERVED, "1", ""), "a", "b"); },
         kNotKind},
        {"MoveBeforeStart", false, "service_doc_move",
         [](MfpSoapClient& c) { return c.service_doc_move(user_box(), fax_box(), false, "a", "a"); },
         "Service not started."},
        {"MoveToThePollingBox", true, "service_doc_move",
         [&](MfpSoapClient& c) { return c.service_doc_move(user_box(), polling, true, "a", "a"); },
         kNotKind},
        {"MoveFromThePollingBox", true, "service_doc_move",
         [&](MfpSoapClient& c) { return c.service_doc_move(polling, user_box(), true, "a", "a"); },
         kNotKind},
        {"MoveToAnEmptyName", true, "service_doc_move",
         [](MfpSoapClient& c) { return c.service_doc_move(user_box(), fax_box(), false, "a", ""); },
         kEmptyName},
        {"MoveToABoxNumberWithLetters", true, "service_doc_move",
         [](MfpSoapClient& c) {
             // The source handle is valid here, so the message can only come from the check on the
             // target.
             return c.service_doc_move(user_box(), BoxHandle(BOX_TYPE_USER, "x", ""), false, "a", "a");
         },
         "Invalid parameter [[BoxNumber] - Includes not number charcter.]"},
        {"PollingRemoveAnEmptyName", true, "service_delete_pollingbox_document",
         [](MfpSoapClient& c) { return c.service_delete_pollingbox_document({""}); }, kEmptyName},
    };

    LogCapture log;
    SimClient started;
    SimClient idle;
    // Leaves this client in the state where calls are refused with "Service not started."
    idle.client.stop_service();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines of starting, stopping and earlier cases, so the counts below belong to
        // this call alone.
        log.clear();
        EXPECT_EQ(c.call(c.started ? started.client : idle.client), -1);
        // A refused call still logs its entry line, exactly once; the reason follows as a separate
        // error line.
        EXPECT_EQ(log.count_message(std::string("### SOAP-API: MfpSoapClient::") + c.call_name + "()"), 1)
            << log.text();
        // Collects the text of each line that begins with the error tag; rfind with position 0
        // matches at the start of the line only. Comparing the whole list fails on a second error
        // as well as on a missing one.
        std::vector<std::string> errors;
        for (const std::string& line : log.lines())
            if (line.rfind("[ERR  ]", 0) == 0) errors.push_back(corvane_test::message_of(line));
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
    }
    // Nothing reached either device.
    EXPECT_TRUE(started.sim.requests().empty());
    // Checked once after the loop, so it covers every case that ran on the stopped client, as the
    // line before does for the running one.
    EXPECT_TRUE(idle.sim.requests().empty());
}

}  // namespace
