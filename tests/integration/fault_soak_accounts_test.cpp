// The services beside the boxes and documents, under every fault the simulator can script:
// login, logout and the authentication status, the user list (its enumeration and the bulk
// registration of users) and the address book. One client and one device take every
// operation under every fault in a shuffled order (seeded: the seed is printed, and
// CORVANE_SOAK_SEED repeats a run), with healthy calls among them. Each request ends in
// exactly one result; a failure is never reported as a success and a device's refusal carries
// the device's code; after a fault the next healthy call succeeds; no password, protected
// password or token reaches the log. The resident set size at start and end is printed.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "records/wire_texts.h"
#include "support/log_capture.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::SimClient;

namespace {

const char kPassword[] = "Pw-soak-4417";  // admin's password on the soaked device
std::string latest_token;                 // of the last successful login: what logout ends

// Resident set size of this process in KiB, from /proc/self/status; -1 when unknown.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::vector<UserInfo> users(int run, int count) {
    std::vector<UserInfo> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(run) + "-" + std::to_string(i);
        out[i].set_user_login_name(("soak" + n).c_str());
        out[i].set_user_name(("Soak user " + n).c_str());
    }
    return out;
}

std::vector<PersonalAddress> people(int run, int count) {
    std::vector<PersonalAddress> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(run) + "-" + std::to_string(i);
        out[i].set_name(("Person " + n).c_str());
        if (i % 2) out[i].set_mail_address(("p" + n + "@example.com").c_str());
        else out[i].set_fax_number(("03-" + n).c_str());
    }
    return out;
}

struct Operation {
    const char* name;  // the operation the fault is scripted for
    // Requests the device sees for one call: a fault may hit any of them (bulk registration
    // sends the entries in batches of 100, the device's limit).
    int requests;
    // Whether a "SUCCESS" answer without the operation's data must still fail the call.
    bool needs_data;
    std::function<corvane_test::Ended(MfpSoapClient&, int run)> call;
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"login_system", 1, true,
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_login_system>(
                 "admin", kPassword, AUTHENTICATION_TYPE_LOCAL));
         }},
        {"logout_system", 1, false,
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_logout_system>(
                 ENCODE_TYPE_HEX, latest_token.c_str()));
         }},
        // An answer without the method leaves it unspecified.
        {"get_authentication_status", 1, false,
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_get_authentication_status>());
         }},
        {"create_user_information_enumeration", 1, true,
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_create_user_info_enum>(50));
         }},
        {"get_user_information_list", 1, false,
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_get_user_info_list>(1));
         }},
        {"destroy_user_information_enumeration", 1, false,
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_release_user_info_enum>(1));
         }},
        {"add_user_information", 2, false,
         [](MfpSoapClient& c, int run) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_add_user_information>(users(run, 150)));
         }},
        {"add_personal_address", 2, false,
         [](MfpSoapClient& c, int run) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_add_personal_address>(people(run, 150)));
         }},
        {"add_group_address", 1, false,
         [](MfpSoapClient& c, int run) {
             std::vector<GroupAddress> groups(1);
             groups[0].set_name(("Group " + std::to_string(run)).c_str());
             groups[0].set_member_ids({1});
             return corvane_test::ended(c.call<&MfpSoapClient::service_add_group_address>(groups));
         }},
    };
    return ops;
}

enum class Expect { FAILS, REFUSED, ANY };

struct ScriptedFault {
    std::string name;
    sim::Fault fault;
    Expect expect;
    int device_code = 0;  // the code a refusal must carry
};

