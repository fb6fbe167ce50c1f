// Document listing against the simulator: what the calls put on the wire, how the pages of an
// enumeration become one list, and what each row holds.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/sent_requests.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::await;
using corvane_test::eventually;
using corvane_test::LogCapture;
using corvane_test::sent_requests;
using corvane_test::SentRequest;
using corvane_test::SimClient;
using sim::DateTime;
using sim::Document;
using sim::Fault;

namespace {

const char kUserPass[] = "Pw-doc-user-3917";
const char kFaxPass[] = "Pw-doc-fax-4028";
// These two numbers are the box kinds as the simulator's find_box() and add_document() take them.
// The client's own calls take a BOX_TYPE_ value inside a BoxHandle, so the two sets must not be
// mixed.
constexpr int kWireUser = 0;
constexpr int kWireFax = 1;

// 会議資料 in UTF-8 and in Shift_JIS.
const char kMeetingUtf8[] = "\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99";
// The same four characters take twelve bytes in UTF-8 and eight here, so a name left unconverted
// cannot pass for a converted one.
const char kMeetingSjis[] = "\x89\xef\x8b\x63\x8e\x91\x97\xbf";
// 見積書 in UTF-8.
const char kEstimateUtf8[] = "\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8";

// Holds plain copies of one entry's values. FieldCase fills it by position, so the order of these
// members is part of the test data: swapping two strings would still compile and compare the wrong
// fields.
struct Row {
    std::string name, resolution, timestamp, page_size;
    unsigned pages = 0, size = 0;
    COLOR_MODE mode = COLOR_MODE_UNKNOWN;
    // True when the entry's dynamic type is UserDocInfo.
    bool user_doc = false;
};

// The rows of a listing, in its order.
std::vector<Row> rows_of(const ResultInfo_DocList& r) {
    std::vector<Row> rows;
    for (const auto& d : r.get_list()) {
        Row row;
        row.name = d->get_name();
        row.resolution = d->get_resolution();
        row.timestamp = d->get_timestamp();
        row.page_size = d->get_page_size();
        row.pages = d->get_total_page();
        row.size = d->get_data_size();
        row.mode = d->get_color_mode();
        // The pointer form of dynamic_cast yields null for another type instead of throwing, so a
        // row of the wrong kind is recorded as false and the remaining rows are still read.
        row.user_doc = dynamic_cast<const UserDocInfo*>(d.get()) != nullptr;
        rows.push_back(row);
    }
    return rows;
}

// Scripts an answer that carries this result text. `after` is the number of answers let through
// first: with 1, the first page of a listing arrives and the second read gets the fault.
Fault device_result(const char* text, int after = 0) {
    Fault f;
    f.device_result = text;
    f.after = after;
    return f;
}

// Derives each value from i so that entries differ: numbered(3) is "Doc 3" with 3 pages and a size
// of 300. Tests build their expected names with it too, which keeps both sides in step.
Document numbered(int i) {
    Document d;
    d.name = "Doc " + std::to_string(i);
    d.page_count = i;
    d.data_size = 100 * i;
    return d;
}

// A started client on the sample device; the sample boxes get passwords of this test, which no
// line of the log may show.
class DocSim : public ::testing::Test {
protected:
    void SetUp() override {
        // Direct access to the device's state in these tests is made under its mutex. The box
        // pointers below are used only while this lock is held.
        std::lock_guard<std::mutex> lock(device().mutex);
        sim::Box* user = device().find_box(kWireUser, 1);
        sim::Box* fax = device().find_box(kWireFax, 1);
        // A fatal failure here ends SetUp before the null pointer is used, and GoogleTest then
        // skips the test body.
        ASSERT_TRUE(user && fax) << "the sample boxes changed";
        user->password = kUserPass;
        fax->password = kFaxPass;
    }
    void TearDown() override {
        // GoogleTest runs TearDown after a failed body as well, so the log is searched for both
        // passwords however the test ended. A fixture that overrides TearDown has to call this
        // one, as DocNames does.
        for (const char* secret : {kUserPass, kFaxPass})
            EXPECT_FALSE(log.contains(secret)) << "a password reached the log: " << secret;
    }

    sim::DeviceState& device() { return t.sim.state(); }

    // The first result of the call's request, or null when it was refused or gave none.
    template <class R>
    std::unique_ptr<R> run(Pending<R> call) {
        // Waits for the outcome, so it suits only calls that end by themselves. Tests that must
        // act while a listing is running take the call's future instead.
        return corvane_test::await_result(t, std::move(call));
    }

