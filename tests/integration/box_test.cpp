// The box services against the simulator: what each call puts on the wire, what the device
// keeps, and what the result hands the host. Every request is read back from the simulator's
// record as XML, so that a missing element and an element with the wrong text both show.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::await;
using corvane_test::eventually;
using corvane_test::LogCapture;
using corvane_test::SimClient;
using sim::Fault;

namespace {

// Passwords that no other text of a run contains, so that the log can be searched for them.
const char kUserPass[] = "Pw-user-6043";  // the sample user box 1
const char kFaxPass[] = "Pw-fax-7152";    // the sample fax confidential-reception box 1
const char kNewPass[] = "Pw-new-8261";    // what creations and modifications set

// The device's wire codes of the two box kinds.
constexpr int kWireUser = 0;
constexpr int kWireFax = 1;

// --- the request as the device received it --------------------------------------------------

std::string local_name(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

std::vector<pugi::xml_node> children_named(const pugi::xml_node& n, const std::string& name) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_element && local_name(c) == name) out.push_back(c);
    return out;
}

// The element at `path` ("information/common/number"), following the first child of each
// name; empty when an element on the way is missing.
pugi::xml_node at(pugi::xml_node n, const std::string& path) {
    size_t begin = 0;
    while (n && begin <= path.size()) {
        const size_t end = std::min(path.find('/', begin), path.size());
        const std::vector<pugi::xml_node> found =
            children_named(n, path.substr(begin, end - begin));
        n = found.empty() ? pugi::xml_node() : found.front();
        begin = end + 1;
    }
    return n;
}

// The text of the element at `path`, or nothing when the element is missing.
std::optional<std::string> text_at(const pugi::xml_node& n, const std::string& path) {
    const pugi::xml_node e = at(n, path);
    if (!e) return std::nullopt;
    return std::string(e.text().get());
}

size_t element_children(const pugi::xml_node& n) {
    size_t count = 0;
    for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_element) ++count;
    return count;
}

// One recorded request: the body's request element ("add_boxRequest", ...).
struct Sent {
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node request;
    std::optional<std::string> text(const std::string& path) const {
        return text_at(request, path);
    }
};

// Every recorded request whose body element is `element`, in the order they arrived.
std::vector<Sent> sent(const sim::Simulator& s, const std::string& element) {
    std::vector<Sent> out;
    for (const sim::RecordedRequest& r : s.requests()) {
        if (r.operation != element) continue;
        Sent one;
        one.doc = std::make_shared<pugi::xml_document>();
        if (one.doc->load_string(r.body.c_str())) {
            const pugi::xml_node body = at(one.doc->document_element(), "Body");
            for (pugi::xml_node c : body.children())
                if (c.type() == pugi::node_element) {
                    one.request = c;
                    break;
                }
        }
        out.push_back(one);
    }
    return out;
}

// The one request of that element the test made; an empty one (and a failure) otherwise.
Sent sent_once(const sim::Simulator& s, const std::string& element) {
    std::vector<Sent> all = sent(s, element);
    EXPECT_EQ(all.size(), 1u) << element;
    return all.empty() ? Sent() : all.front();
}

Fault device_result(const char* text, int times = -1) {
    Fault f;
    f.device_result = text;
    f.times = times;
    return f;
}

BoxInfo box_record(BOX_TYPE type, const char* number) {
    BoxInfo info(BoxPath(type, number));
    info.set_name("Projects");
    info.set_owner_id("dave");
    info.set_owner_type(OWNER_TYPE_NETWORK_USER);
    info.set_security_mode(SECURITY_MODE_SHARED);
    info.set_pass(kNewPass);
    return info;
}

// A started client on a simulator with the sample boxes, whose passwords are the ones above.
// Whatever a test does, none of them may reach the log.
class BoxSim : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard<std::mutex> lock(device().mutex);
        sim::Box* user = device().find_box(kWireUser, 1);
        sim::Box* fax = device().find_box(kWireFax, 1);
        ASSERT_TRUE(user && fax) << "the sample boxes changed";
        user->password = kUserPass;
        fax->password = kFaxPass;
    }

    void TearDown() override {
        for (const char* secret : {kUserPass, kFaxPass, kNewPass})
            EXPECT_FALSE(log.contains(secret)) << "a password reached the log: " << secret;
    }

    sim::DeviceState& device() { return t.sim.state(); }

    // A copy of the device's box, or nothing when it has none of that kind and number.
    std::optional<sim::Box> device_box(int type, int number) {
        std::lock_guard<std::mutex> lock(device().mutex);
        const sim::Box* b = device().find_box(type, number);
        return b ? std::optional<sim::Box>(*b) : std::nullopt;
    }

    // The first result of the call's request, or null when it was refused or gave none.
    template <class R>
    std::unique_ptr<R> run(Pending<R> call) {
        return corvane_test::await_result(t, std::move(call));
    }

    LogCapture log;  // outlives the client, so the client's last lines are captured too
    SimClient t;
};

// ============================================================================================
// Creation
// ============================================================================================