std::vector<ScriptedFault> faults() {
    std::vector<ScriptedFault> all;
    // Every device result but those that mean "go on" to some operation.
    for (int code = 1; code < detail::RESULT_TEXT_COUNT; ++code) {
        if (code == PREPARING_NOW || code == ALL_GET_COMPLETE) continue;
        sim::Fault f;
        f.device_result = detail::RESULT_TEXTS[code];
        all.push_back({f.device_result, f, Expect::REFUSED, code});
    }
    for (int status : {401, 307, 500, 503}) {
        sim::Fault f;
        f.http_status = status;
        all.push_back({"HTTP " + std::to_string(status), f, Expect::FAILS});
    }
    auto flag = [&all](const char* name, bool sim::Fault::*member, Expect expect) {
        sim::Fault f;
        f.*member = true;
        all.push_back({name, f, expect});
    };
    // A request whose kept connection closes before any byte of the answer is sent once more
    // on a new connection: dropped twice it fails, dropped once it may succeed.
    sim::Fault dropped_twice;
    dropped_twice.drop = true;
    dropped_twice.times = 2;
    all.push_back({"drop twice", dropped_twice, Expect::FAILS});
    flag("drop once", &sim::Fault::drop, Expect::ANY);
    flag("truncate", &sim::Fault::truncate, Expect::FAILS);
    flag("soap fault", &sim::Fault::soap_fault, Expect::FAILS);
    flag("no response element", &sim::Fault::no_response, Expect::FAILS);
    // These answer as usual, or without the operation's data: one result either way, and the
    // next call finds the connection usable.
    flag("omitted part", &sim::Fault::omit_expected_part, Expect::ANY);
    flag("close after", &sim::Fault::close_after, Expect::ANY);
    sim::Fault slow;
    slow.delay = std::chrono::milliseconds(300);
    all.push_back({"delay", slow, Expect::ANY});
    return all;
}

unsigned soak_seed() {
    const char* given = std::getenv("CORVANE_SOAK_SEED");
    return given && *given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                           : std::random_device{}();
}

// The "password" texts of the recorded login requests: the protected form of the password,
// which is as much a secret as the password itself.
std::vector<std::string> protected_passwords(const sim::Simulator& s) {
    std::vector<std::string> out;
    for (const sim::RecordedRequest& r : s.requests()) {
        if (r.operation != "login_systemRequest") continue;
        pugi::xml_document doc;
        if (!doc.load_string(r.body.c_str())) continue;
        const pugi::xpath_node n = doc.select_node("//*[local-name()='password']");
        if (n && *n.node().text().get()) out.push_back(n.node().text().get());
    }
    return out;
}

}  // namespace

