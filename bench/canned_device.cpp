// corvane_canned_device: a device that costs almost nothing, for the benchmarks. It listens on
// 127.0.0.1 (a free port) and answers every HTTP request it reads whole with one answer
// recorded beforehand from the simulator (the file given with --answer: status line, headers
// and body as the simulator sent them). Connections are kept as HTTP/1.1 keeps them: closed
// after the answer only when the request asked for it. One thread, non-blocking sockets.
//
//   corvane_canned_device --answer FILE [--tls] [--seconds S] [--max-connections N]
//
// With --tls it also listens for HTTPS on a second free port, with a throw-away CA and a
// server certificate for localhost and 127.0.0.1 made at start (the simulator's kind).
//
// It is driven over its standard input and output as device_process.h describes, counts the
// requests it answered and the connections it accepted, and reports its own CPU time. It stops
// when told to, when its input closes, or after S seconds (default 1800); it never holds more
// than N connections (default 64) and refuses requests of more than 1 MiB.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device_process.h"
#include "sim/certificates.h"

namespace {

constexpr size_t kMaxRequest = 1 << 20;

/// One client's connection, in the clear or over TLS (`ssl` set).
struct Connection {
    int fd = -1;
    SSL* ssl = nullptr;
    bool handshaken = false;
    short want = POLLIN;  // what the TLS layer waits for when it could not go on
    std::string in;       // what has arrived and is not yet answered
    std::string out;      // what is still to be written
    size_t out_at = 0;
    bool close_after = false;

    short events() const {
        if (ssl && (!handshaken || want != POLLIN)) return want;
        return out_at < out.size() ? POLLOUT : POLLIN;
    }
    /// Whether a TLS call that returned `r` only has to wait (and for what); false: failed.
    bool blocked(int r) {
        const int e = SSL_get_error(ssl, r);
        if (e == SSL_ERROR_WANT_READ) want = POLLIN;
        else if (e == SSL_ERROR_WANT_WRITE) want = POLLOUT;
        else return false;
        return true;
    }
    /// Reads what has come; false when the connection ended or failed.
    bool read_some() {
        char buffer[16384];
        if (ssl) {
            // TLS may hold decrypted bytes the socket no longer signals: read until it waits.
            for (;;) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0) return blocked(n) && in.size() <= kMaxRequest + 65536;
                want = POLLIN;
                in.append(buffer, static_cast<size_t>(n));
            }
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) in.append(buffer, static_cast<size_t>(n));
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
    }
    /// Writes what it can of `out`; false when the connection failed.
    bool write_some() {
        const size_t left = out.size() - out_at;
        if (ssl) {
            const int n = SSL_write(ssl, out.data() + out_at, static_cast<int>(left));
            if (n <= 0) return blocked(n);
            want = POLLIN;
            out_at += static_cast<size_t>(n);
        } else {
            const ssize_t n = ::send(fd, out.data() + out_at, left, MSG_NOSIGNAL);
            if (n < 0) return errno == EAGAIN || errno == EINTR;
            out_at += static_cast<size_t>(n);
        }
        if (out_at == out.size()) {
            out.clear();
            out_at = 0;
        }
        return true;
    }
    void close() {
        if (ssl) {
            SSL_shutdown(ssl);  // one close notice, not awaited
            SSL_free(ssl);
            ssl = nullptr;
        }
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

/// A non-blocking listener on 127.0.0.1 at a free port (set in `port`), or -1.
int listen_on_loopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

/// The value of a header in a block of header lines (lower-cased names), or empty.
std::string header(const std::string& head_lower, const char* name) {
    const std::string key = std::string("\r\n") + name + ":";
    const size_t at = head_lower.find(key);
    if (at == std::string::npos) return {};
    size_t from = at + key.size();
    const size_t end = head_lower.find("\r\n", from);
    while (from < end && (head_lower[from] == ' ' || head_lower[from] == '\t')) ++from;
    return head_lower.substr(from, end - from);
}

/// How many bytes of `in` make the first whole request: 0 while it is not whole, -1 when it
/// can never be read (too large, or a form this device does not read). Sets `close_after`.
long whole_request(const std::string& in, bool& close_after) {
    const size_t head_end = in.find("\r\n\r\n");
    if (head_end == std::string::npos) return in.size() > 65536 ? -1 : 0;
    const std::string head = lower(in.substr(0, head_end + 2));
    const std::string connection = header(head, "connection");
    const bool http10 = head.find(" http/1.0\r\n") != std::string::npos;
    close_after = connection.find("close") != std::string::npos ||
                  (http10 && connection.find("keep-alive") == std::string::npos);
    size_t at = head_end + 4;
    if (header(head, "transfer-encoding").find("chunked") != std::string::npos) {
        for (;;) {
            const size_t line_end = in.find("\r\n", at);
            if (line_end == std::string::npos) return 0;
            const unsigned long size = std::strtoul(in.c_str() + at, nullptr, 16);
            if (size > kMaxRequest) return -1;
            at = line_end + 2;
            if (size == 0) {
                // No trailers are sent by the clients measured: the chunks end with an empty line.
                if (in.size() < at + 2) return 0;
                return static_cast<long>(at + 2);
            }
            if (in.size() < at + size + 2) return 0;
            at += size + 2;
        }
    }
    const std::string length = header(head, "content-length");
    const unsigned long body = length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10);
    if (body > kMaxRequest) return -1;
    if (in.size() < at + body) return 0;
    return static_cast<long>(at + body);
}

