// A device that speaks only TLS 1.0 or 1.1 is refused on every https path of the library, the
// SOAP calls (with the default engine and with the older toolkit's) and the HTTP file fetcher: the
// call fails, no request goes out in the clear, and nothing is written. The peer is a small OpenSSL
// server on 127.0.0.1 with a certificate the client trusts, so the protocol version is the only
// thing wrong with it; the same peer allowed TLS 1.2 completes the library's handshake.
//
// This machine's OpenSSL may refuse TLS 1.0 and 1.1 on its own (its default security level
// forbids their signatures), which would hide a library that sets no floor of its own. ctest
// therefore also runs these tests under tls_floor_permissive_openssl.cnf, which lets any
// client speak TLS 1.0; there a plain client must reach the old peer, so only the library's
// own floor can refuse it.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/certificates.h"
#include "stdsoap2.h"
#include "support/loopback_peer.h"
#include "support/sim_fixture.h"

using namespace corvane;

namespace {

// Accepts at most `max_connections` for at most 30 s and makes a TLS handshake
// with each, offering versions up to `max_version` at security level 0 (as an old device
// would). Records the first bytes of each connection, whether the handshake completed and
// what it decrypted; answers nothing.
class OldTlsPeer {
public:
    OldTlsPeer(const std::string& pem, int max_version, int max_connections)
        : ctx_(old_server_context(pem, max_version), SSL_CTX_free),
          peer_(max_connections, std::chrono::seconds(30),
                [this](int c, corvane_test::LoopbackPeer::Clock::time_point) { serve(c); }) {}
    bool usable() const { return ctx_ && peer_.listening(); }
    int port() const { return peer_.port(); }

    struct Connection {
        std::string first_bytes;  // as they came, before any TLS
        int version = 0;          // of a completed handshake; 0 when it failed
        std::string decrypted;    // what the client sent inside TLS
    };
    std::vector<Connection> connections() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return connections_;
    }

private:
    // A server context at security level 0 offering TLS 1.0 up to `max_version`; null when the
    // certificate and key in `pem` cannot be used.
    static SSL_CTX* old_server_context(const std::string& pem, int max_version) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_security_level(ctx, 0);
        SSL_CTX_set_cipher_list(ctx, "DEFAULT@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(ctx, max_version);
        if (SSL_CTX_use_certificate_chain_file(ctx, pem.c_str()) == 1 &&
            SSL_CTX_use_PrivateKey_file(ctx, pem.c_str(), SSL_FILETYPE_PEM) == 1)
            return ctx;
        SSL_CTX_free(ctx);
        return nullptr;
    }

    void serve(int c) {
        timeval limit{5, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        Connection seen;
        char peek[16];
        const ssize_t n = ::recv(c, peek, sizeof peek, MSG_PEEK);
        if (n > 0) seen.first_bytes.assign(peek, static_cast<size_t>(n));
        if (!ctx_) return;
        SSL* ssl = SSL_new(ctx_.get());
        SSL_set_fd(ssl, c);
        if (SSL_accept(ssl) == 1) {
            seen.version = SSL_version(ssl);
            char buf[4096];
            const int got = SSL_read(ssl, buf, sizeof buf);
            if (got > 0) seen.decrypted.assign(buf, static_cast<size_t>(got));
        }
        ERR_clear_error();
        SSL_free(ssl);
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(seen);
    }

    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx_;
    mutable std::mutex mutex_;
    std::vector<Connection> connections_;
    corvane_test::LoopbackPeer peer_;  // last: its thread ends before the state it serves with
};

// A TLS client on 127.0.0.1:port with `ctx`; the version of the completed handshake, or 0.
int handshake(SSL_CTX* ctx, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    int version = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) == 1) version = SSL_version(ssl);
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ERR_clear_error();
    ::close(fd);
    return version;
}

// What the library's https paths do against the peer: the SOAP call's outcome with the default
// engine and with the older toolkit's, and whether the file fetcher fetched.
struct Attempt {
    std::unique_ptr<ResultInfo_BoxInfo> call;  // null when the request gave no result
    std::unique_ptr<ResultInfo_BoxInfo> toolkit_call;
    bool fetched = false;
    bool written = false;
};

Attempt attempt(int port, const std::string& ca_file, const std::string& tag) {
    Attempt a;
    const std::string server = "localhost:" + std::to_string(port);
    for (const char* toolkit : {"3", "2"}) {
        MfpSoapClient client;
        const std::string endpoint = "https://" + server + "/ws/qv-wsdl/setting/box_information";
        EXPECT_TRUE(client.set_server(endpoint.c_str(), true));
        client.set_soap_toolkit(toolkit);
        client.set_ssl_ca(ca_file.c_str(), nullptr);
        client.set_timeouts(5, 5);
        client.set_keep_alive(false);
        EXPECT_TRUE(client.start_service(1));
        Outcome<ResultInfo_BoxInfo> ended =
            client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "2", ""))
                .wait(corvane_test::SimClient::kWait);
        EXPECT_GT(ended.request_id, 0) << ended.refusal;
        EXPECT_EQ(ended.results.size(), 1u) << ending_name(ended.ending);
        if (!ended.results.empty())
            (*toolkit == '3' ? a.call : a.toolkit_call) = std::move(ended.results.front());
        client.stop_service();
    }

    const std::string local = ::testing::TempDir() + "corvane_tls_floor_" + tag + ".wsdl";
    ::unlink(local.c_str());
    HttpClient http(false, true);
    http.set_ssl_ca(ca_file.c_str(), nullptr);
    EXPECT_TRUE(http.connect(server.c_str()));
    Callback quiet;
    RequestInfo request(SID_START_DOWNLOADING_DATA, 1, "", false);
    ResultInfo_DownloadProgress progress(request);
    a.fetched = http.get_file("/ws/qv-wsdl/setting/box_information?wsdl", local.c_str(), quiet,
                              progress, request);
    a.written = ::access(local.c_str(), F_OK) == 0;
    ::unlink(local.c_str());
    return a;
}

