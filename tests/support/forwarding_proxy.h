#pragma once
// A forwarding HTTP proxy on 127.0.0.1 for tests: a request with an absolute URI is passed to
// its loopback origin without the proxy's credentials, as a proxy consumes them; CONNECT opens
// a tunnel to a loopback port. It records every request it reads (in a tunnel only the CONNECT). Only 127.0.0.1 and localhost are reached; it ends by itself
// after a bounded number of connections or time.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane_test {

class ForwardingProxy {
public:
    struct Seen {
        std::string method;               // "POST" or "CONNECT"
        std::string target;               // absolute URI, or host:port of a CONNECT
        std::string proxy_authorization;  // as sent, or empty
        int connection = 0;               // which connection, counted from 1
    };

    explicit ForwardingProxy(int max_connections = 16,
                             std::chrono::milliseconds lifetime = std::chrono::seconds(30));
    ~ForwardingProxy();
    ForwardingProxy(const ForwardingProxy&) = delete;
    ForwardingProxy& operator=(const ForwardingProxy&) = delete;

    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<Seen> seen() const;

private:
    void run(int max_connections, std::chrono::steady_clock::time_point end);
    void serve(int client, int connection, std::chrono::steady_clock::time_point end);

    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    std::thread thread_;
};

}  // namespace corvane_test