/// The recorded answer with its Connection header set to `value`.
std::string with_connection(const std::string& answer, const char* value) {
    const size_t head_end = answer.find("\r\n\r\n");
    std::string head = answer.substr(0, head_end + 2);
    const std::string body = answer.substr(head_end + 4);
    std::string kept;
    size_t at = 0;
    while (at < head.size()) {
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        if (lower(line).compare(0, 11, "connection:") != 0) kept += line + "\r\n";
        at = end + 2;
    }
    return kept + "Connection: " + value + "\r\n\r\n" + body;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "corvane_canned_device: %s\nusage: corvane_canned_device --answer FILE "
                 "[--tls] [--seconds S] [--max-connections N]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string answer_file;
    int seconds = 1800;
    size_t max_connections = 64;
    bool with_tls = false;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--tls") {
            with_tls = true;
            continue;
        }
        if (i + 1 >= argc) return usage("an argument without its value");
        ++i;
        if (key == "--answer")
            answer_file = argv[i];
        else if (key == "--seconds")
            seconds = std::atoi(argv[i]);
        else if (key == "--max-connections")
            max_connections = static_cast<size_t>(std::atoi(argv[i]));
        else
            return usage("unknown argument");
    }
    if (answer_file.empty() || seconds < 1 || seconds > 86400 || max_connections < 1 ||
        max_connections > 1024)
        return usage("--answer is needed; --seconds 1..86400; --max-connections 1..1024");
    std::ifstream file(answer_file, std::ios::binary);
    const std::string answer((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0 || answer.find("\r\n\r\n") == std::string::npos)
        return usage("the answer file holds no recorded HTTP answer");
    const std::string answer_kept = with_connection(answer, "keep-alive");
    const std::string answer_closed = with_connection(answer, "close");
    ::signal(SIGPIPE, SIG_IGN);

    corvane::sim::Certificates certificates;
    std::string error;
    SSL_CTX* tls = nullptr;
    if (with_tls) {
        // A throw-away CA and a server certificate for localhost and 127.0.0.1, as the
        // simulator's; the clients trust the CA named in the ready line.
        tls = SSL_CTX_new(TLS_server_method());
        if (!certificates.create("localhost", &error) || !tls ||
            SSL_CTX_use_certificate_chain_file(tls, certificates.server_file().c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls, certificates.server_file().c_str(), SSL_FILETYPE_PEM) != 1) {
            std::fprintf(stderr, "corvane_canned_device: cannot set up TLS: %s\n",
                         error.empty() ? "the certificate was refused" : error.c_str());
            if (tls) SSL_CTX_free(tls);
            return 1;
        }
        SSL_CTX_set_mode(tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
    int http_port = 0, https_port = 0;
    const int listener = listen_on_loopback(http_port);
    const int tls_listener = with_tls ? listen_on_loopback(https_port) : -1;
    if (listener < 0 || (with_tls && tls_listener < 0)) {
        std::fprintf(stderr, "corvane_canned_device: cannot listen on 127.0.0.1: %s\n",
                     std::strerror(errno));
        return 1;
    }
    unsigned long requests = 0, accepted = 0;
    corvane_bench::DeviceControl control;
    control.tally = [&] {
        corvane_bench::DeviceTally t;
        t.ok = true;
        t.requests = requests;
        t.connections = accepted;
        t.cpu_seconds = corvane_bench::own_cpu_seconds();
        return t;
    };
    std::string ready = "ready http=" + std::to_string(http_port);
    if (with_tls) ready += " https=" + std::to_string(https_port) + " ca=" + certificates.ca_file();
    if (!corvane_bench::write_line(ready)) return 1;

    std::vector<Connection> connections;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool running = true;
    while (running && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> fds;
        const short accepting = static_cast<short>(connections.size() < max_connections ? POLLIN : 0);
        fds.push_back({0, POLLIN, 0});
        fds.push_back({listener, accepting, 0});
        fds.push_back({tls_listener, accepting, 0});  // a negative descriptor is not polled
        for (const Connection& c : connections) fds.push_back({c.fd, c.events(), 0});
        const int ready_count = ::poll(fds.data(), fds.size(), 200);
        if (ready_count < 0 && errno != EINTR) break;
        if (ready_count <= 0) continue;
        if (fds[0].revents && !corvane_bench::handle_command(0, pending, control)) running = false;
        for (int l = 1; l <= 2; ++l) {
            if (!(fds[static_cast<size_t>(l)].revents & POLLIN)) continue;
            // Bounded: at most the free places, and the listeners are non-blocking.
            while (connections.size() < max_connections) {
                const int fd = ::accept4(fds[static_cast<size_t>(l)].fd, nullptr, nullptr,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ++accepted;
                Connection c;
                c.fd = fd;
                if (l == 2) {
                    c.ssl = SSL_new(tls);
                    if (!c.ssl || SSL_set_fd(c.ssl, fd) != 1) {
                        if (c.ssl) SSL_free(c.ssl);
                        ::close(fd);
                        continue;
                    }
                    SSL_set_accept_state(c.ssl);
                }
                connections.push_back(c);
            }
        }
        for (size_t i = 3; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Connection& c = connections[i - 3];
            bool drop = false;
            if (c.ssl && !c.handshaken) {
                const int r = SSL_do_handshake(c.ssl);
                if (r == 1) {
                    c.handshaken = true;
                    drop = !c.read_some();  // a request may have come with the handshake's end
                } else {
                    drop = !c.blocked(r);
                }
            } else if (c.out_at < c.out.size()) {
                drop = !c.write_some();
            } else {
                drop = !c.read_some();
            }
            // Answer every whole request that has come (a client may send the next before it
            // read the answer); the answers go out in order.
            while (!drop && !c.close_after) {
                bool close_after = false;
                const long used = whole_request(c.in, close_after);
                if (used < 0) drop = true;
                if (used <= 0) break;
                c.in.erase(0, static_cast<size_t>(used));
                c.out += close_after ? answer_closed : answer_kept;
                c.close_after = close_after;
                ++requests;
            }
            // Most answers go out at once; the rest wait for the socket.
            if (!drop && c.out_at < c.out.size()) drop = !c.write_some();
            if (!drop && c.close_after && c.out.empty()) drop = true;
            if (drop) c.close();
        }
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [](const Connection& c) { return c.fd < 0; }),
                          connections.end());
    }
    for (Connection& c : connections) c.close();
    ::close(listener);
    if (tls_listener >= 0) ::close(tls_listener);
    if (tls) SSL_CTX_free(tls);
    return 0;
}
