// Several clients in one process, each against a simulator of its own, with eight host threads
// each that issue, cancel, change settings, stop and restart at once for a bounded time. Every
// accepted request ends in at most one result, one that was not cancelled while queued ends in
// exactly one, nothing arrives while a client is stopped, and the ThreadSanitizer run of this
// file stays clean.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/sim_fixture.h"

using namespace corvane;

namespace {

constexpr int kClients = 3;
constexpr int kIssuers = 5;        // of the eight threads of a client
constexpr int kOpsPerThread = 120;

struct Soaked {
    Soaked() {
        std::string error;
        sim.start(sim::Simulator::Options(), &error);
        endpoint = "http://127.0.0.1:" + std::to_string(sim.http_port()) +
                   "/ws/qv-wsdl/setting/box_information";
        client.set_server(endpoint.c_str(), false);
        client.set_callback(callback);
        client.start_service(1);
    }
    ~Soaked() {
        client.stop_service();
        sim.stop();
    }

    void on_result(ResultInfo& r) {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped) ++late;
        ++results[r.get_req_id()];
    }

    sim::Simulator sim;
    std::string endpoint;
    std::mutex mutex;
    bool stopped = false;  // between a stop that returned and the next start
    int late = 0;          // results that arrived while stopped
    std::map<int, int> results;
    std::set<int> accepted;
    std::set<int> cancelled;  // a cancel answered true: queued ones get no result
    FunctionCallback callback{[this](ResultInfo& r) { on_result(r); }};
    MfpSoapClient client;
};

void soak(Soaked& s) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::atomic<bool> cycling{true};  // the stop and restart thread is still at work
    // The other threads keep at it for as long as stops and restarts go on, bounded in count.
    auto in_time = [&] { return cycling && std::chrono::steady_clock::now() < deadline; };
    std::vector<std::thread> threads;
    for (int t = 0; t < kIssuers; ++t)
        threads.emplace_back([&s, &in_time, t] {
            for (int i = 0; i < kOpsPerThread && in_time(); ++i) {
                const int id = s.client.service_box_get_info(
                    BoxHandle(BOX_TYPE_USER, (i + t) % 2 ? "2" : "10", ""));
                if (id > 0) {
                    std::lock_guard<std::mutex> lock(s.mutex);
                    s.accepted.insert(id);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    threads.emplace_back([&s, &in_time] {  // cancels what was issued last
        for (int i = 0; i < 20 * kOpsPerThread && in_time(); ++i) {
            int id = 0;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                if (!s.accepted.empty()) id = *s.accepted.rbegin();
            }
            if (id > 0 && s.client.cancel_request(id)) {
                std::lock_guard<std::mutex> lock(s.mutex);
                s.cancelled.insert(id);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    threads.emplace_back([&s, &in_time] {  // changes settings that leave the wire as it is
        for (int i = 0; i < 20 * kOpsPerThread && in_time(); ++i) {
            s.client.set_soap_namespace(i % 2 ? "urn:a" : "urn:b");
            s.client.set_download_dir(i % 2 ? "/tmp/a" : "/tmp/b");
            s.client.set_timeouts(30, i % 2 ? 60 : 120);
            s.client.set_server(s.endpoint.c_str(), false);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    threads.emplace_back([&s, &cycling, deadline] {  // stops and restarts
        for (int i = 0; i < 15 && std::chrono::steady_clock::now() < deadline; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            s.client.stop_service();
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                s.stopped = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                s.stopped = false;
            }
            s.client.start_service(1);
        }
        cycling = false;
    });
    for (std::thread& t : threads) t.join();
}

}  // namespace

TEST(Soak, ClientsIssueCancelConfigureStopAndRestartAtOnce) {
    std::vector<std::unique_ptr<Soaked>> clients;
    for (int c = 0; c < kClients; ++c) clients.push_back(std::make_unique<Soaked>());
    std::vector<std::thread> soaks;
    for (auto& s : clients) soaks.emplace_back([&s] { soak(*s); });
    for (std::thread& t : soaks) t.join();

    for (auto& s : clients) {
        s->client.start_service(1);  // whatever is still queued runs now
        std::set<int> owed;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            for (int id : s->accepted)
                if (!s->cancelled.count(id)) owed.insert(id);
        }
        ASSERT_FALSE(owed.empty());
        const bool all = corvane_test::eventually(
            [&] {
                std::lock_guard<std::mutex> lock(s->mutex);
                for (int id : owed)
                    if (!s->results.count(id)) return false;
                return true;
            },
            std::chrono::seconds(60));
        s->client.stop_service();
        std::lock_guard<std::mutex> lock(s->mutex);
        EXPECT_TRUE(all);
        EXPECT_EQ(s->late, 0);
        for (const auto& r : s->results) {
            EXPECT_EQ(r.second, 1) << "request " << r.first;
            EXPECT_TRUE(s->accepted.count(r.first)) << "request " << r.first;
        }
    }
}
