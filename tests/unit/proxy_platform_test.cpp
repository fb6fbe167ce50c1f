// The operating system's proxy platform: the environment variables, the interface list and
// the real probe through a loopback proxy, alone and behind ProxyInfo and the facade.
#include <gtest/gtest.h>

#include <corvane/client.h>
#include <corvane/proxy.h>

#include <arpa/inet.h>

#include <string>

#include "net/system_proxy.h"
#include "support/http_server.h"
#include "support/log_capture.h"

using corvane::ProxyInfo;
using corvane::ProxyPlatform;
using corvane_test::HttpServer;
using corvane_test::LogCapture;
using corvane_test::ProxyEnvGuard;

TEST(SystemProxyText, SchemeCredentialsAndTrailingSlashAreDropped) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"http://proxy.lan:8080/", "proxy.lan:8080"},
        {"proxy.lan:8080", "proxy.lan:8080"},
        {"proxy.lan", "proxy.lan"},
        {"http://user:pa@ss@proxy.lan:3128", "proxy.lan:3128"},
        {"socks5h://p.lan:1080//", "p.lan:1080"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(corvane::net::proxy_text_from_env(r.in), r.out) << r.in;
}

TEST(SystemProxyPlatform, ReadsTheProxyFromTheEnvironment) {
    ProxyEnvGuard env;
    auto platform = corvane::make_system_proxy_platform();
    std::string proxy = "stale";
    int error = -1;
    EXPECT_TRUE(platform->query_system_proxy(proxy, error));
    EXPECT_EQ(proxy, "");

    env.set("HTTP_PROXY", "http://upper.lan:1/");
    EXPECT_TRUE(platform->query_system_proxy(proxy, error));
    EXPECT_EQ(proxy, "upper.lan:1");
    env.set("http_proxy", "http://lower.lan:2/");
    EXPECT_TRUE(platform->query_system_proxy(proxy, error));
    EXPECT_EQ(proxy, "lower.lan:2");
}

TEST(SystemProxyPlatform, BypassTextUpTo1023BytesIsRead) {
    ProxyEnvGuard env;
    auto platform = corvane::make_system_proxy_platform();
    std::string text;
    EXPECT_FALSE(platform->read_proxy_bypass(text));

    env.set("NO_PROXY", "<local>");
    ASSERT_TRUE(platform->read_proxy_bypass(text));
    EXPECT_EQ(text, "<local>");

    const std::string fits = std::string(1017, 'a') + ".b.lan";  // 1023 bytes
    env.set("no_proxy", fits);
    ASSERT_TRUE(platform->read_proxy_bypass(text));
    EXPECT_EQ(text, fits);
    env.set("no_proxy", fits + "x");
    EXPECT_FALSE(platform->read_proxy_bypass(text));
}

TEST(SystemProxyPlatform, ListsTheLoopbackInterface) {
    auto platform = corvane::make_system_proxy_platform();
    std::vector<ProxyPlatform::InterfaceAddress> list;
    int error = 0;
    ASSERT_EQ(platform->list_local_interfaces(list, error), ProxyPlatform::IF_LIST_OK) << error;
    ASSERT_LE(list.size(), corvane::net::MAX_INTERFACES);
    bool loopback = false;
    for (const auto& a : list)
        loopback |= a.address == ::inet_addr("127.0.0.1") && a.mask == ::inet_addr("255.0.0.0");
    EXPECT_TRUE(loopback);
}

namespace {
struct ProbeFixture : ::testing::Test {
    ProxyEnvGuard env;
    LogCapture log;
    HttpServer::Options options() {
        HttpServer::Options o;
        o.proxy = true;
        o.proxy_user = "alice";
        o.proxy_pass = "s3cret-Pw";
        return o;
    }
};
}  // namespace