    // Opens an enumeration and answers its handle (0 when none came).
    unsigned open(bool polling, const BoxHandle& handle, unsigned range) {
        // Both branches of the ?: need a common type, which works because the two open calls give
        // the same kind of result. The polling call takes no box, so `handle` is ignored when
        // `polling` is true.
        const auto o =
            run(polling ? t.client.call<&MfpSoapClient::service_create_pollingbox_doc_enum>(range)
                        : t.client.call<&MfpSoapClient::service_create_doc_enum>(handle, range));
        if (!o) return 0;  // run() failed the test
        EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
        return o->get_enumeration();
    }

    // Lists an enumeration; its result, or null.
    std::unique_ptr<ResultInfo_DocList> fetch(bool polling, unsigned handle) {
        // One call gathers the whole listing, however many pages it takes. The result code is not
        // checked here, unlike in open(), because several callers expect a failure together with
        // the rows read before it.
        return run(polling ? t.client.call<&MfpSoapClient::service_get_pollingbox_doc_info>(handle)
                           : t.client.call<&MfpSoapClient::service_get_doc_info_enum>(handle));
    }

    LogCapture log;  // outlives the client, so the client's last lines are captured too
    // Holds both ends of the test: t.sim is the simulated device and t.client is the client that
    // talks to it.
    SimClient t;
};

// ============================================================================================
// Pages of a listing
// ============================================================================================

struct ListingCase {
    const char* name;
    bool polling;
    int documents;  // "Doc 1" ... in the empty user box 2, or as the polling box's only ones
    // The most entries one answer may carry: five documents at range 3 come as pages of three and
    // two.
    unsigned range;
    int preparing;  // "PREPARING_NOW" answers before the first page
    // Its `after` counts the "PREPARING_NOW" answers as well as the pages, since both answer the
    // same request.
    std::optional<Fault> fault;  // on the fetch
    // Fetch requests expected on the wire, those answered with "PREPARING_NOW" included.
    size_t exchanges;
    RESULT_CODE code;
    // The numeric value of get_error_code(). It is 0 on success, and also when the answer brought
    // no device result to read, as in AnswerWithoutResponse.
    int error_value;
    int rows;  // the first documents, in order
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name. Without
// it a failure would show the struct as raw bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

// DocSim already derives from ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class DocListing : public DocSim, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(DocListing, GathersEveryPageIntoOneList) {
    const ListingCase& c = GetParam();
    {
        // The enclosing braces release the mutex before open() sends anything, so this thread
        // never waits for an answer while holding it.
        std::lock_guard<std::mutex> lock(device().mutex);
        device().document_preparing_answers = c.preparing;
        // Removes whatever the sample device holds there, so that the rows counted below are only
        // those added here.
        device().polling_documents.clear();
        for (int i = 1; i <= c.documents; ++i) {
            if (c.polling) device().polling_documents.push_back(numbered(i));
            else ASSERT_TRUE(device().add_document(kWireUser, 2, numbered(i)));
        }
    }
    const unsigned handle = open(c.polling, BoxHandle(BOX_TYPE_USER, "2", ""), c.range);
    // Zero stands for "no handle came". Going on with it would only produce a misleading failure
    // in the fetch.
    ASSERT_NE(handle, 0u);
    // Faults are scripted under this bare name, while recorded requests and the fault string carry
    // it with "Request" appended.
    const char* element = c.polling ? "get_pollingbox_document_information"
                                    : "get_document_information";
    // Scripted once the enumeration is open and only for the fetch, so the open itself is not
    // disturbed.
    if (c.fault) t.sim.script_fault(element, *c.fault);
    const auto list = fetch(c.polling, handle);
    ASSERT_NE(list, nullptr) << "no result";
    EXPECT_EQ(list->get_result_code(), c.code) << list->get_error_msg();
    EXPECT_EQ(static_cast<int>(list->get_error_code()), c.error_value);
    if (c.code != RESULT_SUCCESS) {
        // A failed listing names the request that failed, whether the device refused it, broke off
        // at a later page or sent an answer without its response.
        EXPECT_EQ(list->get_fault_string(), std::string(element) + "Request");
    }

    // Every fetch of the listing was the same request.
    const std::vector<SentRequest> reads = sent_requests(t.sim, std::string(element) + "Request");
    // Checks the paging from outside: a single fetch() call has to produce exactly this many
    // requests, with no further read after the last page or after a failure.
    EXPECT_EQ(reads.size(), c.exchanges);
    for (const SentRequest& s : reads) {
        EXPECT_EQ(s.children(), std::vector<std::string>{"enumeration"});
        // The handle is all that is sent, with no page number or offset. Identical requests bring
        // successive pages, so the position in the listing is kept on the device's side.
        EXPECT_EQ(s.text("enumeration"), std::to_string(handle));
    }

    // The open and the fetch each say which result ran its exchange.
    EXPECT_EQ(log.count_message("Enumeration::loadXml2"), 1);
    // Once for the listing, not once per page: cases with two or four exchanges expect the same
    // single line.
    EXPECT_EQ(log.count_message("ResultInfo_DocList::loadXml2()"), 1);

