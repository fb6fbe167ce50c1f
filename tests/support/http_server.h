#pragma once
// Test peers for the network code: a small HTTP server on 127.0.0.1 (files, an authenticating
// proxy, optionally TLS with a throw-away certificate) and a guard for the proxy variables of
// the environment. The server ends by itself after a bounded number of connections or time.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane_test {

/// Sets or removes environment variables for its lifetime and restores them afterwards.
/// It starts by removing every proxy variable, so that no test sees the machine's settings.
class ProxyEnvGuard {
public:
    ProxyEnvGuard();
    ~ProxyEnvGuard();
    ProxyEnvGuard(const ProxyEnvGuard&) = delete;
    ProxyEnvGuard& operator=(const ProxyEnvGuard&) = delete;
    void set(const char* name, const std::string& value);
    void unset(const char* name);

private:
    void remember(const char* name);
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

/// A self-signed certificate and its key, PEM encoded, valid for one DNS name only.
struct TestCertificate {
    std::string cert_pem;
    std::string key_pem;
};
TestCertificate make_test_certificate(const std::string& dns_name);

/// One request the server received.
struct HttpRequestRecord {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string header(const std::string& lower_name) const;
};

class HttpServer {
public:
    struct Options {
        /// Path -> body of the files it serves; any other path answers 404.
        std::map<std::string, std::string> files;
        /// 404 answers carry a short body (true) or none.
        bool error_body = true;
        /// As a proxy: every request answers 407 until it carries Basic credentials of this
        /// user and password, then 200.
        bool proxy = false;
        std::string proxy_user;
        std::string proxy_pass;
        /// TLS with this certificate when not empty.
        TestCertificate tls;
        /// Bounds of its life: connections served and wall time.
        int max_connections = 64;
        std::chrono::milliseconds lifetime{std::chrono::seconds(60)};
    };

    /// Options of a plain file server.
    static Options serving(std::map<std::string, std::string> files);

    explicit HttpServer(Options options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t port() const { return port_; }
    /// "127.0.0.1:<port>"
    std::string address() const;
    std::vector<HttpRequestRecord> requests() const;
    /// Connections whose request was read and answered (or whose handshake failed).
    int connections() const { return connections_.load(); }

    static std::string base64(const std::string& in);

private:
    void run();
    void serve(int fd);

    Options options_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    void* tls_ctx_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<HttpRequestRecord> requests_;
    std::thread thread_;
};

/// A loopback port on which nothing listens: connecting to it is refused. The port stays
/// bound (without listening) for the guard's lifetime, so no one else can take it.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace corvane_test
