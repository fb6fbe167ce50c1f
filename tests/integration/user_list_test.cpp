// The user list against the simulator: an enumeration read over several chunks, with the
// device still preparing at first, every field of every user, refusals midway and the release.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::Seen;
using corvane_test::SimClient;

namespace {

std::shared_ptr<ResultInfo> copy_result(ResultInfo& r) {
    if (auto* p = dynamic_cast<ResultInfo_UserList*>(&r))
        return std::make_shared<ResultInfo_UserList>(*p);
    if (auto* p = dynamic_cast<ResultInfo_Enum*>(&r)) return std::make_shared<ResultInfo_Enum>(*p);
    return nullptr;
}

// Users whose every field differs, names outside Latin-1 among them.
std::vector<sim::User> users(int count) {
    std::vector<sim::User> out;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i + 1);
        out.push_back({"10" + n, "login" + n, "Pw-" + n, "\xe5\xb1\xb1\xe7\x94\xb0 " + n,
                       "\xe3\x82\x84\xe3\x81\xbe\xe3\x81\x9f " + n});
    }
    return out;
}

class UserListSim : public ::testing::Test {
protected:
    UserListSim() : t(false, copy_result) {}

    Seen run(const std::function<int(MfpSoapClient&)>& call) {
        const size_t before = t.results.outcomes().size();
        EXPECT_GT(call(t.client), 0);
        EXPECT_TRUE(t.results.wait_for(before + 1)) << "no result";
        return t.results.last();
    }

    void set_users(const std::vector<sim::User>& list, int preparing) {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        t.sim.state().users = list;
        t.sim.state().preparing_answers = preparing;
    }

    // The handle of a new enumeration, or 0.
    unsigned create(unsigned range) {
        const Seen o = run([&](MfpSoapClient& m) { return m.service_create_user_info_enum(range); });
        EXPECT_EQ(o.code, RESULT_SUCCESS) << o.error_msg;
        const auto* e = dynamic_cast<const ResultInfo_Enum*>(o.copy.get());
        return e ? e->get_enumeration() : 0;
    }

    size_t list_requests() const {
        size_t n = 0;
        for (const sim::RecordedRequest& r : t.sim.requests())
            if (r.operation == "get_user_information_listRequest") ++n;
        return n;
    }

    SimClient t;
};