    // A user-box listing names no box, whichever was opened.
    EXPECT_EQ(list->get_box_type(), c.polling ? BOX_TYPE_FAX_POLLING : BOX_TYPE_USER);
    EXPECT_STREQ(list->get_box_no(), "");
    // The count covers the rows kept, also when the listing failed:
    // SecondPageInternalErrorKeepsTheFirst reports 3 although the box holds five documents.
    EXPECT_EQ(list->get_doc_count(), static_cast<unsigned>(c.rows));
    std::vector<std::string> names;
    for (const Row& r : rows_of(*list)) {
        names.push_back(r.name);
        EXPECT_TRUE(r.user_doc) << r.name;
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= c.rows; ++i) expected.push_back(numbered(i).name);
    // Comparing whole vectors checks number and order together, so a page that is repeated, lost
    // or appended out of order shows up here.
    EXPECT_EQ(names, expected);
}

// Unlike device_result(), this sets no result text. The case that uses it therefore expects
// RESULT_SOAP_ERROR with an error value of 0.
Fault without_response() {
    Fault f;
    f.no_response = true;
    return f;
}

// In PollingBoxSecondPageInternalError two "PREPARING_NOW" answers and the first page of two make
// three answers let through. The fourth gets INTERNAL_ERROR, hence `after` 3, four exchanges and
// two rows. The lambda turns the case names into test names, so they have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Doc, DocListing,
    ::testing::Values(
        ListingCase{"EmptyBoxCompleteAtOnce", false, 0, 10, 0, std::nullopt, 1, RESULT_SUCCESS, 0, 0},
        ListingCase{"PagesOfThreeAndTwo", false, 5, 3, 0, std::nullopt, 2, RESULT_SUCCESS, 0, 5},
        ListingCase{"PreparingThenOneEntry", false, 1, 10, 1, std::nullopt, 2, RESULT_SUCCESS, 0, 1},
        ListingCase{"SecondPageInternalErrorKeepsTheFirst", false, 5, 3, 0,
                    device_result("INTERNAL_ERROR", 1), 2, RESULT_SOAP_ERROR, 3, 3},
        ListingCase{"FirstPageRefused", false, 5, 3, 0, device_result("ACCESS_ERROR"), 1,
                    RESULT_SOAP_ERROR, 2, 0},
        ListingCase{"AnswerWithoutResponse", false, 5, 3, 0, without_response(), 1,
                    RESULT_SOAP_ERROR, 0, 0},
        ListingCase{"PollingBoxInPages", true, 4, 3, 0, std::nullopt, 2, RESULT_SUCCESS, 0, 4},
        ListingCase{"PollingBoxSecondPageInternalError", true, 4, 2, 2,
                    device_result("INTERNAL_ERROR", 3), 4, RESULT_SOAP_ERROR, 3, 2}),
    [](const ::testing::TestParamInfo<ListingCase>& i) { return std::string(i.param.name); });

TEST_F(DocSim, StopEndsAListingTheDeviceKeepsPreparing) {
    const unsigned handle = open(false, BoxHandle(BOX_TYPE_USER, "2", ""), 3);
    // With this answer to its reads the listing never receives a page, so only stop_service() can
    // end it.
    t.sim.script_fault("get_document_information", device_result("PREPARING_NOW"));
    auto call = t.client.call<&MfpSoapClient::service_get_doc_info_enum>(handle);
    // The outcome is taken as a future because the call has to stay in flight while this thread
    // stops the service. run() would block here.
    std::future<Outcome<ResultInfo_DocList>> ended = call.future();
    // An accepted call has a positive request id; a refused one returns -1 and would leave nothing
    // to wait for.
    ASSERT_GT(call.request_id(), 0);
    // A second request shows that the client has received "PREPARING_NOW" at least once and asked
    // again, so the stop meets a listing that is really repeating.
    ASSERT_TRUE(eventually(
        [&] { return sent_requests(t.sim, "get_document_informationRequest").size() >= 2; }));
    // The log is checked directly after this call, so the worker must have left its loop by the
    // time stop_service() returns.
    t.client.stop_service();
    // The stop ended the pause between the device's answers: the worker left by itself, and
    // the listing ended as a failure that says why.
    EXPECT_EQ(log.count_message("SoapThread::Run() Exit Thread!"), 1);
    EXPECT_EQ(log.count_message("SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###"), 0);
    // The bounded wait makes a lost outcome fail the test; calling get() at once would hang on it.
    ASSERT_EQ(ended.wait_for(SimClient::kWait), std::future_status::ready);
    const Outcome<ResultInfo_DocList> o = ended.get();
    const auto& listed = o.results;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->get_result_code(), RESULT_SOAP_ERROR);
    // The message is the device's last answer, which tells the caller what the listing was still
    // waiting for when it was stopped.
    EXPECT_STREQ(listed[0]->get_error_msg(), "PREPARING_NOW");
}

