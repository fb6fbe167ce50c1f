// The simulator's document enumerations, driven with the generated client proxy: which boxes
// open, pages by range, "PREPARING_NOW" first, and handles of the other kind refused.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/device_state.h"
#include "sim/simulator.h"
#include "records/wire_texts.h"
#include "sim/wire_support.h"
#include "wire/generated.h"

namespace {

using corvane::sim::DateTime;
using corvane::sim::Document;
using corvane::sim::Simulator;

// The numbers that code() is compared with below. They have to agree with what
// corvane::sim::result_code returns for the result texts, so a renumbering there has to be
// repeated here. The -1 that code() gives for a missing element matches none of them.
constexpr int kSuccess = 0;
constexpr int kInvalidValue = 4;
constexpr int kInvalidPassword = 5;
constexpr int kBoxNotFound = 6;
constexpr int kPreparing = 12;
constexpr int kComplete = 13;

// The code of an answer's result text, or -1 when the element is missing.
int code(const std::string* text) { return text ? corvane::sim::result_code(*text) : -1; }

// A proxy as the library uses one, with time limits so that a fault fails instead of hanging.
class DocClient {
public:
    // The simulator must already be started, because its port is read here once and built into
    // url_. table_ is declared before proxy_, so it is built first and destroyed last, which
    // matters because gSOAP keeps the pointer given to soap_set_namespaces instead of copying the
    // table.
    explicit DocClient(const Simulator& sim)
        : table_("http://www.corvane.example"), proxy_(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING),
          url_("http://127.0.0.1:" + std::to_string(sim.http_port()) +
               "/ws/qv-wsdl/setting/box_information") {
        soap_set_namespaces(proxy_.soap, table_.table());
        proxy_.soap->recv_timeout = proxy_.soap->send_timeout = proxy_.soap->connect_timeout = 20;
        // Without this flag, a write to a connection the simulator has already closed would raise
        // SIGPIPE and end the whole test process. With it, the call returns an error that the
        // EXPECT_EQ on the return code reports.
        proxy_.soap->socket_flags = MSG_NOSIGNAL;
    }

    // The result of the open and its handle, when one came.
    std::pair<int, std::optional<int>> open(int type, int number, const char* password, int range) {
        _qvboxinfo__create_USCOREdocument_USCOREenumerationRequest in;
        _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse out;
        // The request holds plain pointers to pass and type_text, so both must live until the call
        // returns. A null password leaves the element out of the request altogether, which is a
        // different request from one that carries an empty password.
        std::string pass = password ? password : "";
        std::string type_text = corvane::detail::wire_text_of_code(corvane::detail::BOX_TYPE_TEXTS, type);
        in.identification_USCOREinformation.type = &type_text;
        in.identification_USCOREinformation.number = number;
        in.identification_USCOREinformation.password = password ? &pass : nullptr;
        in.range = range;
        // The gtest ASSERT macros only work in functions returning void, so a transport failure is
        // recorded with EXPECT and the helper still returns. The tests therefore check the
        // returned code and handle themselves.
        EXPECT_EQ(SOAP_OK, proxy_.create_USCOREdocument_USCOREenumeration(url_.c_str(), nullptr, &in, out));
        return {code(out.result), out.enumeration ? std::optional<int>(*out.enumeration) : std::nullopt};
    }
    std::pair<int, std::optional<int>> open_polling(int range) {
        _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest in;
        _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse out;
        in.range = range;
        EXPECT_EQ(SOAP_OK, proxy_.create_USCOREpollingbox_USCOREdocument_USCOREenumeration(url_.c_str(), nullptr, &in, out));
        return {code(out.result), out.enumeration ? std::optional<int>(*out.enumeration) : std::nullopt};
    }