TEST_F(UserListSim, ReadsEveryChunkAfterThePreparingAnswers) {
    struct Case {
        int users;
        unsigned range;
        int preparing;
        size_t requests;  // "PREPARING_NOW" answers, then one per chunk
    };
    const Case cases[] = {
        {7, 3, 2, 5}, {7, 0, 0, 1}, {7, 7, 0, 1}, {3, 1, 1, 4}, {0, 5, 0, 1}, {12, 5, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("users " + std::to_string(c.users) + " range " + std::to_string(c.range) +
                     " preparing " + std::to_string(c.preparing));
        const std::vector<sim::User> expected = users(c.users);
        set_users(expected, c.preparing);
        const unsigned enumeration = create(c.range);
        ASSERT_GT(enumeration, 0u);
        t.sim.clear_requests();
        const Seen o =
            run([&](MfpSoapClient& m) { return m.service_get_user_info_list(enumeration); });
        EXPECT_EQ(o.code, RESULT_SUCCESS) << o.error_msg;
        EXPECT_EQ(list_requests(), c.requests);
        const auto* list = dynamic_cast<const ResultInfo_UserList*>(o.copy.get());
        ASSERT_TRUE(list);
        ASSERT_EQ(list->get_user_count(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const UserInfo& row = list->get_list()[i];
            EXPECT_EQ(row.get_user_id(), expected[i].id);
            EXPECT_EQ(row.get_user_login_name(), expected[i].login_name);
            EXPECT_EQ(row.get_user_name(), expected[i].user_name);
            EXPECT_EQ(row.get_user_name_kana(), expected[i].furigana);
        }
        const Seen released =
            run([&](MfpSoapClient& m) { return m.service_release_user_info_enum(enumeration); });
        EXPECT_EQ(released.code, RESULT_SUCCESS) << released.error_msg;
    }
}

// A refusal at any chunk fails the listing with the device's reason; so does a listing that
// never stops preparing, and an enumeration the device does not know.
TEST_F(UserListSim, RefusalMidwayFailsWithTheDevicesReason) {
    struct Case {
        const char* name;
        int after;  // chunks answered before the refusal
        const char* device_result;
    };
    const Case cases[] = {
        {"first chunk", 0, "INTERNAL_ERROR"},
        {"third chunk", 2, "ACCESS_ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_users(users(9), 0);
        const unsigned enumeration = create(2);
        sim::Fault fault;
        fault.device_result = c.device_result;
        fault.after = c.after;
        t.sim.script_fault("get_user_information_list", fault);
        const Seen o =
            run([&](MfpSoapClient& m) { return m.service_get_user_info_list(enumeration); });
        t.sim.clear_faults();
        EXPECT_EQ(o.code, RESULT_SOAP_ERROR);
        EXPECT_EQ(o.error_msg, c.device_result);
    }
    const Seen unknown = run([](MfpSoapClient& m) { return m.service_get_user_info_list(9999); });
    EXPECT_EQ(unknown.error_msg, "INVALID_VALUE_ERROR");
    const Seen released =
        run([](MfpSoapClient& m) { return m.service_release_user_info_enum(9999); });
    EXPECT_EQ(released.error_msg, "INVALID_VALUE_ERROR");
}

TEST_F(UserListSim, ListIsRefusedWithoutASessionWhenLoginIsRequired) {
    {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        t.sim.state().require_login = true;
    }
    const Seen o = run([](MfpSoapClient& m) { return m.service_create_user_info_enum(10); });
    EXPECT_EQ(o.code, RESULT_SOAP_ERROR);
    EXPECT_EQ(o.error_msg, "ACCESS_ERROR");
}

}  // namespace

// A stop while a long user listing runs ends it between two pages: the worker leaves by itself
// and the listing arrives as a failure with every row read until then.
TEST(UserListStop, EndsTheListingBetweenPagesAndKeepsTheRowsRead) {
    corvane_test::LogCapture log;  // outlives the client, so its last lines are captured too
    SimClient t(false, copy_result);
    constexpr int kUsers = 500;
    {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        t.sim.state().users = users(kUsers);
    }
    ASSERT_GT(t.client.service_create_user_info_enum(1), 0);
    ASSERT_TRUE(t.results.wait_for(1));
    const auto* e = dynamic_cast<const ResultInfo_Enum*>(t.results.last().copy.get());
    ASSERT_NE(e, nullptr);
    sim::Fault slow;
    slow.delay = std::chrono::milliseconds(20);  // each page takes a while
    t.sim.script_fault("get_user_information_list", slow);
    const int id = t.client.service_get_user_info_list(e->get_enumeration());
    ASSERT_GT(id, 0);
    auto asked = [&] {
        size_t n = 0;
        for (const sim::RecordedRequest& r : t.sim.requests())
            if (r.operation == "get_user_information_listRequest") ++n;
        return n;
    };
    ASSERT_TRUE(corvane_test::eventually([&] { return asked() >= 3; }));
    t.client.stop_service();
    EXPECT_EQ(log.count_message("SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###"), 0);
    ASSERT_TRUE(t.results.wait_for(2, std::chrono::seconds(5)));
    const Seen o = t.results.last();
    EXPECT_EQ(o.req_id, id);
    EXPECT_EQ(o.code, RESULT_SOAP_ERROR);
    const auto* list = dynamic_cast<const ResultInfo_UserList*>(o.copy.get());
    ASSERT_NE(list, nullptr);
    EXPECT_LT(asked(), static_cast<size_t>(kUsers));
    // One row per page answered, all of them kept.
    EXPECT_EQ(list->get_list().size(), asked());
}