TEST_F(DocSim, StopEndsAListingBetweenPagesAndKeepsTheRowsRead) {
    constexpr int kDocuments = 500;
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        for (int i = 1; i <= kDocuments; ++i) ASSERT_TRUE(device().add_document(kWireUser, 2, numbered(i)));
    }
    // Range 1 makes each page a single row, so requests and rows can be compared one to one below.
    const unsigned handle = open(false, BoxHandle(BOX_TYPE_USER, "2", ""), 1);
    Fault slow;
    // At 20 ms a page, 500 pages need at least 10 seconds, which leaves ample time to stop the
    // listing after its third request.
    slow.delay = std::chrono::milliseconds(20);  // each page takes a while
    t.sim.script_fault("get_document_information", slow);
    auto call = t.client.call<&MfpSoapClient::service_get_doc_info_enum>(handle);
    std::future<Outcome<ResultInfo_DocList>> ended = call.future();
    ASSERT_GT(call.request_id(), 0);
    // By the third request at least two pages have been answered, so there are rows to keep when
    // the stop comes.
    ASSERT_TRUE(eventually(
        [&] { return sent_requests(t.sim, "get_document_informationRequest").size() >= 3; }));
    t.client.stop_service();
    EXPECT_EQ(log.count_message("SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###"), 0);
    ASSERT_EQ(ended.wait_for(SimClient::kWait), std::future_status::ready);
    const Outcome<ResultInfo_DocList> o = ended.get();
    const ResultInfo_DocList* list = o.result();
    ASSERT_NE(list, nullptr) << "no result for request " << o.request_id;
    EXPECT_EQ(list->get_result_code(), RESULT_SOAP_ERROR);
    // Counted after the outcome has arrived, when the listing sends no more requests.
    const size_t asked = sent_requests(t.sim, "get_document_informationRequest").size();
    // Fewer requests than documents proves that the stop cut the listing short and that it did not
    // simply run to its end.
    EXPECT_LT(asked, static_cast<size_t>(kDocuments));
    // One row per page answered, all of them kept and counted.
    EXPECT_EQ(list->get_list().size(), asked);
    EXPECT_EQ(list->get_doc_count(), asked);
}

// ============================================================================================
// The fields of a row
// ============================================================================================

struct FieldCase {
    const char* name;
    Document document;
    Row row;  // what the listing makes of it; user_doc is always true
};

// DateTime::of() counts years from 1900 and months from 0, as the C library's tm does: of(109, 2,
// 7, 14, 5, 9) is listed as "2009/03/07 14:05:09". `form` is the code that the listing turns into
// a COLOR_MODE.
Document document(const char* name, int pages, int resolution, const char* paper, DateTime date,
                  int size, int form) {
    Document d;
    d.name = name;
    d.page_count = pages;
    d.resolution = resolution;
    d.paper_size = paper;
    d.register_date = date;
    d.data_size = size;
    d.form = form;
    // No expected timestamp falls on this date, 2020/01/01, so a listing that read it in place of
    // register_date would fail.
    d.final_modify_date = DateTime::of(120, 0, 1, 0, 0, 0);  // never shown
    return d;
}

