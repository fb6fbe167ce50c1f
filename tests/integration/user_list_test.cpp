// The user list against the simulator: an enumeration read over several chunks, with the
// device still preparing at first, every field of every user, refusals midway and the release.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::SimClient;

namespace {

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
    // Waits for the call's request and gives its result (null when none came).
    template <class R>
    std::unique_ptr<R> run(Pending<R> call) {
        return corvane_test::await_result(t, std::move(call));
    }

    void set_users(const std::vector<sim::User>& list, int preparing) {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        t.sim.state().users = list;
        t.sim.state().preparing_answers = preparing;
    }

    // The handle of a new enumeration, or 0.
    unsigned create(unsigned range) {
        const auto e = run(t.client.call<&MfpSoapClient::service_create_user_info_enum>(range));
        if (!e) return 0;  // run() failed the test
        EXPECT_EQ(e->get_result_code(), RESULT_SUCCESS) << e->get_error_msg();
        return e->get_enumeration();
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
        const auto list =
            run(t.client.call<&MfpSoapClient::service_get_user_info_list>(enumeration));
        ASSERT_TRUE(list) << "no result";
        EXPECT_EQ(list->get_result_code(), RESULT_SUCCESS) << list->get_error_msg();
        EXPECT_EQ(list_requests(), c.requests);
        ASSERT_EQ(list->get_user_count(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const UserInfo& row = list->get_list()[i];
            EXPECT_EQ(row.get_user_id(), expected[i].id);
            EXPECT_EQ(row.get_user_login_name(), expected[i].login_name);
            EXPECT_EQ(row.get_user_name(), expected[i].user_name);
            EXPECT_EQ(row.get_user_name_kana(), expected[i].furigana);
        }
        const auto released =
            run(t.client.call<&MfpSoapClient::service_release_user_info_enum>(enumeration));
        ASSERT_TRUE(released) << "no result";
        EXPECT_EQ(released->get_result_code(), RESULT_SUCCESS) << released->get_error_msg();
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
        const auto o = run(t.client.call<&MfpSoapClient::service_get_user_info_list>(enumeration));
        t.sim.clear_faults();
        ASSERT_TRUE(o) << "no result";
        EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
        EXPECT_STREQ(o->get_error_msg(), c.device_result);
    }
    const auto unknown = run(t.client.call<&MfpSoapClient::service_get_user_info_list>(9999u));
    ASSERT_TRUE(unknown) << "no result";
    EXPECT_STREQ(unknown->get_error_msg(), "INVALID_VALUE_ERROR");
    const auto released = run(t.client.call<&MfpSoapClient::service_release_user_info_enum>(9999u));
    ASSERT_TRUE(released) << "no result";
    EXPECT_STREQ(released->get_error_msg(), "INVALID_VALUE_ERROR");
}

TEST_F(UserListSim, ListIsRefusedWithoutASessionWhenLoginIsRequired) {
    {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        t.sim.state().require_login = true;
    }
    const auto o = run(t.client.call<&MfpSoapClient::service_create_user_info_enum>(10u));
    ASSERT_TRUE(o) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_STREQ(o->get_error_msg(), "ACCESS_ERROR");
}

}  // namespace

// A stop while a long user listing runs ends it between two pages: the worker leaves by itself
// and the listing arrives as a failure with every row read until then.
TEST(UserListStop, EndsTheListingBetweenPagesAndKeepsTheRowsRead) {
    corvane_test::LogCapture log;  // outlives the client, so its last lines are captured too
    SimClient t;
    constexpr int kUsers = 500;
    {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        t.sim.state().users = users(kUsers);
    }
    const auto opened = t.wait(t.client.call<&MfpSoapClient::service_create_user_info_enum>(1u));
    ASSERT_NE(opened.result(), nullptr);
    sim::Fault slow;
    slow.delay = std::chrono::milliseconds(20);  // each page takes a while
    t.sim.script_fault("get_user_information_list", slow);
    auto pending = t.client.call<&MfpSoapClient::service_get_user_info_list>(
        opened.result()->get_enumeration());
    auto listed = pending.future();
    const int id = pending.request_id();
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
    ASSERT_EQ(listed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto o = listed.get();
    EXPECT_EQ(o.request_id, id);
    ASSERT_EQ(o.results.size(), 1u);
    const ResultInfo_UserList* list = o.result();
    EXPECT_EQ(list->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_LT(asked(), static_cast<size_t>(kUsers));
    // One row per page answered, all of them kept.
    EXPECT_EQ(list->get_list().size(), asked());
}
