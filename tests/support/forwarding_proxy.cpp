#include "support/forwarding_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace corvane_test {
namespace {

int connect_loopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The port of "host:port" or of the authority of "scheme://host:port/...", when the host is a
// loopback name; -1 otherwise.
int loopback_port(const std::string& target) {
    std::string authority = target;
    const size_t scheme = authority.find("://");
    if (scheme != std::string::npos) {
        authority = authority.substr(scheme + 3);
        authority = authority.substr(0, authority.find('/'));
    }
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos) return -1;
    const std::string host = authority.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") return -1;
    const int port = std::atoi(authority.c_str() + colon + 1);
    return port > 0 && port < 65536 ? port : -1;
}

std::string header_value(const std::string& head, const std::string& lower_name) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t at = lower.find("\r\n" + lower_name + ":");
    if (at == std::string::npos) return std::string();
    const size_t begin = head.find_first_not_of(' ', at + 3 + lower_name.size());
    const size_t end = head.find("\r\n", begin);
    return head.substr(begin, end - begin);
}

// Copies bytes both ways until either side closes or `end` passes.
void relay(int a, int b, std::chrono::steady_clock::time_point end, const std::atomic<bool>& stop) {
    char buffer[16384];
    while (!stop && std::chrono::steady_clock::now() < end) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 100);
        if (ready < 0) return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !send_all(fds[1 - i].fd, buffer, static_cast<size_t>(n))) return;
        }
    }
}

}  // namespace

ForwardingProxy::ForwardingProxy(int max_connections, std::chrono::milliseconds lifetime) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    const auto end = std::chrono::steady_clock::now() + lifetime;
    thread_ = std::thread(&ForwardingProxy::run, this, max_connections, end);
}

ForwardingProxy::~ForwardingProxy() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

std::vector<ForwardingProxy::Seen> ForwardingProxy::seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void ForwardingProxy::run(int max_connections, std::chrono::steady_clock::time_point end) {
    std::vector<std::thread> served;
    for (int accepted = 0; accepted < max_connections && !stop_ &&
                           std::chrono::steady_clock::now() < end;) {
        pollfd fd{listen_fd_, POLLIN, 0};
        if (::poll(&fd, 1, 50) <= 0) continue;
        const int client = ::accept(listen_fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++accepted;
        served.emplace_back(&ForwardingProxy::serve, this, client, accepted, end);
    }
    for (std::thread& t : served) t.join();
}

namespace {

// Reads one HTTP message (head and a Content-Length body) into `message`, starting with what
// `pending` holds; what is read past its end stays in `pending`. False at the end of the stream.
bool read_message(int fd, std::string& pending, std::string& message,
                  std::chrono::steady_clock::time_point end, const std::atomic<bool>& stop) {
    char buffer[16384];
    auto fill = [&] {
        while (!stop && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<size_t>(n));
            return true;
        }
        return false;
    };
    size_t head_end;
    while ((head_end = pending.find("\r\n\r\n")) == std::string::npos)
        if (pending.size() > 65536 || !fill()) return false;
    head_end += 4;
    const std::string length = header_value(pending.substr(0, head_end), "content-length");
    const size_t total = head_end + static_cast<size_t>(std::strtoul(length.c_str(), nullptr, 10));
    while (pending.size() < total)
        if (!fill()) return false;
    message = pending.substr(0, total);
    pending.erase(0, total);
    return true;
}

std::string without_header(const std::string& message, const std::string& lower_name) {
    const std::string value = header_value(message, lower_name);
    if (value.empty()) return message;
    std::string lower = message.substr(0, message.find("\r\n\r\n"));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t at = lower.find("\r\n" + lower_name + ":");
    const size_t line_end = message.find("\r\n", at + 2);
    return message.substr(0, at) + message.substr(line_end);
}

}  // namespace

void ForwardingProxy::serve(int client, int connection, std::chrono::steady_clock::time_point end) {
    std::string pending;
    std::string message;
    int origin = -1;
    for (int requests = 0; requests < 1000 && read_message(client, pending, message, end, stop_);
         ++requests) {
        const size_t sp1 = message.find(' ');
        const size_t sp2 = sp1 == std::string::npos ? sp1 : message.find(' ', sp1 + 1);
        if (sp2 == std::string::npos) break;
        Seen seen{message.substr(0, sp1), message.substr(sp1 + 1, sp2 - sp1 - 1),
                  header_value(message, "proxy-authorization"), connection};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(seen);
        }
        const int port = loopback_port(seen.target);
        if (origin < 0 && port > 0) origin = connect_loopback(port);
        if (origin < 0) {
            const char refused[] =
                "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            send_all(client, refused, sizeof refused - 1);
            break;
        }
        if (seen.method == "CONNECT") {
            const char established[] = "HTTP/1.1 200 Connection established\r\n\r\n";
            if (send_all(client, established, sizeof established - 1) &&
                send_all(origin, pending.data(), pending.size()))
                relay(client, origin, end, stop_);
            break;
        }
        // The proxy's credentials are for the proxy: the origin gets the request without them.
        const std::string forward = without_header(message, "proxy-authorization");
        std::string answer_pending;
        std::string answer;
        if (!send_all(origin, forward.data(), forward.size()) ||
            !read_message(origin, answer_pending, answer, end, stop_) ||
            !send_all(client, answer.data(), answer.size()))
            break;
    }
    if (origin >= 0) ::close(origin);
    ::close(client);
}

}  // namespace corvane_test