TEST_F(DocSim, EachRowReadsItsDocumentsEntry) {
    // In these cases the resolution codes 1, 2, 3, 4 and 6 read as 200X100, 200X200, 200X400,
    // 300X300 and 600X600, and 0 as MIXED. The forms 0 to 3 read as mixed, color, monochrome and
    // gray. Codes outside the tables differ by field: resolution 9 falls back to MIXED, while form
    // 7 becomes COLOR_MODE_UNKNOWN.
    const std::vector<FieldCase> cases = {
        {"GrayOfMarch2009", document("a", 3, 4, "A4", DateTime::of(109, 2, 7, 14, 5, 9), 2048, 3),
         {"a", "RESOLUTION_300X300", "2009/03/07 14:05:09", "A4", 3, 2048, COLOR_MODE_GRAY, true}},
        {"MonochromeAtTheYearsEnd",
         document("b", 1, 0, "B5-R", DateTime::of(124, 11, 31, 23, 59, 59), 1, 2),
         {"b", "MIXED", "2024/12/31 23:59:59", "B5-R", 1, 1, COLOR_MODE_MONOCHROME, true}},
        {"Color", document("c", 20, 6, "A3", DateTime::of(100, 0, 1, 0, 0, 0), 99999, 1),
         {"c", "RESOLUTION_600X600", "2000/01/01 00:00:00", "A3", 20, 99999, COLOR_MODE_COLOR, true}},
        {"Mixed", document("d", 2, 1, "", DateTime::of(99, 5, 15, 8, 9, 10), 5, 0),
         {"d", "RESOLUTION_200X100", "1999/06/15 08:09:10", "", 2, 5, COLOR_MODE_MIXED, true}},
        // No count can be negative: such a value reads as 0, not as four thousand million.
        {"NegativeCounts", document("e", -1, 2, "A4", DateTime::of(109, 2, 7, 14, 5, 9), -5, 2),
         {"e", "RESOLUTION_200X200", "2009/03/07 14:05:09", "A4", 0, 0, COLOR_MODE_MONOCHROME, true}},
        // Codes outside the tables, which the device sends as decimal numbers.
        {"ResolutionCodeOutsideTheTable", document("f", 1, 9, "A4", DateTime::of(109, 2, 7, 14, 5, 9), 1, 7),
         {"f", "MIXED", "2009/03/07 14:05:09", "A4", 1, 1, COLOR_MODE_UNKNOWN, true}},
        {"JapaneseNameStaysUtf8", document(kEstimateUtf8, 1, 3, "A4", DateTime::of(109, 2, 7, 14, 5, 9), 7, 2),
         {kEstimateUtf8, "RESOLUTION_200X400", "2009/03/07 14:05:09", "A4", 1, 7, COLOR_MODE_MONOCHROME, true}},
    };
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        // Rows are matched to cases by index further down, so the listing has to keep the order in
        // which the documents are added here.
        for (const FieldCase& c : cases) ASSERT_TRUE(device().add_document(kWireUser, 2, c.document));
    }
    // Seven documents at range 4 come as pages of four and three, so the fields are also checked
    // on a page after the first.
    const unsigned handle = open(false, BoxHandle(BOX_TYPE_USER, "2", ""), 4);
    const auto list = fetch(false, handle);
    ASSERT_NE(list, nullptr) << "no result";
    EXPECT_EQ(list->get_result_code(), RESULT_SUCCESS) << list->get_error_msg();
    const std::vector<Row> rows = rows_of(*list);
    // Fatal, because the loop below indexes `rows` by the number of cases.
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Row& want = cases[i].row;
        const Row& got = rows[i];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.resolution, want.resolution);
        EXPECT_EQ(got.timestamp, want.timestamp);
        EXPECT_EQ(got.page_size, want.page_size);
        EXPECT_EQ(got.pages, want.pages);
        EXPECT_EQ(got.size, want.size);
        EXPECT_EQ(got.mode, want.mode);
        EXPECT_TRUE(got.user_doc);
    }
}

// A page with an entry that reads as no code is not read in part; the pages before it stay.
TEST_F(DocSim, UnreadableEntryEndsTheListingAndKeepsTheEarlierPages) {
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        for (int i = 1; i <= 5; ++i) {
            Document d = numbered(i);
            // With range 3, document 4 opens the second page. Document 5 is readable but shares
            // that page, so it must be missing from the result as well.
            if (i == 4) d.resolution_text = "ULTRA\nHD";
            ASSERT_TRUE(device().add_document(kWireUser, 2, d));
        }
    }
    const unsigned handle = open(false, BoxHandle(BOX_TYPE_USER, "2", ""), 3);
    const auto list = fetch(false, handle);
    ASSERT_NE(list, nullptr) << "no result";
    EXPECT_EQ(list->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(list->get_soap_status(), 4);  // SOAP_TYPE, as for an element of the wrong type
    // Only the first page counts: nothing of the second, not even a partly read row, may be added
    // to the list.
    EXPECT_EQ(list->get_doc_count(), 3u);
    const std::vector<Row> rows = rows_of(*list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().name, "Doc 3");
    // The device's text reaches the log on one line.
    EXPECT_EQ(log.count_message("Unreadable answer to get_document_information: resolution "
                                "[ULTRA HD] is neither a text of its enumeration nor a decimal code"),
              1)
        << log.text();
}

