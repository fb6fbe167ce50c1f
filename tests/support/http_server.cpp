#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace corvane_test {

// --- environment ---------------------------------------------------------------------------

namespace {
const char* const PROXY_VARIABLES[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
}

ProxyEnvGuard::ProxyEnvGuard() {
    for (const char* v : PROXY_VARIABLES) unset(v);
}

ProxyEnvGuard::~ProxyEnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second.first) ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else ::unsetenv(it->first.c_str());
    }
}

void ProxyEnvGuard::remember(const char* name) {
    for (const auto& s : saved_)
        if (s.first == name) return;
    const char* v = std::getenv(name);
    saved_.push_back({name, {v != nullptr, v ? v : ""}});
}

void ProxyEnvGuard::set(const char* name, const std::string& value) {
    remember(name);
    ::setenv(name, value.c_str(), 1);
}

void ProxyEnvGuard::unset(const char* name) {
    remember(name);
    ::unsetenv(name);
}

// --- certificate ---------------------------------------------------------------------------

namespace {
std::string bio_text(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
}
}  // namespace

TestCertificate make_test_certificate(const std::string& dns_name) {
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC",
                                                                         "P-256"),
                                                       EVP_PKEY_free);
    std::unique_ptr<X509, void (*)(X509*)> cert(X509_new(), X509_free);
    if (!key || !cert) throw std::runtime_error("certificate: out of memory");
    X509* x = cert.get();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(dns_name.c_str()), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    const std::string san = "DNS:" + dns_name;
    const std::pair<int, const char*> exts[] = {{NID_basic_constraints, "critical,CA:TRUE"},
                                                {NID_key_usage, "critical,keyCertSign,digitalSignature"},
                                                {NID_subject_alt_name, san.c_str()}};
    for (const auto& e : exts) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, e.first, e.second);
        if (!ext) throw std::runtime_error("certificate: extension");
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    if (X509_sign(x, key.get(), EVP_sha256()) == 0) throw std::runtime_error("certificate: sign");

    TestCertificate out;
    std::unique_ptr<BIO, int (*)(BIO*)> cb(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, int (*)(BIO*)> kb(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(cb.get(), x);
    PEM_write_bio_PrivateKey(kb.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    out.cert_pem = bio_text(cb.get());
    out.key_pem = bio_text(kb.get());
    return out;
}

// --- server --------------------------------------------------------------------------------

std::string HttpRequestRecord::header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

std::string HttpServer::base64(const std::string& in) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
    }
    return out;
}

HttpServer::Options HttpServer::serving(std::map<std::string, std::string> files) {
    Options o;
    o.files = std::move(files);
    return o;
}

HttpServer::HttpServer(Options options) : options_(std::move(options)) {
    // A client that hangs up mid-body must not kill the test binary.
    std::signal(SIGPIPE, SIG_IGN);
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("bind/listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);

    if (!options_.tls.cert_pem.empty()) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        std::unique_ptr<BIO, int (*)(BIO*)> cb(
            BIO_new_mem_buf(options_.tls.cert_pem.data(), static_cast<int>(options_.tls.cert_pem.size())),
            BIO_free);
        std::unique_ptr<BIO, int (*)(BIO*)> kb(
            BIO_new_mem_buf(options_.tls.key_pem.data(), static_cast<int>(options_.tls.key_pem.size())),
            BIO_free);
        X509* cert = PEM_read_bio_X509(cb.get(), nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(kb.get(), nullptr, nullptr, nullptr);
        const bool ok = ctx && cert && key && SSL_CTX_use_certificate(ctx, cert) == 1 &&
                        SSL_CTX_use_PrivateKey(ctx, key) == 1;
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!ok) {
            SSL_CTX_free(ctx);
            ::close(listen_fd_);
            throw std::runtime_error("TLS context");
        }
        tls_ctx_ = ctx;
    }
    thread_ = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(tls_ctx_));
}

std::string HttpServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<HttpRequestRecord> HttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void HttpServer::run() {
    const auto deadline = std::chrono::steady_clock::now() + options_.lifetime;
    int served = 0;
    while (!stop_ && served < options_.max_connections &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Every blocking step of one connection is bounded.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        serve(fd);
        ::close(fd);
        ++served;
        ++connections_;
    }
}

namespace {

// Plain or TLS reads and writes over one accepted socket.
struct Stream {
    int fd;
    SSL* ssl;
    long read(char* buf, size_t n) {
        if (ssl) return SSL_read(ssl, buf, static_cast<int>(n));
        return ::recv(fd, buf, n, 0);
    }
    bool write(const char* data, size_t n) {
        while (n > 0) {
            long w = ssl ? SSL_write(ssl, data, static_cast<int>(std::min<size_t>(n, 16384)))
                         : ::send(fd, data, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            data += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void HttpServer::serve(int fd) {
    std::unique_ptr<SSL, void (*)(SSL*)> ssl(nullptr, SSL_free);
    if (tls_ctx_) {
        ssl.reset(SSL_new(static_cast<SSL_CTX*>(tls_ctx_)));
        SSL_set_fd(ssl.get(), fd);
        if (SSL_accept(ssl.get()) != 1) {
            ERR_clear_error();
            return;
        }
    }
    Stream s{fd, ssl.get()};
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        long n = s.read(buf, sizeof buf);
        if (n <= 0) return;
        head.append(buf, static_cast<size_t>(n));
    }
    HttpRequestRecord rec;
    size_t eol = head.find("\r\n");
    std::string line = head.substr(0, eol);
    size_t sp1 = line.find(' ');
    size_t sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    rec.method = line.substr(0, sp1);
    rec.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    for (size_t pos = eol + 2; pos < head.size();) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos || e == pos) break;
        std::string h = head.substr(pos, e - pos);
        size_t colon = h.find(':');
        if (colon != std::string::npos) {
            size_t v = h.find_first_not_of(' ', colon + 1);
            rec.headers[lower(h.substr(0, colon))] = v == std::string::npos ? "" : h.substr(v);
        }
        pos = e + 2;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(rec);
    }

    int status = 200;
    std::string extra;
    const std::string* body = nullptr;
    static const std::string ok_body = "ok\n", denied_body = "proxy credentials required\n",
                             missing_body = "not found\n", none;
    if (options_.proxy) {
        const std::string expected =
            "Basic " + base64(options_.proxy_user + ":" + options_.proxy_pass);
        if (rec.header("proxy-authorization") == expected) {
            body = &ok_body;
        } else {
            status = 407;
            extra = "Proxy-Authenticate: Basic realm=\"corvane-test\"\r\n";
            body = &denied_body;
        }
    } else {
        auto it = options_.files.find(rec.target);
        if (it != options_.files.end()) {
            body = &it->second;
        } else {
            status = 404;
            body = options_.error_body ? &missing_body : &none;
        }
    }
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found"
                                                              : "Proxy Authentication Required";
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra +
                           "Content-Length: " + std::to_string(body->size()) +
                           "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    if (!s.write(response.data(), response.size())) return;
    // The body goes out in pieces, so that a client that stops reading ends the loop.
    for (size_t off = 0; off < body->size() && !stop_;) {
        const size_t n = std::min<size_t>(body->size() - off, 65536);
        if (!s.write(body->data() + off, n)) return;
        off += n;
    }
    if (ssl) SSL_shutdown(ssl.get());
}

RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("bind on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace corvane_test