struct CreateCase {
    const char* name;
    BOX_TYPE type;
    const char* number;
    unsigned quota;
    unsigned period;
    bool overwrite;
    const char* wire_type;
    // The elements on the wire; nothing where the element must be missing.
    std::optional<std::string> number_sent, quota_sent, delete_sent, period_sent, overwrite_sent;
    int device_number;  // the number the device gave the new box
};
// Each table's cases print as their names in failure messages.
void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxCreate : public BoxSim, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(BoxCreate, SendsTheSettingsOfItsKindAndKeepsTheRecordAsked) {
    const CreateCase& c = GetParam();
    BoxInfo info = box_record(c.type, c.number);
    info.set_disk_quota(c.quota);
    info.set_preservation_period(c.period);
    info.set_overwrite(c.overwrite);
    const auto o = run(t.client.call<&MfpSoapClient::service_box_create>(info));
    ASSERT_NE(o, nullptr) << "no result";
    ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    EXPECT_EQ(o->get_service_id(), SID_ADD_BOX);

    const Sent req = sent_once(t.sim, "add_boxRequest");
    ASSERT_TRUE(req.request) << "the request is not readable XML";
    EXPECT_EQ(req.text("type"), c.wire_type);
    EXPECT_EQ(children_named(req.request, "information").size(), 1u);
    const pugi::xml_node entry = at(req.request, "information");
    EXPECT_EQ(text_at(entry, "common/number"), c.number_sent);
    EXPECT_EQ(text_at(entry, "common/name"), "Projects");
    EXPECT_EQ(text_at(entry, "common/owner"), "dave");
    EXPECT_EQ(text_at(entry, "common/owner_type"), "NETWORK_USER");
    EXPECT_EQ(text_at(entry, "common/permission_setting"), "SHARED");
    EXPECT_EQ(text_at(entry, "common/type"), c.wire_type);
    EXPECT_EQ(text_at(entry, "quota_size"), c.quota_sent);
    EXPECT_EQ(text_at(entry, "auto_document_delete"), c.delete_sent);
    EXPECT_EQ(text_at(entry, "storage_period"), c.period_sent);
    EXPECT_EQ(text_at(entry, "over_write"), c.overwrite_sent);
    EXPECT_FALSE(at(entry, "document_count"));
    EXPECT_FALSE(at(entry, "used_size"));
    EXPECT_EQ(text_at(entry, "password"), kNewPass);

    // The device made the box from what was sent.
    const std::optional<sim::Box> made =
        device_box(c.type == BOX_TYPE_USER ? kWireUser : kWireFax, c.device_number);
    ASSERT_TRUE(made) << "no box " << c.device_number << " on the device";
    EXPECT_EQ(made->name, "Projects");
    EXPECT_EQ(made->password, kNewPass);
    EXPECT_EQ(made->quota_size, c.quota_sent ? static_cast<int>(c.quota) : 0);
    EXPECT_EQ(made->storage_period, c.period_sent ? static_cast<int>(c.period) : 0);

    // The record is what was asked, the device answering nothing more.
    const auto* r = o.get();
    EXPECT_EQ(r->get_box_type(), c.type);
    const auto& box = static_cast<const BoxInfo&>(r->get_base_box_info());
    EXPECT_STREQ(box.get_no(), c.number);
    EXPECT_STREQ(box.get_name(), "Projects");
    EXPECT_STREQ(box.get_owner_id(), "dave");
    EXPECT_EQ(box.get_owner_type(), OWNER_TYPE_NETWORK_USER);
    EXPECT_EQ(box.get_security_mode(), SECURITY_MODE_SHARED);
    EXPECT_EQ(box.get_disk_quota(), c.quota);
    EXPECT_EQ(box.get_preservation_period(), c.period);
    EXPECT_EQ(box.get_overwrite(), c.overwrite);
    EXPECT_STREQ(box.get_pass(), kNewPass);
}

// The sample boxes are user boxes 1, 2 and 10 and fax box 1: a box without a number gets 3.
INSTANTIATE_TEST_SUITE_P(
    Box, BoxCreate,
    ::testing::Values(CreateCase{"UserBoxKeepingDocumentsThirtyDays", BOX_TYPE_USER, "5", 200, 30,
                                 true, "USER", "5", "200", "ON", "30", "ON", 5},
                      CreateCase{"UserBoxKeepingDocuments", BOX_TYPE_USER, "6", 0, 0, false, "USER",
                                 "6", "0", "OFF", "0", "OFF", 6},
                      CreateCase{"EmptyNumberLeavesTheChoiceToTheDevice", BOX_TYPE_USER, "", 100, 0,
                                 false, "USER", std::nullopt, "100", "OFF", "0", "OFF", 3},
                      CreateCase{"ZeroNumberLeavesTheChoiceToTheDevice", BOX_TYPE_USER, "0", 100, 7,
                                 false, "USER", std::nullopt, "100", "ON", "7", "OFF", 3},
                      CreateCase{"FaxBoxHasNoStorageSettings", BOX_TYPE_FAX_CONFIDENTIAL_RX, "4",
                                 300, 30, true, "FAX_CONFIDENTIAL_RX", "4", std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt, 4}),
    [](const ::testing::TestParamInfo<CreateCase>& i) { return std::string(i.param.name); });

using BoxDevice = BoxSim;

TEST_F(BoxDevice, AtItsMaximumBoxCountRefusesACreation) {
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().max_boxes = static_cast<int>(device().boxes.size());
    }
    const auto o =
        run(t.client.call<&MfpSoapClient::service_box_create>(box_record(BOX_TYPE_USER, "20")));
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_STREQ(o->get_soap_fault().get_error_code(), "11");
    EXPECT_STREQ(o->get_error_msg(), "MAXIMUM_BOX_ERROR");
    EXPECT_STREQ(o->get_fault_string(), "add_boxRequest");
    EXPECT_FALSE(device_box(kWireUser, 20));
    // The record still holds what was asked.
    const auto* r = o.get();
    EXPECT_STREQ(r->get_base_box_info().get_no(), "20");
}

// ============================================================================================
// Modification
// ============================================================================================

struct ModifyCase {
    const char* name;
    BOX_TYPE type;
    const char* handle_number;
    const char* old_pass;  // the password that opens the box
    const char* record_number;
    unsigned period;
    const char* wire_type;
    std::optional<std::string> number_sent, delete_sent, period_sent;
};
void PrintTo(const ModifyCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxModify : public BoxSim, public ::testing::WithParamInterface<ModifyCase> {};

TEST_P(BoxModify, SendsTheUpdateAndTheRecordKeepsThePasswordThatOpenedTheBox) {
    const ModifyCase& c = GetParam();
    BoxInfo info = box_record(c.type, c.record_number);
    info.set_disk_quota(50);
    info.set_preservation_period(c.period);
    const BoxHandle handle(c.type, c.handle_number, c.old_pass);
    const auto o = run(t.client.call<&MfpSoapClient::service_box_modify>(handle, info));
    ASSERT_NE(o, nullptr) << "no result";
    ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    EXPECT_EQ(o->get_service_id(), SID_UPDATE_BOX_INFORMATION);

    const Sent req = sent_once(t.sim, "update_box_informationRequest");
    ASSERT_TRUE(req.request);
    EXPECT_EQ(req.text("information/identification/type"), c.wire_type);
    EXPECT_EQ(req.text("information/identification/number"), c.handle_number);
    EXPECT_EQ(req.text("information/identification/password"), c.old_pass);
    const pugi::xml_node entry = at(req.request, "information/information");
    EXPECT_EQ(text_at(entry, "common/number"), c.number_sent);
    EXPECT_EQ(text_at(entry, "common/name"), "Projects");
    EXPECT_EQ(text_at(entry, "common/type"), c.wire_type);
    const bool user = c.type == BOX_TYPE_USER;
    EXPECT_EQ(text_at(entry, "quota_size"), user ? std::optional<std::string>("50") : std::nullopt);
    EXPECT_EQ(text_at(entry, "auto_document_delete"), c.delete_sent);
    EXPECT_EQ(text_at(entry, "storage_period"), c.period_sent);
    EXPECT_EQ(text_at(entry, "over_write"),
              user ? std::optional<std::string>("OFF") : std::nullopt);
    EXPECT_EQ(text_at(entry, "password"), kNewPass);

    const std::optional<sim::Box> changed =
        device_box(user ? kWireUser : kWireFax, std::atoi(c.handle_number));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->name, "Projects");
    EXPECT_EQ(changed->password, kNewPass);

    const auto* r = o.get();
    const auto& box = static_cast<const BoxInfo&>(r->get_base_box_info());
    EXPECT_EQ(box.get_type(), c.type);
    EXPECT_STREQ(box.get_no(), c.record_number);
    EXPECT_STREQ(box.get_name(), "Projects");
    EXPECT_EQ(box.get_preservation_period(), c.period);
    EXPECT_STREQ(box.get_pass(), c.old_pass);
}