// The polling box's names reach the host in its code page; those of a user box stay UTF-8.
struct NameCase {
    const char* name;
    // Passed to platform::set_host_code_page(). It may name a code page that does not exist, which
    // is how the failing conversion is reached.
    const char* host_code_page;
    bool polling;
    std::string expected;
    const char* warning;  // the WARN line logged, or empty
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DocNames : public DocSim, public ::testing::WithParamInterface<NameCase> {
protected:
    // The code page is set through a free function and belongs to no client, so it would carry
    // over into the next test. It is set to CP932 here, where a failed body cannot skip it.
    void TearDown() override {
        platform::set_host_code_page("CP932");
        DocSim::TearDown();
    }
};

TEST_P(DocNames, PollingNamesComeInTheHostCodePage) {
    const NameCase& c = GetParam();
    platform::set_host_code_page(c.host_code_page);
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        // The polling box and user box 2 hold the same name, so a difference in the result can
        // come only from the kind of box that is listed.
        device().polling_documents = {document(kMeetingUtf8, 1, 2, "A4", DateTime(), 1, 2)};
        ASSERT_TRUE(device().add_document(kWireUser, 2, document(kMeetingUtf8, 1, 2, "A4", DateTime(), 1, 2)));
    }
    // Range 0 does not ask for an empty page: the one document is still expected in the list.
    const unsigned handle = open(c.polling, BoxHandle(BOX_TYPE_USER, "2", ""), 0);
    const auto list = fetch(c.polling, handle);
    ASSERT_NE(list, nullptr) << "no result";
    EXPECT_EQ(list->get_result_code(), RESULT_SUCCESS) << list->get_error_msg();
    const std::vector<Row> rows = rows_of(*list);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, c.expected);
    std::vector<std::string> warnings;
    // rfind() with position 0 can match only at the start of the line, so a message that merely
    // contains the tag is not counted.
    for (const std::string& line : log.lines())
        if (line.rfind("[WARN ]", 0) == 0) warnings.push_back(corvane_test::message_of(line));
    // An empty `warning` means that no WARN line at all may appear. Otherwise the named one must
    // be the only one, so a warning repeated or added elsewhere fails too.
    EXPECT_EQ(warnings, *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Doc, DocNames,
    ::testing::Values(NameCase{"PollingBoxToShiftJis", "CP932", true, kMeetingSjis, ""},
                      NameCase{"PollingBoxToAUtf8Host", "UTF-8", true, kMeetingUtf8, ""},
                      NameCase{"UserBoxAsReceived", "CP932", false, kMeetingUtf8, ""},
                      // A name that cannot be converted is kept rather than lost.
                      NameCase{"UnknownHostCodePageKeepsTheName", "NO-SUCH-CODE-PAGE", true,
                               kMeetingUtf8,
                               "document name kept in UTF-8: no conversion to [NO-SUCH-CODE-PAGE]"}),
    [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });

// ============================================================================================
// Opening and closing
// ============================================================================================

struct OpenCase {
    const char* name;
    bool polling;
    // Unused by the polling cases, whose call takes only the range.
    BoxHandle handle;
    unsigned range;
    // What the request carries: its children and their texts at these paths.
    std::vector<std::string> children;
    // Paths run from the request element down, separated by slashes. Only the texts listed are
    // compared, so a case may leave this empty and check just the children.
    std::vector<std::pair<std::string, std::string>> texts;
    RESULT_CODE code;
    int error_value;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class DocOpen : public DocSim, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DocOpen, SendsTheBoxAndTheRangeAndKeepsTheDevicesHandle) {
    const OpenCase& c = GetParam();
    // open() is not used because it expects success and gives back only the handle, while the
    // refused cases need the result itself.
    const auto e =
        run(c.polling ? t.client.call<&MfpSoapClient::service_create_pollingbox_doc_enum>(c.range)
                      : t.client.call<&MfpSoapClient::service_create_doc_enum>(c.handle, c.range));
    ASSERT_NE(e, nullptr) << "no result";
    EXPECT_EQ(e->get_result_code(), c.code) << e->get_error_msg();
    EXPECT_EQ(static_cast<int>(e->get_error_code()), c.error_value);

    const char* element = c.polling ? "create_pollingbox_document_enumerationRequest"
                                    : "create_document_enumerationRequest";
    const std::vector<SentRequest> sent = sent_requests(t.sim, element);
    // One request also for the refused cases: an open that the device turns down is not tried
    // again.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].children(), c.children);
    for (const auto& [path, text] : c.texts) EXPECT_EQ(sent[0].text(path), text) << path;

    // Held to the end of the test, because the iterator below points into the device's own map.
    std::lock_guard<std::mutex> lock(device().mutex);
    if (c.code != RESULT_SUCCESS) {
        // A refusal must leave nothing behind on either side: no handle in the result and no
        // enumeration on the device.
        EXPECT_EQ(e->get_enumeration(), 0u);
        EXPECT_TRUE(device().document_enumerations.empty());
        return;
    }
    // Finding the client's handle among the device's keys proves that the value was passed through
    // unchanged. The cast is needed because the map is keyed by int and the client's handle is
    // unsigned.
    const auto open_one = device().document_enumerations.find(static_cast<int>(e->get_enumeration()));
    ASSERT_NE(open_one, device().document_enumerations.end());
    EXPECT_EQ(open_one->second.polling, c.polling);
    EXPECT_EQ(open_one->second.range, static_cast<int>(c.range));
}

// Compared as a whole vector, so the order of the two elements matters as well as their presence.
const std::vector<std::string> kIdentified = {"identification_information", "range"};

