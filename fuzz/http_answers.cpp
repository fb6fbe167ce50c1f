// What the library reads over plain HTTP outside the SOAP stack, from a loopback server that
// answers each connection with the next answer of the input (whole HTTP answers separated as
// in the answer targets) and closes: the file fetcher's GET of a file, its status, headers and
// blocks (first byte 0), and the proxy's probe, its 407 and the credentials' probe after it
// (first byte 1), the proxy being this server. The server listens on 127.0.0.1 only, waits
// at most a second for a request's head, and ends after a minute without a connection.
#include <corvane/http_client.h>
#include <corvane/proxy.h>
#include <corvane/request.h>
#include <corvane/worker.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_device.h"

namespace {

class LoopbackServer {
public:
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
        thread_.detach();  // lives as long as the process
    }
    int port() const { return port_; }

    void set_answers(std::vector<std::string> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_ = std::move(answers);
        next_ = 0;
    }

private:
    // Ends after a minute without a connection: every input connects at once.
    void serve() {
        for (int idle = 0; idle < 60;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) {
                ++idle;
                continue;
            }
            idle = 0;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string answer;
            bool have = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ < answers_.size()) {
                    answer = answers_[next_++];
                    have = true;
                }
            }
            if (have) {
                read_head(c);
                send_all(c, answer);
                ::shutdown(c, SHUT_WR);
                read_head(c);  // what the client still sends, so that the close is no reset
            }
            ::close(c);
        }
        ::close(fd_);
    }
    // The request's head, or what comes within a second, at most 64 KiB.
    static void read_head(int c) {
        std::string got;
        char buf[4096];
        while (got.size() < 65536 && got.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    static void send_all(int c, const std::string& s) {
        size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = ::send(c, s.data() + done, s.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> answers_;
    size_t next_ = 0;
};

LoopbackServer& server() {
    static LoopbackServer* s = [] {
        auto* made = new LoopbackServer;
        // The proxy of the probes is this server; nothing else is proxied.
        const std::string proxy = "127.0.0.1:" + std::to_string(made->port());
        ::setenv("http_proxy", proxy.c_str(), 1);
        ::unsetenv("HTTP_PROXY");
        ::unsetenv("no_proxy");
        ::unsetenv("NO_PROXY");
        return made;
    }();
    return *s;
}

// The system's probe, with this server as the proxy and no bypass or local interface, so
// that the device's address (a loopback one, never reached) goes through the proxy.
class ServerProxyPlatform : public corvane::ProxyPlatform {
public:
    bool query_system_proxy(std::string& proxy, int& error) override {
        error = 0;
        proxy = "127.0.0.1:" + std::to_string(server().port());
        return true;
    }
    bool read_proxy_bypass(std::string&) override { return false; }
    IF_LIST_RESULT list_local_interfaces(std::vector<InterfaceAddress>& out, int& error) override {
        out.clear();
        error = 0;
        return IF_LIST_OK;
    }
    bool proxy_probe(const char* host, const char* user, const char* pass, int& status,
                     std::string& error) override {
        return system_->proxy_probe(host, user, pass, status, error);
    }

private:
    std::shared_ptr<corvane::ProxyPlatform> system_ = corvane::make_system_proxy_platform();
};

std::vector<std::string> split(const uint8_t* data, size_t size) {
    std::vector<std::string> out;
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::string sep = corvane_fuzz::ANSWER_SEPARATOR;
    size_t from = 0;
    while (out.size() < corvane_fuzz::MAX_ANSWERS) {
        const size_t at = all.find(sep, from);
        out.push_back(all.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + sep.size();
    }
    return out;
}

std::string fetch_file() {
    using namespace corvane;
    static const std::string dir = [] {
        char templ[] = "/tmp/corvane-fuzz-http-XXXXXX";
        const char* made = ::mkdtemp(templ);
        if (!made) std::abort();
        return std::string(made);
    }();
    const std::string local = dir + "/file";
    RequestInfo request(SID_START_DOWNLOADING_DATA, 1, "127.0.0.1", false);
    ResultInfo_DownloadProgress progress(request);
    unsigned reports = 0;
    FunctionCallback callback([&](ResultInfo&) { ++reports; });
    HttpClient client(false, false);
    std::string seen = "connect";
    if (client.connect(("127.0.0.1:" + std::to_string(server().port())).c_str())) {
        const bool ok = client.get_file("/stored/file.jpg", local.c_str(), callback, progress, request);
        seen = std::string(ok ? "ok" : "failed") + " total " +
               std::to_string(progress.get_total_size()) + " progress " +
               std::to_string(progress.get_progress_size()) + " reports " +
               std::to_string(reports);
        client.close();
    }
    ::unlink(local.c_str());
    return seen;
}

std::string probe_proxy() {
    corvane::ProxyInfo proxy(std::make_shared<ServerProxyPlatform>());
    const auto type = proxy.set_host("127.0.0.2", "127.0.0.2");
    std::string seen = std::string(corvane::ProxyInfo::proxy_type_text(type)) +
                       (proxy.is_use_proxy() ? " proxied" : " direct");
    if (proxy.is_need_auth_proxy())
        seen += proxy.auth("fuzz-user", "fuzz-pass") ? " accepted" : " refused";
    return seen + " " + proxy.get_user();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    server().set_answers(split(data + 1, size - 1));
    const std::string seen = data[0] % 2 == 0 ? fetch_file() : probe_proxy();
    if (std::getenv("CORVANE_FUZZ_SHOW")) std::printf("%s\n", seen.c_str());
    volatile size_t sink = seen.size();
    (void)sink;
    return 0;
}