INSTANTIATE_TEST_SUITE_P(
    Box, BoxModify,
    ::testing::Values(ModifyCase{"EmptyNumberIsSentAsZero", BOX_TYPE_USER, "1", kUserPass, "", 0,
                                 "USER", "0", "OFF", "0"},
                      ModifyCase{"UserBoxKeepingDocumentsThirtyDays", BOX_TYPE_USER, "2", "", "2",
                                 30, "USER", "2", "ON", "30"},
                      ModifyCase{"FaxBoxHasNoStorageSettings", BOX_TYPE_FAX_CONFIDENTIAL_RX, "1",
                                 kFaxPass, "1", 30, "FAX_CONFIDENTIAL_RX", "1", std::nullopt,
                                 std::nullopt}),
    [](const ::testing::TestParamInfo<ModifyCase>& i) { return std::string(i.param.name); });

// ============================================================================================
// Detail
// ============================================================================================

struct DetailCase {
    const char* name;
    BoxHandle handle;
    int code;
    const char* error_code;
    const char* error_msg;
    // What the record holds afterwards.
    const char* box_name;
    const char* owner;
    OWNER_TYPE owner_type;
    SECURITY_MODE security;
    unsigned quota, period, used;
    bool overwrite;
};
void PrintTo(const DetailCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxDetail : public BoxSim, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(BoxDetail, FillsTheRecordFromTheAnswer) {
    const DetailCase& c = GetParam();
    const auto o = run(t.client.call<&MfpSoapClient::service_box_get_info>(c.handle));
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), c.code);
    EXPECT_STREQ(o->get_soap_fault().get_error_code(), c.error_code);
    EXPECT_STREQ(o->get_error_msg(), c.error_msg);

    const Sent req = sent_once(t.sim, "get_detail_box_informationRequest");
    EXPECT_EQ(req.text("identification_information/type"),
              c.handle.get_type() == BOX_TYPE_USER ? "USER" : "FAX_CONFIDENTIAL_RX");
    EXPECT_EQ(req.text("identification_information/number"), c.handle.get_no());
    EXPECT_EQ(req.text("identification_information/password"), c.handle.get_pass());

    const auto* r = o.get();
    const auto& box = static_cast<const BoxInfo&>(r->get_base_box_info());
    EXPECT_EQ(box.get_type(), c.handle.get_type());
    EXPECT_STREQ(box.get_no(), c.handle.get_no());
    EXPECT_STREQ(box.get_pass(), c.handle.get_pass());  // the device never sends it
    EXPECT_STREQ(box.get_name(), c.box_name);
    EXPECT_STREQ(box.get_owner_id(), c.owner);
    EXPECT_EQ(box.get_owner_type(), c.owner_type);
    EXPECT_EQ(box.get_security_mode(), c.security);
    EXPECT_EQ(box.get_disk_quota(), c.quota);
    EXPECT_EQ(box.get_preservation_period(), c.period);
    EXPECT_EQ(box.get_amount_of_use(), c.used);
    EXPECT_EQ(box.get_overwrite(), c.overwrite);
}