    // The entries are copied from the response, but their optional members, such as resolution and
    // form, are still pointers to memory owned by the proxy's soap context. A Page may therefore
    // be read only while its DocClient is alive.
    struct Page {
        int result = -1;
        std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY> entries;
    };
    // The polling flag chooses the operation, not the kind of handle, so a test can pass a handle
    // to the wrong operation on purpose and look at the refusal. Both operations give the same
    // entry type, which lets one Page serve for either.
    Page read(int handle, bool polling) {
        Page page;
        if (polling) {
            _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest in;
            _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse out;
            in.enumeration = handle;
            EXPECT_EQ(SOAP_OK, proxy_.get_USCOREpollingbox_USCOREdocument_USCOREinformation(url_.c_str(), nullptr, &in, out));
            page.result = code(out.result);
            page.entries = out.document_USCOREinformation;
        } else {
            _qvboxinfo__get_USCOREdocument_USCOREinformationRequest in;
            _qvboxinfo__get_USCOREdocument_USCOREinformationResponse out;
            in.enumeration = handle;
            EXPECT_EQ(SOAP_OK, proxy_.get_USCOREdocument_USCOREinformation(url_.c_str(), nullptr, &in, out));
            page.result = code(out.result);
            page.entries = out.document_USCOREinformation;
        }
        return page;
    }
    int close(int handle, bool polling) {
        if (polling) {
            _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest in;
            _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse out;
            in.enumeration = handle;
            EXPECT_EQ(SOAP_OK, proxy_.destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration(url_.c_str(), nullptr, &in, out));
            return code(out.result);
        }
        _qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest in;
        _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse out;
        in.enumeration = handle;
        EXPECT_EQ(SOAP_OK, proxy_.destroy_USCOREdocument_USCOREenumeration(url_.c_str(), nullptr, &in, out));
        return code(out.result);
    }

private:
    corvane::sim::NamespaceTable table_;
    BoxInformationProxy proxy_;
    std::string url_;
};

class SimDocuments : public ::testing::Test {
protected:
    // Each test gets its own started simulator. The state is changed under its mutex because the
    // simulator may be using it while it runs, and the lock ends with SetUp, before a client makes
    // its first call.
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        std::lock_guard<std::mutex> lock(sim.state().mutex);
        sim.state().find_box(0, 1)->password = "1111";
    }
    void TearDown() override { sim.stop(); }
    Simulator sim;
};

struct OpenCase {
    const char* name;
    int type, number;
    const char* password;
    int result;
};
// gtest finds this function by argument-dependent lookup when it prints a parameter. Without it,
// gtest would dump the struct's raw bytes, pointers included, and those can differ from run to
// run.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class SimDocumentOpen : public SimDocuments, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(SimDocumentOpen, OpensOnlyABoxThatExistsWithItsPassword) {
    const OpenCase& c = GetParam();
    DocClient client(sim);
    const auto opened = client.open(c.type, c.number, c.password, 10);
    EXPECT_EQ(opened.first, c.result);
    // A handle must come with success and be absent from a refusal. This catches an open that
    // reports an error but still hands out an enumeration.
    EXPECT_EQ(opened.second.has_value(), c.result == kSuccess);
}

