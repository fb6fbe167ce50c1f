// Login, logout and the authentication status against the simulator: what goes on the wire
// (read back from the simulator's record), what the device accepts, the token on every later
// call, and that no password, protected password or token reaches the log.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <pugixml.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/user/login_cipher.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::SimClient;

namespace {

const char kAdminPass[] = "Pw-admin-5301";
const char kEightBytes[] = "Pw-8byte";  // alice's: one full block of padding

// The text of the first element of a local name in a recorded request, or nothing.
std::optional<std::string> element_text(const sim::RecordedRequest& r, const std::string& name) {
    pugi::xml_document doc;
    if (!doc.load_string(r.body.c_str())) return std::nullopt;
    const pugi::xpath_node n =
        doc.select_node(("//*[local-name()='" + name + "']").c_str());
    if (!n) return std::nullopt;
    return std::string(n.node().text().get());
}

// The last request of an operation ("login_systemRequest"), or null.
std::optional<sim::RecordedRequest> last_request(const sim::Simulator& s, const std::string& op) {
    std::optional<sim::RecordedRequest> found;
    for (const sim::RecordedRequest& r : s.requests())
        if (r.operation == op) found = r;
    return found;
}

// A started client on a simulator with the sample users, admin and alice with the passwords
// above. Nothing a test registers as secret may reach the log.
class LoginSim : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        sim::User* admin = t.sim.state().find_user("admin");
        sim::User* alice = t.sim.state().find_user("alice");
        ASSERT_TRUE(admin && alice) << "the sample users changed";
        admin->password = kAdminPass;
        alice->password = kEightBytes;
    }

    void TearDown() override {
        for (const std::string& secret : secrets)
            EXPECT_FALSE(log.message_contains(secret)) << "a secret reached the log: " << secret;
    }

    /// Issues a call, waits for its request and gives its result (null when none came).
    template <class R>
    std::unique_ptr<R> run(SimClient& c, Pending<R> call) {
        return corvane_test::await_result(c, std::move(call));
    }
    template <class R>
    std::unique_ptr<R> run(Pending<R> call) {
        return run(t, std::move(call));
    }

    /// Logs in and keeps the token as a secret; the token, or empty.
    std::string login(SimClient& c, const char* user, const char* password) {
        const auto r = run(c, c.client.call<&MfpSoapClient::service_login_system>(
                                  user, password, AUTHENTICATION_TYPE_LOCAL));
        const std::string token = r && r->get_result_code() == RESULT_SUCCESS ? r->get_token() : "";
        if (!token.empty()) secrets.push_back(token);
        return token;
    }

    void require_login(bool on) {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        t.sim.state().require_login = on;
    }

    LogCapture log;
    // Counts results that reach the client's callback, which a waited call never feeds.
    std::atomic<int> stray{0};
    FunctionCallback count_stray{[this](ResultInfo&) { ++stray; }};
    SimClient t;
    std::vector<std::string> secrets{kAdminPass, kEightBytes};
};