TEST(FaultSoakAccounts, EveryOperationUnderEveryFaultInShuffledOrderEndsInOneResult) {
    const unsigned seed = soak_seed();
    std::cout << "fault soak (accounts) seed " << seed << " (CORVANE_SOAK_SEED repeats it)\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    LogCapture log;
    // Counts results that reach the client's callback, which a waited call never feeds.
    std::atomic<int> stray{0};
    FunctionCallback count_stray([&](ResultInfo&) { ++stray; });
    SimClient t;
    t.client.set_callback(count_stray);
    {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        sim::User* admin = t.sim.state().find_user("admin");
        ASSERT_TRUE(admin) << "the sample users changed";
        admin->password = kPassword;
        ASSERT_EQ(t.sim.state().max_entries_per_request, 100u);
    }
    std::vector<std::string> secrets = {kPassword};

    struct Step {
        const Operation* op;
        const ScriptedFault* fault;
    };
    const std::vector<ScriptedFault> scripted = faults();
    std::vector<Step> steps;
    for (const Operation& op : operations())
        for (const ScriptedFault& f : scripted) steps.push_back({&op, &f});
    std::shuffle(steps.begin(), steps.end(), rng);

    const long rss_start = resident_kib();
    size_t expected = 0;
    int run = 0;
    // The one result of the call's request; null (and a failure) when it gave none or more.
    auto issue = [&](corvane_test::Ended got, const std::string& what) {
        EXPECT_GT(got.request_id, 0) << what << ": " << got.refusal;
        EXPECT_EQ(got.ending, Ending::COMPLETED) << what << ": " << ending_name(got.ending);
        ++expected;
        EXPECT_EQ(got.results.size(), 1u) << what;
        std::unique_ptr<ResultInfo> o;
        if (got.results.size() == 1) o = std::move(got.results.front());
        if (o) {
            EXPECT_EQ(o->get_req_id(), got.request_id) << what;
        }
        return o;
    };
    // A healthy login: it succeeds, and its token is a secret from then on.
    auto healthy_login = [&](const std::string& after) {
        t.sim.clear_faults();
        const std::unique_ptr<ResultInfo> o =
            issue(corvane_test::ended(t.client.call<&MfpSoapClient::service_login_system>(
                      "admin", kPassword, AUTHENTICATION_TYPE_LOCAL)),
                  "login after " + after);
        ASSERT_TRUE(o) << "login after " << after;
        EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS)
            << "login after " << after << ": " << o->get_error_msg();
        const auto* r = dynamic_cast<const ResultInfo_LoginSystem*>(o.get());
        if (r && *r->get_token()) {
            secrets.push_back(r->get_token());
            latest_token = r->get_token();
        }
    };
    healthy_login("start");

    for (const Step& s : steps) {
        ++run;
        const std::string what = std::string(s.op->name) + " / " + s.fault->name;
        SCOPED_TRACE(what);
        t.sim.clear_faults();
        {
            // What earlier steps registered goes, so that the listings stay short; the group's
            // member stays.
            std::lock_guard<std::mutex> lock(t.sim.state().mutex);
            auto& device_users = t.sim.state().users;
            device_users.erase(std::remove_if(device_users.begin(), device_users.end(),
                                              [](const sim::User& u) {
                                                  return u.login_name.compare(0, 4, "soak") == 0;
                                              }),
                               device_users.end());
            auto& addresses = t.sim.state().addresses;
            addresses.clear();
            sim::Address member;
            member.id = 1;
            member.name = "Member";
            member.mail_address = "member@example.com";
            addresses.push_back(member);
        }
        sim::Fault fault = s.fault->fault;
        if (fault.times < 0) fault.times = 1;
        fault.after = static_cast<int>(rng() % static_cast<unsigned>(s.op->requests));
        t.sim.script_fault(s.op->name, fault);
        const std::unique_ptr<ResultInfo> o = issue(s.op->call(t.client, run), what);
        ASSERT_TRUE(o);
        switch (s.fault->expect) {
            case Expect::REFUSED:
                EXPECT_NE(o->get_result_code(), RESULT_SUCCESS);
                EXPECT_EQ(static_cast<int>(o->get_error_code()), s.fault->device_code)
                    << o->get_error_msg();
                break;
            case Expect::FAILS:
                EXPECT_NE(o->get_result_code(), RESULT_SUCCESS);
                break;
            case Expect::ANY:
                if (fault.omit_expected_part && s.op->needs_data) {
                    EXPECT_NE(o->get_result_code(), RESULT_SUCCESS);
                }
                break;
        }
        if (const auto* r = dynamic_cast<const ResultInfo_LoginSystem*>(o.get()))
            if (*r->get_token()) secrets.push_back(r->get_token());
        // Every few steps, and after each fault that leaves the answer whole, a healthy call
        // must find the device and the connection usable.
        if (fault.close_after) {
            // The device closes its side after its answer. A login is a change, never sent
            // twice: sent on the connection before the close reaches the client, it would fail
            // as the device may have read it. The healthy call waits for the close.
            EXPECT_TRUE(corvane_test::eventually([&] { return t.sim.connections_open() == 0; }));
        }
        if (s.fault->expect == Expect::ANY || run % 5 == 0) healthy_login(what);
        if (::testing::Test::HasFatalFailure()) return;
    }
    t.sim.clear_faults();
    // Nothing more arrives, at the callback either: each request ended in exactly one result.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(stray.load(), 0);
    const long rss_end = resident_kib();
    std::cout << "fault soak (accounts): " << steps.size() << " faulted calls, " << expected
              << " results; resident set size " << rss_start << " KiB at start, " << rss_end
              << " KiB at end\n";

    for (const std::string& p : protected_passwords(t.sim)) secrets.push_back(p);
    EXPECT_GT(secrets.size(), 2u) << "no token or protected password was seen";
    for (const std::string& secret : secrets) {
        corvane_test::register_secret(secret);
        EXPECT_FALSE(log.message_contains(secret)) << "a secret reached the log: " << secret;
    }
}