TEST_F(ProbeFixture, ProbeGoesThroughTheProxyWithAgentAndCredentials) {
    HttpServer proxy(options());
    env.set("http_proxy", "http://" + proxy.address() + "/");
    auto platform = corvane::make_system_proxy_platform();
    int status = 0;
    std::string error;
    ASSERT_TRUE(platform->proxy_probe("127.0.0.1", nullptr, nullptr, status, error)) << error;
    EXPECT_EQ(status, 407);
    ASSERT_TRUE(platform->proxy_probe("127.0.0.1", "alice", "wrong-Pw", status, error)) << error;
    EXPECT_EQ(status, 407);
    ASSERT_TRUE(platform->proxy_probe("127.0.0.1", "alice", "s3cret-Pw", status, error)) << error;
    EXPECT_EQ(status, 200);

    const auto requests = proxy.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "GET");
    // Port 80 is the scheme default, so the absolute address carries none.
    EXPECT_EQ(requests[0].target, "http://127.0.0.1/");
    EXPECT_EQ(requests[0].header("user-agent"), "MFP SoapClient");
    EXPECT_EQ(requests[0].header("proxy-authorization"), "");
    EXPECT_EQ(requests.back().header("proxy-authorization"),
              "Basic " + HttpServer::base64("alice:s3cret-Pw"));
}

TEST_F(ProbeFixture, ProbeThroughAnUnreachableProxyFails) {
    corvane_test::RefusingPort refusing;
    env.set("http_proxy", "127.0.0.1:" + std::to_string(refusing.port()));
    auto platform = corvane::make_system_proxy_platform();
    int status = 0;
    std::string error;
    EXPECT_FALSE(platform->proxy_probe("127.0.0.1", nullptr, nullptr, status, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ProbeFixture, FacadeFindsTheAuthenticatingProxyAndPassesIt) {
    HttpServer proxy(options());
    env.set("http_proxy", "http://" + proxy.address());
    corvane::MfpSoapClient client;
    client.set_proxy_option(true);
    ASSERT_TRUE(client.set_server("127.0.0.1", false));
    const ProxyInfo& info = client.get_proxy_info();
    EXPECT_TRUE(info.is_use_proxy());
    EXPECT_STREQ(info.get_proxy(), "127.0.0.1");
    EXPECT_EQ(std::string(info.get_port()), std::to_string(proxy.port()));
    EXPECT_EQ(info.get_proxy_type(), ProxyInfo::PROXY_TYPE_AUTH);
    EXPECT_TRUE(client.is_need_auth_proxy());

    EXPECT_FALSE(client.auth_proxy("alice", "wrong-Pw"));
    EXPECT_TRUE(client.is_need_auth_proxy());
    EXPECT_TRUE(client.auth_proxy("alice", "s3cret-Pw"));
    EXPECT_FALSE(client.is_need_auth_proxy());
    EXPECT_TRUE(info.is_auth_proxy());
    EXPECT_STREQ(info.get_user(), "alice");

    EXPECT_EQ(log.count_message("ProxyInfo::set_host() - httpStatus[407]"), 1);
    EXPECT_EQ(log.count_message("ProxyInfo::auth() - HttpStatus[407] Failed"), 1);
    EXPECT_EQ(log.count_message("ProxyInfo::auth() - HttpStatus[200] OK"), 1);
    EXPECT_FALSE(log.contains("s3cret-Pw"));
    EXPECT_FALSE(log.contains("wrong-Pw"));
}

TEST_F(ProbeFixture, ProxyTextWithCredentialsNeverReachesTheLog) {
    env.set("http_proxy", "http://bob:env-Secret@127.0.0.1:9/");
    env.set("no_proxy", "127.0.0.1");
    corvane::MfpSoapClient client;
    client.set_proxy_option(true);
    ASSERT_TRUE(client.set_server("127.0.0.1", false));
    EXPECT_FALSE(client.get_proxy_info().is_use_proxy());
    EXPECT_EQ(log.count_message("ProxyInfo::load_proxy_info() - proxy[127.0.0.1:9]"), 1);
    EXPECT_FALSE(log.contains("env-Secret"));
}