// Type 0 is a user box, 1 a fax box and 2 an easy box. The last row expects kInvalidValue, not
// kBoxNotFound: the type itself is refused, whatever the number. The lambda's names become part of
// the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sim, SimDocumentOpen,
    ::testing::Values(OpenCase{"RightPassword", 0, 1, "1111", kSuccess},
                      OpenCase{"WrongPassword", 0, 1, "1112", kInvalidPassword},
                      OpenCase{"NoPassword", 0, 1, nullptr, kInvalidPassword},
                      OpenCase{"BoxWithoutPassword", 0, 2, nullptr, kSuccess},
                      OpenCase{"FaxBox", 1, 1, "2222", kSuccess},
                      OpenCase{"NoSuchBox", 0, 77, nullptr, kBoxNotFound},
                      OpenCase{"EasyBoxes", 2, 1, nullptr, kInvalidValue}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

TEST_F(SimDocuments, ListsABoxInPagesOfItsRangeWithEveryField) {
    {
        std::lock_guard<std::mutex> lock(sim.state().mutex);
        // One kPreparing answer comes before the first page. The mutex is released at the end of
        // this block, because holding it across a client call could make an answer that needs it
        // wait until the 20-second timeout.
        sim.state().document_preparing_answers = 1;
        Document d;
        d.name = "Added";
        d.page_count = 7;
        d.resolution = 5;
        d.paper_size = "LETTER";
        d.register_date = DateTime::of(109, 2, 7, 14, 5, 9);
        d.data_size = 777;
        d.form = 3;
        ASSERT_TRUE(sim.state().add_document(0, 1, d));
        EXPECT_FALSE(sim.state().add_document(0, 99, d));
        EXPECT_EQ(sim.state().find_box(0, 1)->document_count, 4);
    }
    DocClient client(sim);
    const auto opened = client.open(0, 1, "1111", 3);
    ASSERT_TRUE(opened.second);
    std::vector<int> results;
    std::vector<std::string> names;
    DocClient::Page last;
    // With four documents and a range of 3, the reads give kPreparing with no names, kSuccess with
    // three names, then kComplete with the fourth. The last page carries entries as well as the
    // completion code, so a reader that stops at kComplete must still take them. The limit of five
    // keeps a simulator that never completes from looping forever.
    for (int i = 0; i < 5 && (results.empty() || results.back() != kComplete); ++i) {
        last = client.read(*opened.second, false);
        results.push_back(last.result);
        for (const auto& e : last.entries) names.push_back(e.common.name);
    }
    EXPECT_EQ(results, (std::vector<int>{kPreparing, kSuccess, kComplete}));
    EXPECT_EQ(names, (std::vector<std::string>{"Quarterly report",
                                               "\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8",
                                               "Site plan", "Added"}));
    ASSERT_EQ(last.entries.size(), 1u);
    const auto& e = last.entries[0];
    EXPECT_EQ(e.common.page_USCOREcount, 7);
    ASSERT_NE(e.common.resolution, nullptr);
    EXPECT_EQ(*e.common.resolution, "RESOLUTION_400X400");
    EXPECT_EQ(e.common.paper_USCOREsize, "LETTER");
    EXPECT_EQ(e.common.register_USCOREdate.year, 109);
    EXPECT_EQ(e.common.register_USCOREdate.month, 2);
    EXPECT_EQ(e.common.register_USCOREdate.day, 7);
    EXPECT_EQ(e.common.register_USCOREdate.hour, 14);
    EXPECT_EQ(e.common.register_USCOREdate.minute, 5);
    EXPECT_EQ(e.common.register_USCOREdate.second, 9);
    EXPECT_EQ(e.data_USCOREsize, 777);
    ASSERT_NE(e.form, nullptr);
    EXPECT_EQ(*e.form, "GRAY");

    // A user-box handle is no polling-box handle; closed, it is gone.
    EXPECT_EQ(client.read(*opened.second, true).result, kInvalidValue);
    EXPECT_EQ(client.close(*opened.second, true), kInvalidValue);
    // This success also shows that the refused polling close before it left the enumeration open.
    // Closing again must then fail, because the handle is no longer known.
    EXPECT_EQ(client.close(*opened.second, false), kSuccess);
    EXPECT_EQ(client.close(*opened.second, false), kInvalidValue);
}

TEST_F(SimDocuments, ListsThePollingBoxWhoseHandlesAreItsOwn) {
    DocClient client(sim);
    const auto opened = client.open_polling(0);  // range 0: every document in one page
    ASSERT_EQ(opened.first, kSuccess);
    ASSERT_TRUE(opened.second);
    // The refused read must not use up the enumeration: the polling read that follows still gets
    // both documents and kComplete.
    EXPECT_EQ(client.read(*opened.second, false).result, kInvalidValue);
    const DocClient::Page page = client.read(*opened.second, true);
    EXPECT_EQ(page.result, kComplete);
    std::vector<std::string> names;
    for (const auto& e : page.entries) names.push_back(e.common.name);
    EXPECT_EQ(names, (std::vector<std::string>{"\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99",
                                               "Price list"}));
    EXPECT_EQ(client.close(*opened.second, true), kSuccess);
}

TEST_F(SimDocuments, GeneratedDeviceHasEveryBoxFullAndPagesByRange) {
    // The generated data replaces the starting data instead of adding to it: afterwards there are
    // exactly four boxes and the fax box is gone. The password from SetUp was on box 1 of the old
    // data, and box 3 opens here without one.
    corvane::sim::seed_generated(sim.state(), 4, 120);
    {
        std::lock_guard<std::mutex> lock(sim.state().mutex);
        ASSERT_EQ(sim.state().boxes.size(), 4u);
        for (int n = 1; n <= 4; ++n) {
            ASSERT_NE(sim.state().documents_of(0, n), nullptr) << n;
            EXPECT_EQ(sim.state().documents_of(0, n)->size(), 120u);
            EXPECT_EQ(sim.state().find_box(0, n)->document_count, 120);
        }
        EXPECT_EQ(sim.state().documents_of(1, 1), nullptr);  // no fax box
        EXPECT_EQ(sim.state().polling_documents.size(), 120u);
    }
    DocClient client(sim);
    const auto opened = client.open(0, 3, nullptr, 50);
    ASSERT_TRUE(opened.second);
    std::vector<size_t> pages;
    std::vector<int> results;
    // Unlike the loop in the paging test above, this one goes on only after kSuccess, so an
    // unexpected kPreparing would end it early and fail the comparison. 120 documents at 50 per
    // page give 50, 50 and 20, with kComplete on the third.
    for (int i = 0; i < 5 && (results.empty() || results.back() == kSuccess); ++i) {
        const DocClient::Page page = client.read(*opened.second, false);
        results.push_back(page.result);
        pages.push_back(page.entries.size());
        if (i == 0) {
            ASSERT_FALSE(page.entries.empty());
            EXPECT_EQ(page.entries[0].common.name, "Document 1");
        }
    }
    EXPECT_EQ(results, (std::vector<int>{kSuccess, kSuccess, kComplete}));
    EXPECT_EQ(pages, (std::vector<size_t>{50, 50, 20}));
}

}  // namespace
