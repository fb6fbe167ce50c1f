// Bulk registration against the simulator: 500 boxes and 500 users in batches, with the
// counts reported, and a refusal midway reported with its place and the device's code.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/device_state.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::SimClient;

namespace {

std::vector<UserInfo> users_named(int count, int duplicate_at, const char* duplicate) {
    std::vector<UserInfo> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        out[i].set_user_login_name(i == duplicate_at ? duplicate : ("bulk" + n).c_str());
        out[i].set_user_name(("Bulk user " + n).c_str());
        out[i].set_user_name_kana("\xe3\x81\xb0\xe3\x82\x8b\xe3\x81\x8f");
    }
    return out;
}

struct Expect {
    unsigned asked, registered;
    int refused_index, refusal_code;  // -1, 0 when none
    size_t requests;                  // registration requests the device saw
};

class BulkSim : public ::testing::Test {
protected:
    // Runs `call` (queued only now, after the record is cleared) and checks what it reports.
    void check(Pending<ResultInfo_Maxtest> call, const char* element, const Expect& e) {
        t.sim.clear_requests();
        const Outcome<ResultInfo_Maxtest> o = t.wait(std::move(call));
        ASSERT_GT(o.request_id, 0) << o.refusal;
        ASSERT_EQ(o.ending, Ending::COMPLETED) << ending_name(o.ending);
        const ResultInfo_Maxtest* r = o.result();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_asked_count(), e.asked);
        EXPECT_EQ(r->get_registered_count(), e.registered);
        EXPECT_EQ(r->get_first_refused_index(), e.refused_index);
        EXPECT_EQ(r->get_first_refusal_code(), e.refusal_code);
        EXPECT_EQ(r->get_result_code(), e.refused_index < 0 ? RESULT_SUCCESS : RESULT_SOAP_ERROR)
            << r->get_error_msg();
        size_t requests = 0;
        for (const sim::RecordedRequest& q : t.sim.requests())
            if (q.operation == element) ++requests;
        EXPECT_EQ(requests, e.requests);
    }

    size_t boxes_of_type(int type) {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        size_t n = 0;
        for (const sim::Box& b : t.sim.state().boxes) n += b.type == type;
        return n;
    }

    SimClient t;
};