INSTANTIATE_TEST_SUITE_P(
    Box, BoxDetail,
    ::testing::Values(DetailCase{"UserBoxWithPassword", BoxHandle(BOX_TYPE_USER, "1", kUserPass),
                                 RESULT_SUCCESS, "", "", "Sales", "alice", OWNER_TYPE_LOCAL_USER,
                                 SECURITY_MODE_PRIVATE, 100, 30, 12, false},
                      DetailCase{"SharedBoxOfANetworkUser", BoxHandle(BOX_TYPE_USER, "2", ""),
                                 RESULT_SUCCESS, "", "", "Design", "bob", OWNER_TYPE_NETWORK_USER,
                                 SECURITY_MODE_SHARED, 500, 0, 0, true},
                      DetailCase{"FaxBox", BoxHandle(BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", kFaxPass),
                                 RESULT_SUCCESS, "", "", "Fax inbox", "admin",
                                 OWNER_TYPE_LOCAL_USER, SECURITY_MODE_PRIVATE, 0, 0, 1, false},
                      DetailCase{"WrongPassword", BoxHandle(BOX_TYPE_USER, "1", "not-the-one"),
                                 RESULT_SOAP_ERROR, "5", "INVALID_PASSWORD_ERROR", "", "",
                                 OWNER_TYPE_UNKNOWN, SECURITY_MODE_UNKNOWN, 0, 0, 0, false},
                      DetailCase{"NoSuchBox", BoxHandle(BOX_TYPE_USER, "99", ""), RESULT_SOAP_ERROR,
                                 "6", "BOX_NOT_FOUND_ERROR", "", "", OWNER_TYPE_UNKNOWN,
                                 SECURITY_MODE_UNKNOWN, 0, 0, 0, false}),
    [](const ::testing::TestParamInfo<DetailCase>& i) { return std::string(i.param.name); });

// ============================================================================================
// The polling box
// ============================================================================================

struct PollingCase {
    const char* name;
    bool auto_delete, overwrite;
    const char* delete_sent;
    const char* overwrite_sent;
};
void PrintTo(const PollingCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxPolling : public BoxSim, public ::testing::WithParamInterface<PollingCase> {};

TEST_P(BoxPolling, ChangeSendsBothSettingsAndTheReadGivesThemBack) {
    const PollingCase& c = GetParam();
    const auto changed =
        run(t.client.call<&MfpSoapClient::service_fax_send_box_modify>(c.auto_delete, c.overwrite));
    ASSERT_NE(changed, nullptr) << "no result";
    ASSERT_EQ(changed->get_result_code(), RESULT_SUCCESS) << changed->get_error_msg();
    const Sent req = sent_once(t.sim, "update_pollingbox_informationRequest");
    EXPECT_EQ(req.text("information/delete_setting"), c.delete_sent);
    EXPECT_EQ(req.text("information/over_write"), c.overwrite_sent);
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        EXPECT_EQ(device().polling.delete_setting, c.auto_delete);
        EXPECT_EQ(device().polling.over_write, c.overwrite);
    }
    const auto read = run(t.client.call<&MfpSoapClient::service_get_pollingbox_information>());
    ASSERT_NE(read, nullptr) << "no result";
    ASSERT_EQ(read->get_result_code(), RESULT_SUCCESS) << read->get_error_msg();
    const Sent get = sent_once(t.sim, "get_pollingbox_informationRequest");
    EXPECT_EQ(element_children(get.request), 0u);

    for (const ResultInfo_BoxInfo* r : {changed.get(), read.get()}) {
        EXPECT_EQ(r->get_box_type(), BOX_TYPE_FAX_POLLING);
        const auto* polling = dynamic_cast<const FaxSendBoxInfo*>(&r->get_base_box_info());
        ASSERT_NE(polling, nullptr) << "not a polling-box record";
        EXPECT_EQ(polling->is_auto_delete(), c.auto_delete);
        EXPECT_EQ(polling->get_overwrite_faxsend(), c.overwrite);
    }
}

INSTANTIATE_TEST_SUITE_P(Box, BoxPolling,
                         ::testing::Values(PollingCase{"AutoDeleteOnly", true, false, "ON", "OFF"},
                                           PollingCase{"OverwriteOnly", false, true, "OFF", "ON"}),
                         [](const ::testing::TestParamInfo<PollingCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(BoxDevice, PollingBoxAnswerWithoutSettingsLeavesAnEmptyRecord) {
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().polling.delete_setting = true;
        device().polling.over_write = true;
    }
    Fault without_settings;
    without_settings.omit_expected_part = true;
    t.sim.script_fault("get_pollingbox_information", without_settings);
    const auto o = run(t.client.call<&MfpSoapClient::service_get_pollingbox_information>());
    ASSERT_NE(o, nullptr) << "no result";
    // The settings are optional in the answer: still a success.
    EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    const auto* r = o.get();
    EXPECT_EQ(r->get_box_type(), BOX_TYPE_USER);
    const auto* polling = dynamic_cast<const FaxSendBoxInfo*>(&r->get_base_box_info());
    ASSERT_NE(polling, nullptr) << "not a polling-box record";
    EXPECT_FALSE(polling->is_auto_delete());
    EXPECT_FALSE(polling->get_overwrite_faxsend());
}

// A detail answer without entries is a success whose record holds what was asked for.
TEST_F(BoxDevice, DetailAnswerWithoutEntriesKeepsTheRecordAsked) {
    Fault without_details;
    without_details.omit_expected_part = true;
    t.sim.script_fault("get_detail_box_information", without_details);
    const auto o = run(t.client.call<&MfpSoapClient::service_box_get_info>(
        BoxHandle(BOX_TYPE_USER, "1", kUserPass)));
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    const auto* r = o.get();
    const auto& box = static_cast<const BoxInfo&>(r->get_base_box_info());
    EXPECT_EQ(box.get_type(), BOX_TYPE_USER);
    EXPECT_STREQ(box.get_no(), "1");
    EXPECT_STREQ(box.get_pass(), kUserPass);
    EXPECT_STREQ(box.get_name(), "");
}

// ============================================================================================
// Enumerations and listing
// ============================================================================================

using BoxEnumeration = BoxSim;

TEST_F(BoxEnumeration, CreateAndDestroyCarryTheHandle) {
    const auto created = run(
        t.client.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_FAX_CONFIDENTIAL_RX, 4));
    ASSERT_NE(created, nullptr) << "no result";
    ASSERT_EQ(created->get_result_code(), RESULT_SUCCESS) << created->get_error_msg();
    const Sent create = sent_once(t.sim, "create_box_enumerationRequest");
    EXPECT_EQ(create.text("type"), "FAX_CONFIDENTIAL_RX");
    EXPECT_EQ(create.text("range"), "4");
    const auto* e = created.get();
    const unsigned handle = e->get_enumeration();
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        ASSERT_EQ(device().box_enumerations.count(static_cast<int>(handle)), 1u);
        EXPECT_EQ(device().box_enumerations[static_cast<int>(handle)].type, kWireFax);
        EXPECT_EQ(device().box_enumerations[static_cast<int>(handle)].range, 4);
    }

    const auto destroyed = run(t.client.call<&MfpSoapClient::service_destroy_box_enum>(handle));
    ASSERT_NE(destroyed, nullptr) << "no result";
    EXPECT_EQ(destroyed->get_result_code(), RESULT_SUCCESS) << destroyed->get_error_msg();
    EXPECT_EQ(sent_once(t.sim, "destroy_box_enumerationRequest").text("enumeration"),
              std::to_string(handle));
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        EXPECT_EQ(device().box_enumerations.count(static_cast<int>(handle)), 0u);
    }
    // The device no longer knows the handle.
    const auto again = run(t.client.call<&MfpSoapClient::service_destroy_box_enum>(handle));
    ASSERT_NE(again, nullptr) << "no result";
    EXPECT_EQ(again->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_STREQ(again->get_soap_fault().get_error_code(), "4");
    EXPECT_STREQ(again->get_error_msg(), "INVALID_VALUE_ERROR");

    // A refused creation leaves the handle 0.
    t.sim.script_fault("create_box_enumeration", device_result("ACCESS_ERROR"));
    const auto refused =
        run(t.client.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_USER, 4));
    ASSERT_NE(refused, nullptr) << "no result";
    EXPECT_EQ(refused->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_STREQ(refused->get_error_msg(), "ACCESS_ERROR");
    EXPECT_EQ(refused->get_enumeration(), 0u);
}