// What a login sends and what the device answers, by password and key texts.
TEST_F(LoginSim, DeviceChecksTheProtectedPassword) {
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* text7;  // null: the defaults, which the simulator shares
        const char* text8;
        size_t sent_length;  // of the "password" text
        int code;
        const char* device_result;
    };
    const Case cases[] = {
        {"right password", "admin", kAdminPass, nullptr, nullptr, 24, RESULT_SUCCESS, ""},
        {"eight bytes", "alice", kEightBytes, nullptr, nullptr, 24, RESULT_SUCCESS, ""},
        {"empty password, none set", "carol", "", nullptr, nullptr, 0, RESULT_SUCCESS, ""},
        {"empty password, one set", "alice", "", nullptr, nullptr, 0, RESULT_SOAP_ERROR,
         "INVALID_PASSWORD_OR_USERID_ERROR"},
        {"wrong password", "admin", "Pw-admin-5302", nullptr, nullptr, 24, RESULT_SOAP_ERROR,
         "INVALID_PASSWORD_OR_USERID_ERROR"},
        {"unknown user", "nobody", kAdminPass, nullptr, nullptr, 24, RESULT_SOAP_ERROR,
         "INVALID_PASSWORD_OR_USERID_ERROR"},
        {"key texts not the device's", "admin", kAdminPass, "Other-7", "Other-08", 24,
         RESULT_SOAP_ERROR, "INVALID_PASSWORD_OR_USERID_ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(t.client.set_login_key_texts(c.text7 ? c.text7 : login::DEFAULT_KEY_TEXT7,
                                                 c.text8 ? c.text8 : login::DEFAULT_KEY_TEXT8));
        const auto r = run(t.client.call<&MfpSoapClient::service_login_system>(
            c.user, c.password, AUTHENTICATION_TYPE_LOCAL));
        ASSERT_TRUE(r) << "no result";
        const auto sent = last_request(t.sim, "login_systemRequest");
        ASSERT_TRUE(sent);
        const std::optional<std::string> password = element_text(*sent, "password");
        ASSERT_TRUE(password) << "no password element";
        EXPECT_EQ(password->size(), c.sent_length);
        if (*c.password) {
            EXPECT_EQ(sent->body.find(c.password), std::string::npos) << "sent in the clear";
            secrets.push_back(*password);
        }
        EXPECT_EQ(element_text(*sent, "userid"), std::string(c.user));
        EXPECT_EQ(r->get_result_code(), c.code) << r->get_error_msg();
        EXPECT_STREQ(r->get_error_msg(), c.device_result);
        EXPECT_EQ(*r->get_token() != '\0', c.code == RESULT_SUCCESS);
        if (*r->get_token()) {
            secrets.push_back(r->get_token());
            EXPECT_EQ(r->get_encode_type(), ENCODE_TYPE_HEX);
            std::lock_guard<std::mutex> lock(t.sim.state().mutex);
            EXPECT_EQ(t.sim.state().tokens.count(r->get_token()), 1u);
        }
    }
}

TEST_F(LoginSim, MethodGoesOutAsItsTextAndUnspecifiedNotAtAll) {
    struct Case {
        AUTHENTICATION_TYPE type;
        std::optional<std::string> sent;
    };
    const Case cases[] = {
        {AUTHENTICATION_TYPE_LOCAL, std::string("LOCAL_AUTHENTICATION")},
        {AUTHENTICATION_TYPE_NETWORK, std::string("NETWORK_AUTHENTICATION")},
        {AUTHENTICATION_TYPE_UNSPECIFIED, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto r =
            run(t.client.call<&MfpSoapClient::service_login_system>("carol", "", c.type));
        ASSERT_TRUE(r) << "no result";
        EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS) << r->get_error_msg();
        secrets.push_back(r->get_token());
        const auto sent = last_request(t.sim, "login_systemRequest");
        ASSERT_TRUE(sent);
        EXPECT_EQ(element_text(*sent, "authentication_method"), c.sent);
    }
}

// Refused calls: -1, their reason in the log, and nothing queued (a later call is the only
// request the device sees).
TEST_F(LoginSim, RefusedCallsQueueNothing) {
    const std::string long_text(65, 'u');
    const std::string longest(64, 'u');
    struct Case {
        const char* name;
        std::function<int(MfpSoapClient&)> call;
        const char* api;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"user of 65 bytes",
         [&](MfpSoapClient& m) {
             return m.service_login_system(long_text.c_str(), "x", AUTHENTICATION_TYPE_LOCAL);
         },
         "service_login_system", {"Invalid parameter [[UserID] -  too long]"}},
        {"password of 65 bytes",
         [&](MfpSoapClient& m) {
             return m.service_login_system("admin", long_text.c_str(), AUTHENTICATION_TYPE_LOCAL);
         },
         "service_login_system", {"Invalid parameter [[Password] -  too long]"}},
        {"encode 2",
         [](MfpSoapClient& m) {
             return m.service_logout_system(static_cast<ENCODE_TYPE>(2), "0011");
         },
         "service_logout_system", {"Invalid parameter [[Encode] -  value is invalid]"}},
    };
    t.client.set_callback(count_stray);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        t.sim.clear_requests();
        EXPECT_EQ(c.call(t.client), -1);
        EXPECT_EQ(log.count_message(std::string("### SOAP-API: MfpSoapClient::") + c.api + "()"),
                  1);
        std::vector<std::string> errors;
        for (const std::string& line : log.lines())
            if (line.rfind("[ERR  ]", 0) == 0) errors.push_back(corvane_test::message_of(line));
        EXPECT_EQ(errors, c.errors);
        EXPECT_TRUE(run(t.client.call<&MfpSoapClient::service_get_authentication_status>()));
        EXPECT_EQ(stray.load(), 0);
        const auto requests = t.sim.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].operation, "get_authentication_statusRequest");
    }
    // 64 bytes pass the checks; the device does not know the user.
    const auto o = run(t.client.call<&MfpSoapClient::service_login_system>(
        longest.c_str(), longest.c_str(), AUTHENTICATION_TYPE_LOCAL));
    ASSERT_TRUE(o) << "no result";
    EXPECT_STREQ(o->get_error_msg(), "INVALID_PASSWORD_OR_USERID_ERROR");
}