bool permissive_run() {
    const char* v = std::getenv("CORVANE_TLS_PERMISSIVE_RUN");
    return v && *v == '1';
}

class TlsFloor : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(certificates.create("localhost", &error)) << error;
    }
    sim::Certificates certificates;
};

}  // namespace

TEST_F(TlsFloor, DeviceOfferingOnlyTls10Or11IsRefusedOnEveryHttpsPath) {
    struct Case {
        const char* name;
        int max_version;
    };
    for (const Case& c : {Case{"TLS 1.0", TLS1_VERSION}, Case{"TLS 1.1", TLS1_1_VERSION}}) {
        SCOPED_TRACE(c.name);
        // The plain clients', the SOAP calls' and the fetcher's; more would be a client trying
        // again, which is recorded as well.
        OldTlsPeer peer(certificates.server_file(), c.max_version, 8);
        ASSERT_TRUE(peer.usable());

        // The peer must really offer the old version, or the refusal below would prove nothing.
        SSL_CTX* old_client = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_security_level(old_client, 0);
        SSL_CTX_set_cipher_list(old_client, "DEFAULT@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(old_client, TLS1_VERSION);
        const int offered = handshake(old_client, peer.port());
        size_t plain_clients = 1;
        SSL_CTX_free(old_client);
        if (offered != c.max_version)
            GTEST_SKIP() << "this machine's OpenSSL cannot offer " << c.name
                         << " even at security level 0 (handshake gave version " << offered
                         << "): the floor cannot be tested here";
        if (permissive_run()) {
            // Under the permissive configuration a client with the defaults reaches the old
            // peer, so what refuses it below is the library's own floor.
            SSL_CTX* plain = SSL_CTX_new(TLS_client_method());
            ++plain_clients;
            EXPECT_EQ(handshake(plain, peer.port()), c.max_version)
                << "the permissive OpenSSL configuration did not take effect";
            SSL_CTX_free(plain);
        }

        const Attempt a = attempt(peer.port(), certificates.ca_file(),
                                  c.max_version == TLS1_VERSION ? "10" : "11");
        ASSERT_TRUE(a.call && a.toolkit_call) << "a call gave no result";
        EXPECT_EQ(a.call->get_result_code(), RESULT_SOAP_ERROR);
        EXPECT_EQ(a.call->get_soap_status(), SOAP_SSL_ERROR);
        EXPECT_NE(a.toolkit_call->get_result_code(), RESULT_SUCCESS);
        EXPECT_FALSE(a.fetched);
        EXPECT_FALSE(a.written);
        const std::vector<OldTlsPeer::Connection> seen = peer.connections();
        // The plain clients' and at least one of each of the library's paths.
        ASSERT_GE(seen.size(), plain_clients + 3);
        for (size_t i = plain_clients; i < seen.size(); ++i) {
            SCOPED_TRACE("connection " + std::to_string(i));
            // Each began with a TLS handshake record, never with a request in the clear.
            ASSERT_FALSE(seen[i].first_bytes.empty());
            EXPECT_EQ(seen[i].first_bytes[0], '\x16');
            EXPECT_EQ(seen[i].first_bytes.find("POST"), std::string::npos);
            EXPECT_EQ(seen[i].first_bytes.find("GET"), std::string::npos);
            EXPECT_EQ(seen[i].version, 0) << "the library completed a handshake at " << c.name;
            EXPECT_TRUE(seen[i].decrypted.empty());
        }
    }
}

// The same peer allowed TLS 1.2 completes the library's handshake on both paths: the refusal
// above is the version's, not the certificate's or the peer's.
TEST_F(TlsFloor, SamePeerAtTls12CompletesTheHandshake) {
    OldTlsPeer peer(certificates.server_file(), TLS1_2_VERSION, 6);
    ASSERT_TRUE(peer.usable());
    const Attempt a = attempt(peer.port(), certificates.ca_file(), "12");
    // The peer answers nothing, so both calls still fail, after the handshake.
    ASSERT_TRUE(a.call && a.toolkit_call) << "a call gave no result";
    EXPECT_NE(a.call->get_result_code(), RESULT_SUCCESS);
    EXPECT_NE(a.toolkit_call->get_result_code(), RESULT_SUCCESS);
    EXPECT_FALSE(a.fetched);
    const std::vector<OldTlsPeer::Connection> seen = peer.connections();
    ASSERT_GE(seen.size(), 3u);
    for (const OldTlsPeer::Connection& c : seen) {
        EXPECT_EQ(c.version, TLS1_2_VERSION);
        // Inside TLS, the request itself.
        EXPECT_TRUE(c.decrypted.compare(0, 5, "POST ") == 0 || c.decrypted.compare(0, 4, "GET ") == 0)
            << c.decrypted.substr(0, 40);
    }
}