struct BothKindsCase {
    const char* name;
    std::optional<Fault> fault;  // on create_box_enumeration
    int first_code;
    const char* first_error;
};
void PrintTo(const BothKindsCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxBothKinds : public BoxSim, public ::testing::WithParamInterface<BothKindsCase> {};

TEST_P(BoxBothKinds, GiveTwoResultsOfOneRequestUserBoxesFirst) {
    const BothKindsCase& c = GetParam();
    if (c.fault) t.sim.script_fault("create_box_enumeration", *c.fault);
    const auto ended =
        await(t, t.client.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_RESERVED, 10), 2);
    ASSERT_GT(ended.request_id, 0);
    const auto& both = ended.results;
    ASSERT_EQ(both.size(), 2u);

    const std::vector<Sent> creates = sent(t.sim, "create_box_enumerationRequest");
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0].text("type"), "USER");
    EXPECT_EQ(creates[1].text("type"), "FAX_CONFIDENTIAL_RX");
    for (const Sent& s : creates) EXPECT_EQ(s.text("range"), "10");

    // The first result is delivered even when the device refused it, with its fault.
    EXPECT_EQ(both[0]->get_result_code(), c.first_code);
    EXPECT_STREQ(both[0]->get_error_msg(), c.first_error);
    EXPECT_EQ(both[1]->get_result_code(), RESULT_SUCCESS) << both[1]->get_error_msg();
    for (const auto& o : both) EXPECT_EQ(o->get_service_id(), SID_CREATE_BOX_ENUMERATION);

    const auto* user = both[0].get();
    const auto* fax = both[1].get();
    std::lock_guard<std::mutex> lock(device().mutex);
    auto& handles = device().box_enumerations;
    ASSERT_EQ(handles.count(static_cast<int>(fax->get_enumeration())), 1u);
    EXPECT_EQ(handles[static_cast<int>(fax->get_enumeration())].type, kWireFax);
    if (c.first_code == RESULT_SUCCESS) {
        ASSERT_EQ(handles.count(static_cast<int>(user->get_enumeration())), 1u);
        EXPECT_EQ(handles[static_cast<int>(user->get_enumeration())].type, kWireUser);
        EXPECT_NE(user->get_enumeration(), fax->get_enumeration());
    } else {
        EXPECT_EQ(user->get_enumeration(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Box, BoxBothKinds,
    ::testing::Values(BothKindsCase{"BothAnswered", std::nullopt, RESULT_SUCCESS, ""},
                      BothKindsCase{"UserBoxesRefused", device_result("ACCESS_ERROR", 1),
                                    RESULT_SOAP_ERROR, "ACCESS_ERROR"}),
    [](const ::testing::TestParamInfo<BothKindsCase>& i) { return std::string(i.param.name); });

TEST(BoxBothKindsOfTwoClients, EachClientAlternatesOnItsOwn) {
    SimClient a;
    SimClient b;
    // Client a's first exchange waits at its device until b's whole run is over.
    Fault hold;
    hold.delay = std::chrono::seconds(60);
    hold.times = 1;
    a.sim.script_fault("create_box_enumeration", hold);
    auto call_a = a.client.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_RESERVED, 10);
    std::future<Outcome<ResultInfo_Enum>> ended_a = call_a.future();
    ASSERT_GT(call_a.request_id(), 0);
    ASSERT_TRUE(
        eventually([&] { return sent(a.sim, "create_box_enumerationRequest").size() == 1; }));

    EXPECT_EQ(
        await(b, b.client.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_RESERVED, 10), 2)
            .results.size(),
        2u);
    a.sim.release_delays();
    ASSERT_EQ(ended_a.wait_for(SimClient::kWait), std::future_status::ready);
    EXPECT_EQ(ended_a.get().results.size(), 2u);

    for (SimClient* c : {&a, &b}) {
        const std::vector<Sent> creates = sent(c->sim, "create_box_enumerationRequest");
        ASSERT_EQ(creates.size(), 2u);
        EXPECT_EQ(creates[0].text("type"), "USER");
        EXPECT_EQ(creates[1].text("type"), "FAX_CONFIDENTIAL_RX");
    }
}

struct ListingCase {
    const char* name;
    BOX_TYPE type;
    unsigned range;
    int preparing;               // "PREPARING_NOW" answers before the first chunk
    std::optional<Fault> fault;  // on get_box_information
    size_t exchanges;
    int code;
    const char* error_msg;
    std::vector<std::string> numbers;
    unsigned user_count, fax_count;
};
void PrintTo(const ListingCase& c, std::ostream* os) {
    *os << c.name;
}

// Five user boxes (1, 2, 3, 4, 10), two of them with a password, and the fax box.
class BoxListingBase : public BoxSim {
protected:
    void SetUp() override {
        BoxSim::SetUp();
        std::lock_guard<std::mutex> lock(device().mutex);
        device().boxes.push_back(
            sim::Box{kWireUser, 3, "Legal", "erin", 0, 0, 0, false, 0, false, 0, 0, "p3"});
        device().boxes.push_back(
            sim::Box{kWireUser, 4, "Archive", "frank", 1, 0, 0, false, 0, false, 0, 0, ""});
    }

    unsigned create(BOX_TYPE type, unsigned range) {
        const auto o = run(t.client.call<&MfpSoapClient::service_create_box_enum>(type, range));
        if (!o) return 0;  // run() failed the test
        EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
        return o->get_enumeration();
    }
};

class BoxListing : public BoxListingBase, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(BoxListing, ReadsEveryChunkIntoOneList) {
    const ListingCase& c = GetParam();
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().preparing_answers = c.preparing;
    }
    const unsigned handle = create(c.type, c.range);
    if (c.fault) t.sim.script_fault("get_box_information", *c.fault);
    const auto o = run(t.client.call<&MfpSoapClient::service_get_box_info_enum>(handle));
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), c.code);
    EXPECT_STREQ(o->get_error_msg(), c.error_msg);

    const std::vector<Sent> reads = sent(t.sim, "get_box_informationRequest");
    EXPECT_EQ(reads.size(), c.exchanges);
    for (const Sent& s : reads) EXPECT_EQ(s.text("enumeration"), std::to_string(handle));

    const auto* list = o.get();
    std::vector<std::string> numbers;
    for (const BoxListInfo& row : list->get_list()) numbers.push_back(row.get_no());
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(list->get_user_box_count(), c.user_count);
    EXPECT_EQ(list->get_fax_recv_box_count(), c.fax_count);
    EXPECT_EQ(list->get_fax_send_box_count(), 0u);
    EXPECT_EQ(list->get_box_count(), static_cast<unsigned>(c.numbers.size()));

    // Each row as the device keeps the box.
    std::lock_guard<std::mutex> lock(device().mutex);
    for (const BoxListInfo& row : list->get_list()) {
        SCOPED_TRACE(row.get_no());
        EXPECT_EQ(row.get_type(), c.type);
        const sim::Box* b = device().find_box(c.type == BOX_TYPE_USER ? kWireUser : kWireFax,
                                              std::atoi(row.get_no()));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(row.get_name(), b->name);
        EXPECT_EQ(row.get_owner_id(), b->owner);
        EXPECT_EQ(row.get_owner_type(),
                  b->owner_type ? OWNER_TYPE_NETWORK_USER : OWNER_TYPE_LOCAL_USER);
        EXPECT_EQ(row.get_security_mode(),
                  b->permission_setting ? SECURITY_MODE_SHARED : SECURITY_MODE_PRIVATE);
        EXPECT_EQ(row.get_password_required(), !b->password.empty());
    }
}

Fault refused_after(int passed, const char* text) {
    Fault f = device_result(text);
    f.after = passed;
    return f;
}