TEST_F(BulkSim, BoxesInBatchesUntilTheFirstRefusal) {
    struct Case {
        const char* name;
        unsigned first, count;
        int max_boxes;
        Expect expect;
    };
    // The sample boxes: user 1, 2, 10 and fax 1 (four in all).
    const Case cases[] = {
        {"500 boxes", 100, 500, 1000, {500, 500, -1, 0, 5}},
        {"device full midway", 100, 500, 4 + 250, {500, 250, 250, MAXIMUM_BOX_ERROR, 3}},
        {"number taken in the first batch", 1, 500, 1000, {500, 97, 0, OVERLAPED_ID_ERROR, 1}},
        {"one box", 700, 1, 1000, {1, 1, -1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::seed_sample_boxes(t.sim.state());
        {
            std::lock_guard<std::mutex> lock(t.sim.state().mutex);
            t.sim.state().max_boxes = c.max_boxes;
        }
        check(
            t.client.call<&MfpSoapClient::service_add_box_maxtest>(BOX_TYPE_USER, c.first, c.count),
            "add_boxRequest", c.expect);
        EXPECT_EQ(boxes_of_type(0), 3 + c.expect.registered);
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        if (c.expect.refused_index < 0) {
            EXPECT_TRUE(t.sim.state().find_box(0, static_cast<int>(c.first)));
            EXPECT_TRUE(t.sim.state().find_box(0, static_cast<int>(c.first + c.count - 1)));
        }
    }
}

// Every box of a kind goes; one with documents stays and is named.
TEST_F(BulkSim, DeleteAllBoxesKeepsThoseWithDocuments) {
    struct Case {
        BOX_TYPE type;
        int wire_type;
        size_t left;
        Expect expect;
    };
    // The sample user box 1 and fax box 1 hold documents.
    const Case cases[] = {
        {BOX_TYPE_USER, 0, 1, {0, 0, 1, REMAINING_DOCUMENT_ERROR, 1}},
        {BOX_TYPE_FAX_CONFIDENTIAL_RX, 1, 1, {0, 0, 1, REMAINING_DOCUMENT_ERROR, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire_type);
        sim::seed_sample_boxes(t.sim.state());
        check(t.client.call<&MfpSoapClient::service_delete_all_box>(c.type),
              "delete_all_boxRequest", c.expect);
        EXPECT_EQ(boxes_of_type(c.wire_type), c.left);
        EXPECT_EQ(boxes_of_type(1 - c.wire_type), c.wire_type == 0 ? 1u : 3u);
    }
    {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        for (sim::Box& b : t.sim.state().boxes) b.document_count = 0;
    }
    check(t.client.call<&MfpSoapClient::service_delete_all_box>(BOX_TYPE_USER),
          "delete_all_boxRequest", {0, 0, -1, 0, 1});
    EXPECT_EQ(boxes_of_type(0), 0u);
}

TEST_F(BulkSim, UsersInBatchesUntilTheFirstRefusal) {
    struct Case {
        const char* name;
        int count;
        int duplicate_at;  // a user named like a sample user, or -1
        Expect expect;
    };
    const Case cases[] = {
        {"500 users", 500, -1, {500, 500, -1, 0, 5}},
        {"login name taken midway", 500, 250, {500, 299, 250, OVERLAPED_ID_ERROR, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::seed_sample_boxes(t.sim.state());
        const std::vector<UserInfo> users = users_named(c.count, c.duplicate_at, "alice");
        check(t.client.call<&MfpSoapClient::service_add_user_information>(users),
              "add_user_informationRequest", c.expect);
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        EXPECT_EQ(t.sim.state().users.size(), 3 + c.expect.registered);
        const sim::User* last = t.sim.state().find_user("bulk" + std::to_string(c.count - 1));
        EXPECT_EQ(last != nullptr, c.expect.refused_index < 0);
    }
}

std::vector<PersonalAddress> people(int count, int duplicate_at) {
    std::vector<PersonalAddress> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The duplicate repeats the first person exactly.
        const std::string n = std::to_string(i == duplicate_at ? 0 : i);
        out[i].set_name(("Person " + n).c_str());
        out[i].set_furigana("\xe3\x81\xb2\xe3\x81\xa8");
        if (i % 2) out[i].set_mail_address(("p" + n + "@example.com").c_str());
        else out[i].set_fax_number(("03-0000-" + n).c_str());
    }
    return out;
}

TEST_F(BulkSim, AddressesInBatchesUntilTheFirstRefusal) {
    struct Case {
        const char* name;
        int count;
        int duplicate_at;
        Expect expect;
    };
    const Case cases[] = {
        {"250 people", 250, -1, {250, 250, -1, 0, 3}},
        {"the first person again midway", 250, 150, {250, 199, 150, OVERLAPED_ID_ERROR, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(t.sim.state().mutex);
            t.sim.state().addresses.clear();
        }
        const std::vector<PersonalAddress> list = people(c.count, c.duplicate_at);
        check(t.client.call<&MfpSoapClient::service_add_personal_address>(list),
              "add_personal_addressRequest", c.expect);
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        ASSERT_EQ(t.sim.state().addresses.size(), c.expect.registered);
        const sim::Address& second = t.sim.state().addresses[1];
        EXPECT_EQ(second.name, "Person 1");
        EXPECT_EQ(second.mail_address, "p1@example.com");
        EXPECT_EQ(second.fax_number, "");
        EXPECT_EQ(second.furigana, "\xe3\x81\xb2\xe3\x81\xa8");
    }
}

TEST_F(BulkSim, GroupsOfRegisteredEntries) {
    const std::vector<PersonalAddress> list = people(3, -1);
    check(t.client.call<&MfpSoapClient::service_add_personal_address>(list),
          "add_personal_addressRequest", {3, 3, -1, 0, 1});
    std::vector<GroupAddress> groups(3);
    groups[0].set_name("Sales");
    groups[0].set_member_ids({1, 2});
    groups[1].set_name("Everyone");
    groups[1].set_member_ids({1, 2, 3});
    groups[2].set_name("Nobody known");
    groups[2].set_member_ids({2, 99});
    check(t.client.call<&MfpSoapClient::service_add_group_address>(groups),
          "add_group_addressRequest", {3, 2, 2, INVALID_VALUE_ERROR, 1});
    std::lock_guard<std::mutex> lock(t.sim.state().mutex);
    ASSERT_EQ(t.sim.state().addresses.size(), 5u);
    EXPECT_EQ(t.sim.state().addresses[4].name, "Everyone");
    EXPECT_EQ(t.sim.state().addresses[4].members, (std::vector<int>{1, 2, 3}));
}

TEST_F(BulkSim, ArgumentsTheDeviceCannotTakeAreRefused) {
    LogCapture log;
    std::vector<UserInfo> nameless(1);
    nameless[0].set_user_name("No login");
    std::vector<PersonalAddress> unreachable(1);
    unreachable[0].set_name("No mail, no fax");
    std::vector<GroupAddress> empty_group(1);
    empty_group[0].set_name("Empty");
    std::vector<GroupAddress> member_zero(1);
    member_zero[0].set_name("Zero");
    member_zero[0].set_member_ids({0});
    struct Case {
        const char* name;
        std::function<int(MfpSoapClient&)> call;
        const char* error;
    };
    const Case cases[] = {
        {"no boxes", [](MfpSoapClient& m) { return m.service_add_box_maxtest(BOX_TYPE_USER, 1, 0); },
         "Invalid parameter [[Count] -  value is invalid]"},
        {"number 0", [](MfpSoapClient& m) { return m.service_add_box_maxtest(BOX_TYPE_USER, 0, 5); },
         "Invalid parameter [[BoxNo] -  value is invalid]"},
        {"past the int range",
         [](MfpSoapClient& m) { return m.service_add_box_maxtest(BOX_TYPE_USER, 2147483600u, 100); },
         "Invalid parameter [[BoxNo] -  value is invalid]"},
        {"polling box",
         [](MfpSoapClient& m) { return m.service_add_box_maxtest(BOX_TYPE_FAX_POLLING, 1, 5); },
         "Invalid parameter [[BoxType] -  value is invalid]"},
        {"delete all of the polling box",
         [](MfpSoapClient& m) { return m.service_delete_all_box(BOX_TYPE_FAX_POLLING); },
         "Invalid parameter [[BoxType] -  value is invalid]"},
        {"no users", [](MfpSoapClient& m) { return m.service_add_user_information({}); },
         "Invalid parameter [[UserList] -  no users]"},
        {"user without login name",
         [&](MfpSoapClient& m) { return m.service_add_user_information(nameless); },
         "Invalid parameter [[UserInfo] -  login name and name are required]"},
        {"no addresses", [](MfpSoapClient& m) { return m.service_add_personal_address({}); },
         "Invalid parameter [[AddressList] -  no addresses]"},
        {"person without a way to reach",
         [&](MfpSoapClient& m) { return m.service_add_personal_address(unreachable); },
         "Invalid parameter [[PersonalAddress] -  a name and an e-mail address or fax number "
         "are required]"},
        {"no groups", [](MfpSoapClient& m) { return m.service_add_group_address({}); },
         "Invalid parameter [[GroupList] -  no groups]"},
        {"group without members",
         [&](MfpSoapClient& m) { return m.service_add_group_address(empty_group); },
         "Invalid parameter [[GroupAddress] -  a name and members are required]"},
        {"member 0", [&](MfpSoapClient& m) { return m.service_add_group_address(member_zero); },
         "Invalid parameter [[GroupAddress] -  member id is invalid]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(c.call(t.client), -1);
        EXPECT_EQ(log.count_message(c.error), 1) << log.text();
    }
}

}  // namespace
