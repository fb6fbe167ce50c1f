// The account and device records.
#include <gtest/gtest.h>

#include <corvane/server.h>

#include "support/log_capture.h"

using corvane::AccountInfo;
using corvane::ServerInfo;

TEST(AccountInfoTest, ModeOffHidesTheStoredTexts) {
    AccountInfo a(false, "alice", "secret");
    EXPECT_STREQ(a.get_user(), "");
    EXPECT_STREQ(a.get_pass(), "");
    EXPECT_TRUE(a.is_valid());
    a.set_certification_mode(true);
    EXPECT_STREQ(a.get_user(), "alice");
    EXPECT_STREQ(a.get_pass(), "secret");
    AccountInfo copy(a);
    a.set_pass(nullptr);
    EXPECT_FALSE(a.is_valid());
    EXPECT_STREQ(copy.get_pass(), "secret");
    EXPECT_FALSE(AccountInfo(true, nullptr, "p").is_valid());
}

struct HostnameCase {
    const char* text;
    bool is_name;
};
class Hostname : public ::testing::TestWithParam<HostnameCase> {};
TEST_P(Hostname, TellsNamesFromAddressLiterals) {
    EXPECT_EQ(ServerInfo::is_hostname(GetParam().text), GetParam().is_name) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(
    Texts, Hostname,
    ::testing::Values(HostnameCase{"10.0.0.5", false}, HostnameCase{" 10.0.0.5 ", false},
                      HostnameCase{"fe80::1", false}, HostnameCase{"[::1]", false},
                      HostnameCase{"2001:db8::abcd", false},
                      HostnameCase{"http://127.0.0.1:8080/ws", false},
                      HostnameCase{"localhost", true}, HostnameCase{"printer.office.lan", true},
                      HostnameCase{"abc", true}, HostnameCase{"HTTP-gateway", true},
                      HostnameCase{"", false}, HostnameCase{nullptr, false}));

TEST(ServerInfoTest, AddressLiteralIsTrimmedAndNotLookedUp) {
    corvane_test::LogCapture log;
    ServerInfo s;
    ASSERT_TRUE(s.set_host("10.0.0.5 "));
    EXPECT_STREQ(s.get_host(), "10.0.0.5");
    EXPECT_STREQ(s.get_ip(), "10.0.0.5");
    EXPECT_STREQ(s.get_server(), "10.0.0.5");
    s.set_ssl_mode(true);
    EXPECT_STREQ(s.get_server(), "10.0.0.5");
    EXPECT_EQ(log.count_message("ServerInfo::set_host() IP[10.0.0.5]"), 1);
}

TEST(ServerInfoTest, NameIsResolvedAndServerDependsOnTls) {
    corvane_test::LogCapture log;
    ServerInfo s;
    ASSERT_TRUE(s.set_host("localhost"));
    EXPECT_STREQ(s.get_host(), "localhost");
    const std::string ip = s.get_ip();
    EXPECT_TRUE(ip == "127.0.0.1" || ip == "[::1]") << ip;
    EXPECT_EQ(std::string(s.get_server()), ip);
    s.set_ssl_mode(true);
    EXPECT_STREQ(s.get_server(), "localhost");
    EXPECT_EQ(log.count_message("ServerInfo::set_host() Host[localhost] IP[" + ip + "]"), 1);
}

TEST(ServerInfoTest, FailureEmptiesTheHostAndKeepsTheAddress) {
    corvane_test::LogCapture log;
    ServerInfo s;
    ASSERT_TRUE(s.set_host("10.0.0.5"));
    EXPECT_FALSE(s.set_host(""));
    EXPECT_FALSE(s.is_valid());
    EXPECT_STREQ(s.get_ip(), "10.0.0.5");
    ASSERT_TRUE(s.set_host("10.0.0.5"));
    EXPECT_FALSE(s.set_host("no-such-device.invalid"));
    EXPECT_FALSE(s.is_valid());
    EXPECT_STREQ(s.get_ip(), "10.0.0.5");
    EXPECT_EQ(log.count_message("ServerInfo::set_host() Host[no-such-device.invalid] unknown host."),
              1);
    EXPECT_FALSE(s.set_host(nullptr));
}

TEST(ServerInfoTest, HttpTextIsKeptAsItIs) {
    ServerInfo s;
    ASSERT_TRUE(s.set_host("http://127.0.0.1:18080/any/path"));
    EXPECT_STREQ(s.get_server(), "http://127.0.0.1:18080/any/path");
}