// With a range of 3 the device answers "SUCCESS" with three rows, then "ALL_GET_COMPLETE" with
// the last two.
INSTANTIATE_TEST_SUITE_P(Box, BoxListing,
                         ::testing::Values(ListingCase{"TwoChunks",
                                                       BOX_TYPE_USER,
                                                       3,
                                                       0,
                                                       std::nullopt,
                                                       2,
                                                       RESULT_SUCCESS,
                                                       "",
                                                       {"1", "2", "3", "4", "10"},
                                                       5,
                                                       0},
                                           ListingCase{"PreparingFirst",
                                                       BOX_TYPE_USER,
                                                       10,
                                                       2,
                                                       std::nullopt,
                                                       3,
                                                       RESULT_SUCCESS,
                                                       "",
                                                       {"1", "2", "3", "4", "10"},
                                                       5,
                                                       0},
                                           ListingCase{"FaxBoxes",
                                                       BOX_TYPE_FAX_CONFIDENTIAL_RX,
                                                       3,
                                                       0,
                                                       std::nullopt,
                                                       1,
                                                       RESULT_SUCCESS,
                                                       "",
                                                       {"1"},
                                                       0,
                                                       1},
                                           ListingCase{"RefusedAfterTheFirstChunkKeepsItsRows",
                                                       BOX_TYPE_USER,
                                                       3,
                                                       0,
                                                       refused_after(1, "INTERNAL_ERROR"),
                                                       2,
                                                       RESULT_SOAP_ERROR,
                                                       "INTERNAL_ERROR",
                                                       {"1", "2", "3"},
                                                       3,
                                                       0},
                                           ListingCase{"RefusedWhilePreparing",
                                                       BOX_TYPE_USER,
                                                       3,
                                                       5,
                                                       refused_after(2, "ACCESS_ERROR"),
                                                       3,
                                                       RESULT_SOAP_ERROR,
                                                       "ACCESS_ERROR",
                                                       {},
                                                       0,
                                                       0}),
                         [](const ::testing::TestParamInfo<ListingCase>& i) {
                             return std::string(i.param.name);
                         });

using BoxListingStop = BoxListingBase;

TEST_F(BoxListingStop, StopEndsAListingTheDeviceKeepsPreparing) {
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().preparing_answers = 1 << 30;  // the device never gets ready
    }
    const unsigned handle = create(BOX_TYPE_USER, 3);
    auto call = t.client.call<&MfpSoapClient::service_get_box_info_enum>(handle);
    std::future<Outcome<ResultInfo_BoxList>> ended = call.future();
    ASSERT_GT(call.request_id(), 0);
    ASSERT_TRUE(eventually([&] { return sent(t.sim, "get_box_informationRequest").size() >= 2; }));
    t.client.stop_service();
    // The stop ended the pause between the device's answers: the worker left its loop by
    // itself, without being given up on, and the listing ended as a failure.
    EXPECT_EQ(log.count_message("SoapThread::Run() Exit Thread!"), 1);
    EXPECT_EQ(log.count_message("SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###"), 0);
    ASSERT_EQ(ended.wait_for(SimClient::kWait), std::future_status::ready);
    const Outcome<ResultInfo_BoxList> o = ended.get();
    const auto& listed = o.results;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_STREQ(listed[0]->get_error_msg(), "PREPARING_NOW");
}

// ============================================================================================
// Maximum quota
// ============================================================================================

struct QuotaCase {
    const char* name;
    unsigned number;
    std::optional<std::string> number_sent;
};
void PrintTo(const QuotaCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxQuota : public BoxSim, public ::testing::WithParamInterface<QuotaCase> {};

TEST_P(BoxQuota, GivesTheDevicesMaximum) {
    const QuotaCase& c = GetParam();
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().max_quota = 4321;
    }
    const auto o = run(t.client.call<&MfpSoapClient::service_box_maximum_quota_size>(c.number));
    ASSERT_NE(o, nullptr) << "no result";
    ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    const Sent req = sent_once(t.sim, "get_user_box_maximum_quota_sizeRequest");
    ASSERT_TRUE(req.request);
    EXPECT_EQ(req.text("number"), c.number_sent);
    EXPECT_EQ(element_children(req.request), c.number_sent ? 1u : 0u);
    const auto* r = o.get();
    EXPECT_EQ(r->get_maxsize(), 4321u);
}

INSTANTIATE_TEST_SUITE_P(Box, BoxQuota,
                         ::testing::Values(QuotaCase{"NoBoxNumber", 0, std::nullopt},
                                           QuotaCase{"ForABox", 7, "7"}),
                         [](const ::testing::TestParamInfo<QuotaCase>& i) {
                             return std::string(i.param.name);
                         });

// ============================================================================================
// Removal
// ============================================================================================

struct Row {
    BOX_TYPE type;
    std::string number;
    std::string result;
};
bool operator==(const Row& a, const Row& b) {
    return std::tie(a.type, a.number, a.result) == std::tie(b.type, b.number, b.result);
}
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "(" << r.type << ", " << r.number << ", " << r.result << ")";
}

struct RemovalCase {
    const char* name;
    std::vector<BoxHandle> handles;
    std::optional<Fault> fault;  // on delete_box
    int code;
    const char* error_code;
    const char* error_msg;
    bool has_error;
    std::vector<Row> rows;
    std::vector<std::pair<int, int>> gone, kept;  // (wire type, number) on the device afterwards
};
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxRemoval : public BoxSim, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(BoxRemoval, NamesEveryBoxAndReportsTheRefusedOnes) {
    const RemovalCase& c = GetParam();
    if (c.fault) t.sim.script_fault("delete_box", *c.fault);
    const auto o = run(t.client.call<&MfpSoapClient::service_box_remove>(c.handles));
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_service_id(), SID_DELETE_BOX);
    EXPECT_EQ(o->get_result_code(), c.code);
    EXPECT_STREQ(o->get_soap_fault().get_error_code(), c.error_code);
    EXPECT_STREQ(o->get_error_msg(), c.error_msg);

    const Sent req = sent_once(t.sim, "delete_boxRequest");
    const std::vector<pugi::xml_node> ids =
        children_named(req.request, "identification_information");
    ASSERT_EQ(ids.size(), c.handles.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const BoxHandle& h = c.handles[i];
        EXPECT_EQ(text_at(ids[i], "type"),
                  h.get_type() == BOX_TYPE_USER ? "USER" : "FAX_CONFIDENTIAL_RX");
        EXPECT_EQ(text_at(ids[i], "number"), h.get_no());
        EXPECT_EQ(text_at(ids[i], "password"), h.get_pass());
    }

    const auto* r = o.get();
    EXPECT_EQ(r->has_error(), c.has_error);
    std::vector<Row> rows;
    for (unsigned i = 0; i < r->get_error_box_count(); ++i) {
        const int at = static_cast<int>(i);
        rows.push_back({r->get_box_type_at(at), r->get_box_no_at(at), r->get_result_code_at(at)});
    }
    EXPECT_EQ(rows, c.rows);
    for (const auto& [type, number] : c.gone) EXPECT_FALSE(device_box(type, number)) << number;
    for (const auto& [type, number] : c.kept) EXPECT_TRUE(device_box(type, number)) << number;
}

Fault dropped() {
    Fault f;
    f.drop = true;
    return f;
}

