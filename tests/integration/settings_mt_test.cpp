// Settings changed by host threads while the worker runs requests: every request still gets
// exactly one result, and the worker only ever reads the copy its request started with (the
// ThreadSanitizer run of this file reports any access that is not ordered).
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::OutcomeCollector;
using corvane_test::SimClient;

namespace {
// A desktop without a system proxy: the proxy decision is made, and is "direct", without any
// network traffic.
class NoSystemProxy : public ProxyPlatform {
public:
    bool query_system_proxy(std::string&, int& error) override {
        error = 0;
        return false;
    }
    bool read_proxy_bypass(std::string&) override { return false; }
    IF_LIST_RESULT list_local_interfaces(std::vector<InterfaceAddress>& out, int&) override {
        out.clear();
        return IF_LIST_OK;
    }
    bool proxy_probe(const char*, const char*, const char*, int& status, std::string&) override {
        status = 200;
        return true;
    }
};
}  // namespace

TEST(SettingsWhileRunning, EverySettingChangesFromTwoThreadsWithoutDisturbingRequests) {
    // The callbacks the host threads switch between: the subject here is the callback itself,
    // set while the worker delivers.
    OutcomeCollector mine;
    OutcomeCollector other;
    SimClient t;
    t.client.set_callback(mine.callback());
    t.client.set_proxy_platform(std::make_shared<NoSystemProxy>());
    constexpr int kRequests = 60;
    std::atomic<bool> done{false};

    auto configure = [&](int seed) {
        // Bounded in count and in time, whatever happens to the requests.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < 5000 && !done && std::chrono::steady_clock::now() < deadline; ++i) {
            const bool odd = ((i + seed) & 1) != 0;
            // The values keep what goes on the wire the same, so every request must succeed;
            // each call still writes the setting while the worker may be reading it.
            t.client.set_soap_namespace(odd ? "urn:host-a" : "urn:host-b");
            t.client.set_vendor_namespace_base(nullptr);
            t.client.user_soap_ver11(false);
            t.client.set_ssl_ca(odd ? "/nonexistent/ca.pem" : nullptr, nullptr);
            t.client.set_download_dir(odd ? "/tmp/corvane-a" : "/tmp/corvane-b");
            t.client.set_download_check_interval_msec(odd ? 1000u : 2000u);
            t.client.set_proxy_option(odd);
            t.client.set_server(t.endpoint.c_str(), false);
            t.client.auth_proxy("proxy-user", "proxy-pass");
            t.client.set_callback(odd ? other.callback() : mine.callback());
            t.client.set_callback_window_handle(nullptr);
        }
    };
    std::thread a(configure, 0);
    std::thread b(configure, 1);
    for (int i = 0; i < kRequests; ++i)
        ASSERT_GT(t.client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "2", "")), 0);
    const bool all_arrived = corvane_test::eventually(
        [&] { return mine.outcomes().size() + other.outcomes().size() >= kRequests; });
    done = true;
    a.join();
    b.join();
    t.client.set_callback(mine.callback());
    ASSERT_TRUE(all_arrived);

    std::vector<corvane_test::Seen> all = mine.outcomes();
    for (const auto& o : other.outcomes()) all.push_back(o);
    EXPECT_EQ(all.size(), static_cast<size_t>(kRequests));
    std::vector<int> seen(kRequests + 1, 0);
    for (const auto& o : all) {
        EXPECT_EQ(o.code, RESULT_SUCCESS) << o.req_id;
        ASSERT_GE(o.req_id, 1);
        ASSERT_LE(o.req_id, kRequests);
        ++seen[static_cast<size_t>(o.req_id)];
    }
    for (int id = 1; id <= kRequests; ++id) EXPECT_EQ(seen[static_cast<size_t>(id)], 1) << id;
}