// SetUp gives box 1 of each kind the password used here, so the first two cases open only if it
// arrives intact. The refusals are told apart by their error value: 5 for a wrong password, 6 for
// a box that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Doc, DocOpen,
    ::testing::Values(
        OpenCase{"UserBoxWithItsPassword", false, BoxHandle(BOX_TYPE_USER, "1", kUserPass), 25,
                 kIdentified,
                 {{"identification_information/type", "USER"},
                  {"identification_information/number", "1"},
                  {"identification_information/password", kUserPass},
                  {"range", "25"}},
                 RESULT_SUCCESS, 0},
        OpenCase{"FaxBox", false, BoxHandle(BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", kFaxPass), 0,
                 kIdentified,
                 {{"identification_information/type", "FAX_CONFIDENTIAL_RX"},
                  {"identification_information/password", kFaxPass},
                  {"range", "0"}},
                 RESULT_SUCCESS, 0},
        // The password goes out even when it is empty.
        OpenCase{"BoxWithoutPassword", false, BoxHandle(BOX_TYPE_USER, "2", ""), 5, kIdentified,
                 {{"identification_information/password", ""}}, RESULT_SUCCESS, 0},
        OpenCase{"WrongPassword", false, BoxHandle(BOX_TYPE_USER, "1", "nope"), 5, kIdentified,
                 {}, RESULT_SOAP_ERROR, 5},
        OpenCase{"NoSuchBox", false, BoxHandle(BOX_TYPE_USER, "42", ""), 5, kIdentified,
                 {{"identification_information/number", "42"}}, RESULT_SOAP_ERROR, 6},
        // The polling box is the only one of its kind: no identification.
        OpenCase{"PollingBox", true, BoxHandle(), 7, {"range"}, {{"range", "7"}}, RESULT_SUCCESS,
                 0}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

// An enumeration without its handle cannot be read: a "SUCCESS" without one is no success.
TEST_F(DocSim, OpenAnsweredWithoutAHandleFails) {
    for (const bool polling : {false, true}) {
        SCOPED_TRACE(polling ? "polling box" : "user box");
        Fault no_handle;
        no_handle.omit_expected_part = true;
        // The fault is spent by the single open that follows, so it cannot affect a later one.
        no_handle.times = 1;
        t.sim.script_fault(
            polling ? "create_pollingbox_document_enumeration" : "create_document_enumeration",
            no_handle);
        // Called directly because open() would record the expected failure as an error of the
        // test.
        const auto o =
            run(polling ? t.client.call<&MfpSoapClient::service_create_pollingbox_doc_enum>(3u)
                        : t.client.call<&MfpSoapClient::service_create_doc_enum>(
                              BoxHandle(BOX_TYPE_USER, "2", ""), 3u));
        ASSERT_NE(o, nullptr) << "no result";
        EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
        // The handle reads as 0, the same value that the helpers and the refused opens use for
        // "none".
        EXPECT_EQ(o->get_enumeration(), 0u);
    }
}

TEST_F(DocSim, CloseSendsTheHandleAndTheDeviceForgetsIt) {
    for (const bool polling : {false, true}) {
        SCOPED_TRACE(polling ? "polling box" : "user box");
        const unsigned handle = open(polling, BoxHandle(BOX_TYPE_USER, "2", ""), 3);
        ASSERT_NE(handle, 0u);
        // A lambda because the same handle is closed twice: first while the device knows it, then
        // after it has been forgotten.
        const auto close = [&] {
            return run(
                polling ? t.client.call<&MfpSoapClient::service_destroy_pollingbox_doc_enum>(handle)
                        : t.client.call<&MfpSoapClient::service_destroy_doc_enum>(handle));
        };
        const auto closed = close();
        ASSERT_NE(closed, nullptr) << "no result";
        EXPECT_EQ(closed->get_result_code(), RESULT_SUCCESS) << closed->get_error_msg();
        // A successful close clears the handle in its result, so 0 here does not signal a failure
        // as it does after an open.
        EXPECT_EQ(closed->get_enumeration(), 0u);
        const std::vector<SentRequest> sent =
            sent_requests(t.sim, polling ? "destroy_pollingbox_document_enumerationRequest"
                                         : "destroy_document_enumerationRequest");
        // Guards the back() calls below, which are undefined on an empty vector.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().children(), std::vector<std::string>{"enumeration"});
        EXPECT_EQ(sent.back().text("enumeration"), std::to_string(handle));
        {
            // This lock has its own braces so that it is released before the second close is sent.
            std::lock_guard<std::mutex> lock(device().mutex);
            EXPECT_EQ(device().document_enumerations.count(static_cast<int>(handle)), 0u);
        }
        // Closed twice: the device no longer knows it.
        const auto again = close();
        ASSERT_NE(again, nullptr) << "no result";
        EXPECT_EQ(again->get_result_code(), RESULT_SOAP_ERROR);
        // The device answers an unknown handle with error value 4, so a repeated close is reported
        // to the caller and not passed off as success.
        EXPECT_EQ(static_cast<int>(again->get_error_code()), 4);
    }
}

// ============================================================================================
// Refusals
// ============================================================================================

struct RefusalCase {
    const char* name;
    // Chooses the client: the running one for bad parameters, the stopped one for calls that must
    // fail whatever their arguments are.
    bool started;
    const char* call_name;
    // Calls the service method itself, without the Pending wrapper, since the plain return value
    // is what is tested.
    std::function<int(MfpSoapClient&)> call;
    const char* message;  // the one ERR line
};

TEST(DocRefusals, ReturnMinusOneLogTheReasonAndQueueNothing) {
    // Shared by the two cases whose type is a known value but not one that can be opened through a
    // box handle. BOX_TYPE_UNKNOWN gets a different message.
    const char* kNotKind = "Invalid parameter [[BoxType] -  value is invalid]";
    // Each case has one reason to be refused: the calls before the start carry valid arguments,
    // and the bad arguments go to a client that is running.
    const std::vector<RefusalCase> cases = {
        {"OpenBeforeStart", false, "service_create_doc_enum",
         [](MfpSoapClient& c) { return c.service_create_doc_enum(BoxHandle(BOX_TYPE_USER, "1", ""), 5); },
         "Service not started."},
        {"FetchBeforeStart", false, "service_get_doc_info_enum",
         [](MfpSoapClient& c) { return c.service_get_doc_info_enum(1); }, "Service not started."},
        {"CloseBeforeStart", false, "service_destroy_doc_enum",
         [](MfpSoapClient& c) { return c.service_destroy_doc_enum(1); }, "Service not started."},
        {"PollingOpenBeforeStart", false, "service_create_pollingbox_doc_enum",
         [](MfpSoapClient& c) { return c.service_create_pollingbox_doc_enum(5); },
         "Service not started."},
        {"PollingFetchBeforeStart", false, "service_get_pollingbox_doc_info",
         [](MfpSoapClient& c) { return c.service_get_pollingbox_doc_info(1); },
         "Service not started."},
        {"PollingCloseBeforeStart", false, "service_destroy_pollingbox_doc_enum",
         [](MfpSoapClient& c) { return c.service_destroy_pollingbox_doc_enum(1); },
         "Service not started."},
        {"OpenPollingBoxByHandle", true, "service_create_doc_enum",
         [](MfpSoapClient& c) { return c.service_create_doc_enum(BoxHandle(BOX_TYPE_FAX_POLLING, "", ""), 5); },
         kNotKind},
        {"OpenBothKinds", true, "service_create_doc_enum",
         [](MfpSoapClient& c) { return c.service_create_doc_enum(BoxHandle(BOX_TYPE_RESERVED, "1", ""), 5); },
         kNotKind},
        {"OpenUnknownType", true, "service_create_doc_enum",
         [](MfpSoapClient& c) { return c.service_create_doc_enum(BoxHandle(BOX_TYPE_UNKNOWN, "1", ""), 5); },
         "Invalid parameter [[BoxType] - Invalid value.]"},
        {"OpenNumberWithLetters", true, "service_create_doc_enum",
         [](MfpSoapClient& c) { return c.service_create_doc_enum(BoxHandle(BOX_TYPE_USER, "1a", ""), 5); },
         "Invalid parameter [[BoxNumber] - Includes not number charcter.]"},
    };

    // Declared before both clients, so it is destroyed after them and captures the lines of either
    // one.
    LogCapture log;
    SimClient started;
    SimClient idle;
    // A SimClient comes up started, so it is stopped here to reach the state in which calls report
    // "Service not started."
    idle.client.stop_service();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves each case with only its own lines. The first pass also drops what starting the
        // clients and stopping the idle one logged.
        log.clear();
        EXPECT_EQ(c.call(c.started ? started.client : idle.client), -1);
        // The call is logged once even though it is refused, so the log shows which method the
        // error below belongs to.
        EXPECT_EQ(log.count_message(std::string("### SOAP-API: MfpSoapClient::") + c.call_name + "()"), 1)
            << log.text();
        std::vector<std::string> errors;
        for (const std::string& line : log.lines())
            if (line.rfind("[ERR  ]", 0) == 0) errors.push_back(corvane_test::message_of(line));
        // Exactly one ERR line with this text: a refusal that logs a second reason fails as well.
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
    }
    // Nothing reached either device.
    EXPECT_TRUE(started.sim.requests().empty());
    // Checked once after the loop, since the simulators' request records build up over all the
    // cases.
    EXPECT_TRUE(idle.sim.requests().empty());
}

}  // namespace