// User box 1 holds three documents and fax box 1 one; user boxes 2 and 10 are empty.
INSTANTIATE_TEST_SUITE_P(
    Box, BoxRemoval,
    ::testing::Values(
        RemovalCase{"OneBoxStillHoldsDocuments",
                    {BoxHandle(BOX_TYPE_USER, "1", kUserPass), BoxHandle(BOX_TYPE_USER, "2", "")},
                    std::nullopt,
                    RESULT_SOAP_ERROR,
                    "1",
                    "INDIVIDUAL_ERROR",
                    true,
                    {{BOX_TYPE_USER, "1", "8"}},
                    {{kWireUser, 2}},
                    {{kWireUser, 1}}},
        RemovalCase{
            "OneBoxDoesNotExist",
            {BoxHandle(BOX_TYPE_USER, "2", ""), BoxHandle(BOX_TYPE_FAX_CONFIDENTIAL_RX, "7", "")},
            std::nullopt,
            RESULT_SOAP_ERROR,
            "1",
            "INDIVIDUAL_ERROR",
            true,
            {{BOX_TYPE_FAX_CONFIDENTIAL_RX, "7", "6"}},
            {{kWireUser, 2}},
            {}},
        RemovalCase{"OneWrongPassword",
                    {BoxHandle(BOX_TYPE_USER, "10", ""),
                     BoxHandle(BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", "not-the-one")},
                    std::nullopt,
                    RESULT_SOAP_ERROR,
                    "1",
                    "INDIVIDUAL_ERROR",
                    true,
                    {{BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", "5"}},
                    {{kWireUser, 10}},
                    {{kWireFax, 1}}},
        RemovalCase{"AllRemoved",
                    {BoxHandle(BOX_TYPE_USER, "10", ""), BoxHandle(BOX_TYPE_USER, "2", "")},
                    std::nullopt,
                    RESULT_SUCCESS,
                    "",
                    "",
                    false,
                    {},
                    {{kWireUser, 10}, {kWireUser, 2}},
                    {{kWireUser, 1}}},
        RemovalCase{"DeviceRefusesTheWholeRequest",
                    {BoxHandle(BOX_TYPE_USER, "2", "")},
                    device_result("ACCESS_ERROR"),
                    RESULT_SOAP_ERROR,
                    "2",
                    "ACCESS_ERROR",
                    true,
                    {},
                    {},
                    {{kWireUser, 2}}},
        RemovalCase{"NoAnswer",
                    {BoxHandle(BOX_TYPE_USER, "2", "")},
                    dropped(),
                    RESULT_SOAP_ERROR,
                    "",
                    "no data",
                    false,
                    {},
                    {},
                    {}}),
    [](const ::testing::TestParamInfo<RemovalCase>& i) { return std::string(i.param.name); });

// ============================================================================================
// Names in the host's code page
// ============================================================================================

// "経理部①～ﾃｽﾄ" in CP932: "①" exists only in the CP932 extensions, and its "～" (0x8160) is
// U+FF5E there but U+301C in plain Shift_JIS.
const char kHostName[] = "\x8c\x6f\x97\x9d\x95\x94\x87\x40\x81\x60\xc3\xbd\xc4";
const char kWireName[] =
    "\xe7\xb5\x8c\xe7\x90\x86\xe9\x83\xa8\xe2\x91\xa0\xef\xbd\x9e\xef\xbe\x83\xef\xbd\xbd\xef\xbe"
    "\x84";

class BoxNames : public BoxSim {
protected:
    void SetUp() override {
        BoxSim::SetUp();
        previous_ = platform::get_host_code_page();
        platform::set_host_code_page("CP932");
    }
    void TearDown() override {
        platform::set_host_code_page(previous_);
        BoxSim::TearDown();
    }
    const char* previous_ = nullptr;
};

TEST_F(BoxNames, HostTextGoesOutAsUtf8) {
    BoxInfo info = box_record(BOX_TYPE_USER, "7");
    info.set_name(kHostName);
    const auto created = run(t.client.call<&MfpSoapClient::service_box_create>(info));
    ASSERT_NE(created, nullptr) << "no result";
    ASSERT_EQ(created->get_result_code(), RESULT_SUCCESS) << created->get_error_msg();
    EXPECT_EQ(sent_once(t.sim, "add_boxRequest").text("information/common/name"), kWireName);

    info.set_name("\xd2\xd3\x87\x40");  // "ﾒﾓ①"
    const auto modified = run(t.client.call<&MfpSoapClient::service_box_modify>(
        BoxHandle(BOX_TYPE_USER, "7", kNewPass), info));
    ASSERT_NE(modified, nullptr) << "no result";
    ASSERT_EQ(modified->get_result_code(), RESULT_SUCCESS) << modified->get_error_msg();
    EXPECT_EQ(sent_once(t.sim, "update_box_informationRequest")
                  .text("information/information/common/name"),
              "\xef\xbe\x92\xef\xbe\x93\xe2\x91\xa0");
    const std::optional<sim::Box> kept = device_box(kWireUser, 7);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, "\xef\xbe\x92\xef\xbe\x93\xe2\x91\xa0");
}

// ============================================================================================
// Refused calls
// ============================================================================================

BoxInfo with(BoxInfo info, const std::function<void(BoxInfo&)>& change) {
    change(info);
    return info;
}

struct RefusalCase {
    const char* name;
    bool started;
    const char* call_name;
    std::function<int(MfpSoapClient&)> call;
    const char* message;  // the one ERR line
};

TEST(BoxRefusals, ReturnMinusOneLogTheReasonAndQueueNothing) {
    const BoxInfo user = box_record(BOX_TYPE_USER, "5");
    const BoxHandle handle(BOX_TYPE_USER, "1", kUserPass);
    const BoxHandle polling(BOX_TYPE_FAX_POLLING, "", "");
    const char* kNotKind = "Invalid parameter [[BoxType] -  value is invalid]";
    const char* kNoType = "Invalid parameter [[BoxType] - Invalid value.]";
    const char* kNotType = "Invalid parameter [[BoxType] - Not BOX_TYPE.]";
    const char* kNotNumber = "Invalid parameter [[BoxNumber] - Includes not number charcter.]";
    const std::vector<RefusalCase> cases = {
        // The state is looked at before the arguments.
        {"CreateBeforeStart", false, "service_box_create",
         [&](MfpSoapClient& c) {
             return c.service_box_create(
                 with(user, [](BoxInfo& i) { i.set_type(BOX_TYPE_UNKNOWN); }));
         },
         "Service not started."},
        {"RemoveBeforeStart", false, "service_box_remove",
         [](MfpSoapClient& c) { return c.service_box_remove({}); }, "Service not started."},
        {"EnumerationBeforeStart", false, "service_create_box_enum",
         [](MfpSoapClient& c) { return c.service_create_box_enum(BOX_TYPE_UNKNOWN, 10); },
         "Service not started."},
        {"ListingBeforeStart", false, "service_get_box_info_enum",
         [](MfpSoapClient& c) { return c.service_get_box_info_enum(1); }, "Service not started."},
        {"PollingChangeBeforeStart", false, "service_fax_send_box_modify",
         [](MfpSoapClient& c) { return c.service_fax_send_box_modify(true, true); },
         "Service not started."},
        // Creation.
        {"CreateUnknownType", true, "service_box_create",
         [&](MfpSoapClient& c) {
             return c.service_box_create(
                 with(user, [](BoxInfo& i) { i.set_type(BOX_TYPE_UNKNOWN); }));
         },
         kNoType},
        {"CreateTypeOutOfRange", true, "service_box_create",
         [&](MfpSoapClient& c) {
             return c.service_box_create(
                 with(user, [](BoxInfo& i) { i.set_type(static_cast<BOX_TYPE>(5)); }));
         },
         kNotType},
        {"CreatePollingBox", true, "service_box_create",
         [&](MfpSoapClient& c) {
             return c.service_box_create(
                 with(user, [](BoxInfo& i) { i.set_type(BOX_TYPE_FAX_POLLING); }));
         },
         kNotKind},
        {"CreateBothKinds", true, "service_box_create",
         [&](MfpSoapClient& c) {
             return c.service_box_create(
                 with(user, [](BoxInfo& i) { i.set_type(BOX_TYPE_RESERVED); }));
         },
         kNotKind},
        {"CreateNumberWithLetters", true, "service_box_create",
         [&](MfpSoapClient& c) {
             return c.service_box_create(with(user, [](BoxInfo& i) { i.set_no("12a"); }));
         },
         kNotNumber},
        {"CreateWithoutSecurityMode", true, "service_box_create",
         [&](MfpSoapClient& c) {
             return c.service_box_create(
                 with(user, [](BoxInfo& i) { i.set_security_mode(SECURITY_MODE_UNKNOWN); }));
         },
         "Invalid parameter [[BoxSecurity] - Invalid value.]"},
        {"CreateWithoutOwnerType", true, "service_box_create",
         [&](MfpSoapClient& c) {
             return c.service_box_create(
                 with(user, [](BoxInfo& i) { i.set_owner_type(OWNER_TYPE_UNKNOWN); }));
         },
         "Invalid parameter [[BoxOwnerType] ^ Invalid value.]"},
        // Modification: the handle is checked before the record.
        {"ModifyHandleNumberWithLetters", true, "service_box_modify",
         [&](MfpSoapClient& c) {
             return c.service_box_modify(BoxHandle(BOX_TYPE_USER, "x1", ""), user);
         },
         kNotNumber},
        {"ModifyHandleCheckedBeforeRecord", true, "service_box_modify",
         [&](MfpSoapClient& c) {
             return c.service_box_modify(BoxHandle(BOX_TYPE_UNKNOWN, "1", ""),
                                         with(user, [](BoxInfo& i) { i.set_no("12a"); }));
         },
         kNoType},
        {"ModifyRecordUnknownType", true, "service_box_modify",
         [&](MfpSoapClient& c) {
             return c.service_box_modify(
                 handle, with(user, [](BoxInfo& i) { i.set_type(BOX_TYPE_UNKNOWN); }));
         },
         kNoType},
        {"ModifyPollingHandle", true, "service_box_modify",
         [&](MfpSoapClient& c) { return c.service_box_modify(polling, user); }, kNotKind},
        {"ModifyIntoPollingBox", true, "service_box_modify",
         [&](MfpSoapClient& c) {
             return c.service_box_modify(
                 handle, with(user, [](BoxInfo& i) { i.set_type(BOX_TYPE_FAX_POLLING); }));
         },
         kNotKind},
        // Detail.
        {"DetailOfPollingBox", true, "service_box_get_info",
         [&](MfpSoapClient& c) { return c.service_box_get_info(polling); }, kNotKind},
        {"DetailOfBothKinds", true, "service_box_get_info",
         [](MfpSoapClient& c) {
             return c.service_box_get_info(BoxHandle(BOX_TYPE_RESERVED, "1", ""));
         },
         kNotKind},
        {"DetailNumberWithInnerBlank", true, "service_box_get_info",
         [](MfpSoapClient& c) {
             return c.service_box_get_info(BoxHandle(BOX_TYPE_USER, " 1 2 ", ""));
         },
         kNotNumber},
        // Removal: every handle passes its own checks before the kinds are looked at.
        {"RemoveNothing", true, "service_box_remove",
         [](MfpSoapClient& c) { return c.service_box_remove({}); },
         "Invalid parameter [[boxHandleList] -  no boxHandleList]"},
        {"RemovePollingBox", true, "service_box_remove",
         [&](MfpSoapClient& c) {
             return c.service_box_remove({handle, polling});
         },
         kNotKind},
        {"RemoveChecksEveryHandleFirst", true, "service_box_remove",
         [&](MfpSoapClient& c) {
             return c.service_box_remove({polling, BoxHandle(BOX_TYPE_USER, "1x", "")});
         },
         kNotNumber},
        // Enumerations.
        {"EnumeratePollingBox", true, "service_create_box_enum",
         [](MfpSoapClient& c) { return c.service_create_box_enum(BOX_TYPE_FAX_POLLING, 10); },
         kNotKind},
        {"EnumerateUnknownType", true, "service_create_box_enum",
         [](MfpSoapClient& c) { return c.service_create_box_enum(BOX_TYPE_UNKNOWN, 10); }, kNoType},
        {"EnumerateTypeOutOfRange", true, "service_create_box_enum",
         [](MfpSoapClient& c) { return c.service_create_box_enum(static_cast<BOX_TYPE>(9), 10); },
         kNotType},
    };

    LogCapture log;
    // A call queued without a waiter would reach the client's callback.
    std::atomic<int> stray{0};
    FunctionCallback count_stray([&](ResultInfo&) { ++stray; });
    SimClient started;
    SimClient idle;
    for (SimClient* c : {&started, &idle}) c->client.set_callback(count_stray);
    idle.client.stop_service();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(c.call(c.started ? started.client : idle.client), -1);
        EXPECT_EQ(
            log.count_message(std::string("### SOAP-API: MfpSoapClient::") + c.call_name + "()"), 1)
            << log.text();
        std::vector<std::string> errors;
        for (const std::string& line : log.lines())
            if (line.rfind("[ERR  ]", 0) == 0) errors.push_back(corvane_test::message_of(line));
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
    }

    // Nothing was queued: the first request either client runs now is the next one it is given.
    ASSERT_TRUE(idle.client.start_service(1));
    for (SimClient* c : {&started, &idle}) {
        const auto o = c->wait(c->client.call<&MfpSoapClient::service_box_maximum_quota_size>(0u));
        ASSERT_GT(o.request_id, 0);
        ASSERT_EQ(o.ending, Ending::COMPLETED);
        ASSERT_EQ(o.results.size(), 1u);
        EXPECT_EQ(o.result()->get_req_id(), o.request_id);
        EXPECT_EQ(c->sim.requests().size(), 1u);
    }
    EXPECT_EQ(stray, 0);
    EXPECT_FALSE(log.contains(kUserPass));
}

}  // namespace