TEST_F(LoginSim, KeyTextsOfOtherLengthsAreRefusedAndChangeNothing) {
    struct Case {
        const char* text7;
        const char* text8;
    };
    const Case cases[] = {
        {"short6", "Other-08"}, {"Other-7", "long-9-ch"}, {"Other-7x", "Other-8"},
        {nullptr, "Other-08"},  {"Other-7", nullptr},     {"", ""},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(t.client.set_login_key_texts(c.text7, c.text8));
        EXPECT_EQ(log.count_message(
                      "Login key texts refused: they must be of 7 and 8 characters."),
                  1);
    }
    // The defaults, which the device shares, are still in force.
    EXPECT_FALSE(login(t, "admin", kAdminPass).empty());
}

// With login required: refused before the login, carried after it, gone after the logout.
TEST_F(LoginSim, TokenRidesOnEveryCallUntilTheLogout) {
    require_login(true);
    const auto polling = [&] {
        return run(t.client.call<&MfpSoapClient::service_get_pollingbox_information>());
    };
    // The result's text, or a mark that no result came.
    const auto msg = [](const auto& r) { return std::string(r ? r->get_error_msg() : "(none)"); };
    const auto last_username = [&]() {
        const auto sent = last_request(t.sim, "get_pollingbox_informationRequest");
        return sent ? element_text(*sent, "Username") : std::nullopt;
    };

    EXPECT_EQ(msg(polling()), "ACCESS_ERROR");
    EXPECT_EQ(last_username(), std::nullopt);

    const std::string token = login(t, "admin", kAdminPass);
    ASSERT_FALSE(token.empty());
    for (int i = 0; i < 2; ++i) {
        const auto o = polling();
        ASSERT_TRUE(o) << "no result";
        EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
        EXPECT_EQ(last_username(), token);
    }
    run(t.client.call<&MfpSoapClient::service_get_authentication_status>());
    const auto status = last_request(t.sim, "get_authentication_statusRequest");
    ASSERT_TRUE(status);
    EXPECT_EQ(element_text(*status, "Username"), token);

    const auto out =
        run(t.client.call<&MfpSoapClient::service_logout_system>(ENCODE_TYPE_HEX, token.c_str()));
    ASSERT_TRUE(out) << "no result";
    EXPECT_EQ(out->get_result_code(), RESULT_SUCCESS) << out->get_error_msg();
    const auto logout = last_request(t.sim, "logout_systemRequest");
    ASSERT_TRUE(logout);
    EXPECT_EQ(element_text(*logout, "token"), token);
    EXPECT_EQ(element_text(*logout, "encode"), std::string("HEX"));

    EXPECT_EQ(msg(polling()), "ACCESS_ERROR");
    EXPECT_EQ(last_username(), std::nullopt);
    const auto after = last_request(t.sim, "get_pollingbox_informationRequest");
    ASSERT_TRUE(after);
    EXPECT_EQ(element_text(*after, "Security"), std::nullopt);

    // A second logout of the same token: the device no longer knows it.
    EXPECT_EQ(msg(run(t.client.call<&MfpSoapClient::service_logout_system>(ENCODE_TYPE_HEX,
                                                                           token.c_str()))),
              "INVALID_TOKEN_ERROR");
}

// A second login replaces the token; ending the first session keeps the second one.
TEST_F(LoginSim, LogoutOfAnOlderSessionKeepsTheCurrentToken) {
    require_login(true);
    const std::string first = login(t, "admin", kAdminPass);
    const std::string second = login(t, "carol", "");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const auto out =
        run(t.client.call<&MfpSoapClient::service_logout_system>(ENCODE_TYPE_HEX, first.c_str()));
    ASSERT_TRUE(out) << "no result";
    EXPECT_EQ(out->get_result_code(), RESULT_SUCCESS) << out->get_error_msg();
    const auto o = run(t.client.call<&MfpSoapClient::service_get_pollingbox_information>());
    ASSERT_TRUE(o) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    const auto sent = last_request(t.sim, "get_pollingbox_informationRequest");
    ASSERT_TRUE(sent);
    EXPECT_EQ(element_text(*sent, "Username"), second);
}

TEST_F(LoginSim, SessionTheDeviceEndedIsRefusedAsOutOfSession) {
    require_login(true);
    ASSERT_FALSE(login(t, "admin", kAdminPass).empty());
    {
        std::lock_guard<std::mutex> lock(t.sim.state().mutex);
        t.sim.state().tokens.clear();
    }
    const auto o = run(t.client.call<&MfpSoapClient::service_get_pollingbox_information>());
    ASSERT_TRUE(o) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_STREQ(o->get_error_msg(), "OUT_OF_LOGIN_SESSION_ERROR");
}

TEST_F(LoginSim, TwoClientsOnTwoDevicesNeverMixTokens) {
    SimClient other;
    {
        std::lock_guard<std::mutex> lock(other.sim.state().mutex);
        other.sim.state().find_user("admin")->password = kAdminPass;
    }
    const std::string mine = login(t, "admin", kAdminPass);
    const std::string theirs = login(other, "admin", kAdminPass);
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());
    ASSERT_NE(mine, theirs);
    t.sim.clear_requests();
    other.sim.clear_requests();
    for (int i = 0; i < 3; ++i) {
        run(t, t.client.call<&MfpSoapClient::service_get_pollingbox_information>());
        run(other, other.client.call<&MfpSoapClient::service_get_pollingbox_information>());
    }
    struct Device {
        const sim::Simulator& sim;
        const std::string& own;
        const std::string& foreign;
    };
    for (const Device& d : {Device{t.sim, mine, theirs}, Device{other.sim, theirs, mine}}) {
        const auto requests = d.sim.requests();
        ASSERT_EQ(requests.size(), 3u);
        for (const sim::RecordedRequest& r : requests) {
            EXPECT_EQ(element_text(r, "Username"), d.own);
            EXPECT_EQ(r.body.find(d.foreign), std::string::npos);
        }
    }
}

TEST_F(LoginSim, StatusMapsBothTextsAndAnyOtherToUnspecified) {
    struct Case {
        const char* device_text;
        AUTHENTICATION_TYPE type;
    };
    const Case cases[] = {
        {"LOCAL_AUTHENTICATION", AUTHENTICATION_TYPE_LOCAL},
        {"NETWORK_AUTHENTICATION", AUTHENTICATION_TYPE_NETWORK},
        {"KERBEROS_AUTHENTICATION", AUTHENTICATION_TYPE_UNSPECIFIED},
        {"1", AUTHENTICATION_TYPE_UNSPECIFIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device_text);
        {
            std::lock_guard<std::mutex> lock(t.sim.state().mutex);
            t.sim.state().authentication_status = c.device_text;
        }
        const auto r = run(t.client.call<&MfpSoapClient::service_get_authentication_status>());
        ASSERT_TRUE(r) << "no result";
        EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS) << r->get_error_msg();
        EXPECT_EQ(r->get_authentication_status_type(), c.type);
    }
}

// A device that answers a login without its token, or with a refusal, sets no token.
TEST_F(LoginSim, FailedLoginSetsNoToken) {
    struct Case {
        const char* name;
        sim::Fault fault;
    };
    sim::Fault without_token;
    without_token.omit_expected_part = true;
    sim::Fault refused;
    refused.device_result = "INVALID_USERID_ERROR";
    const Case cases[] = {{"no usertoken", without_token}, {"refused", refused}};
    require_login(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.sim.script_fault("login_system", c.fault);
        const auto r = run(t.client.call<&MfpSoapClient::service_login_system>(
            "admin", kAdminPass, AUTHENTICATION_TYPE_LOCAL));
        t.sim.clear_faults();
        ASSERT_TRUE(r) << "no result";
        EXPECT_EQ(r->get_result_code(), RESULT_SOAP_ERROR);
        EXPECT_STREQ(r->get_token(), "");
        const auto next = run(t.client.call<&MfpSoapClient::service_get_pollingbox_information>());
        ASSERT_TRUE(next) << "no result";
        EXPECT_STREQ(next->get_error_msg(), "ACCESS_ERROR");
    }
}

}  // namespace
