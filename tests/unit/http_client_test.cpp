// The HTTP file fetcher against loopback servers: blocks and progress, the file on disk,
// cancel, HTTP errors, refused connections, proxy use and TLS verification.
#include <gtest/gtest.h>

#include <corvane/http_client.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/log_capture.h"

using corvane::DOWNLOAD_STATUS_DOWNLOADING;
using corvane::DOWNLOAD_STATUS_NONE;
using corvane::FunctionCallback;
using corvane::HttpClient;
using corvane::RequestInfo;
using corvane::ResultInfo;
using corvane::ResultInfo_DownloadProgress;
using corvane_test::HttpServer;
using corvane_test::LogCapture;

namespace {

// Deterministic bytes of every value, so that a shifted or dropped block shows.
std::string test_bytes(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x & 0xFF);
    }
    return s;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Report {
    unsigned total, progress;
    int status, service_id, code;
};

struct HttpClientFixture : ::testing::Test {
    corvane_test::ProxyEnvGuard env;
    LogCapture log;
    std::string dir;
    RequestInfo request{corvane::SID_START_DOWNLOADING_DATA, 1, "127.0.0.1", false};
    ResultInfo_DownloadProgress progress{request};
    std::vector<Report> reports;
    std::function<void()> on_report;
    FunctionCallback callback{[this](ResultInfo& r) {
        auto& p = static_cast<ResultInfo_DownloadProgress&>(r);
        reports.push_back({p.get_total_size(), p.get_progress_size(),
                           static_cast<int>(p.get_download_status()),
                           static_cast<int>(p.get_service_id()),
                           static_cast<int>(p.get_result_code())});
        if (on_report) on_report();
    }};

    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "corvane_http_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        dir = buf.data();
    }
    void TearDown() override {
        for (const char* f : {"/out.bin", "/ca.pem"}) ::unlink((dir + f).c_str());
        ::rmdir(dir.c_str());
    }
    std::string local() const { return dir + "/out.bin"; }
};

}  // namespace

TEST(ResultInfoDownloadProgress, IsAProgressReportWithServiceId20) {
    RequestInfo r(corvane::SID_START_DOWNLOADING_DATA, 7, "127.0.0.1", false);
    ResultInfo_DownloadProgress p(r);
    EXPECT_EQ(p.get_service_id(), corvane::SID_RESERVED_20);
    EXPECT_EQ(p.get_result_code(), corvane::RESULT_SUCCESS);
    EXPECT_EQ(p.get_req_id(), 7);
    EXPECT_EQ(p.get_total_size(), 0u);
    EXPECT_EQ(p.get_progress_size(), 0u);
    EXPECT_EQ(p.get_download_status(), DOWNLOAD_STATUS_NONE);
    p.set_total_size(4000000000u);
    p.set_progress_size(123u);
    p.set_download_status(DOWNLOAD_STATUS_DOWNLOADING);
    EXPECT_EQ(p.get_total_size(), 4000000000u);
    EXPECT_EQ(p.get_progress_size(), 123u);
    EXPECT_EQ(p.get_download_status(), DOWNLOAD_STATUS_DOWNLOADING);

    LogCapture log;
    p.load_xml(corvane::XmlNode());
    p.load_xml2(corvane::XmlNode(), r);
    EXPECT_EQ(log.count_message("ResultInfo_DownloadProgress::loadXml()"), 1);
    EXPECT_EQ(log.count_message("ResultInfo_DownloadProgress::loadXml2()"), 1);
}

TEST_F(HttpClientFixture, LargeFileArrivesInBlocksWithProgressAddingUp) {
    const std::string body = test_bytes(5 * 1024 * 1024 + 12345);
    HttpServer server(HttpServer::serving({{"/files/big.bin", body}}));
    HttpClient client(false, false);
    ASSERT_TRUE(client.connect(server.address().c_str()));
    EXPECT_TRUE(client.is_connect());
    ASSERT_TRUE(client.get_file("/files/big.bin", local().c_str(), callback, progress, request));

    EXPECT_EQ(read_all(local()), body);
    ASSERT_GE(reports.size(), body.size() / HttpClient::BLOCK_SIZE);
    unsigned previous = 0;
    for (const Report& r : reports) {
        EXPECT_GT(r.progress, previous);
        EXPECT_LE(r.progress - previous, HttpClient::BLOCK_SIZE);
        EXPECT_EQ(r.total, body.size());
        EXPECT_EQ(r.status, DOWNLOAD_STATUS_DOWNLOADING);
        EXPECT_EQ(r.service_id, 20);
        EXPECT_EQ(r.code, 0);
        previous = r.progress;
    }
    EXPECT_EQ(previous, body.size());
    const std::string size = std::to_string(body.size());
    EXPECT_EQ(log.count_message("HttpClient::connect(server[" + server.address() + "] ssl[false])"), 1);
    EXPECT_EQ(log.count_message("HttpClient::get_file(remote[/files/big.bin] local[" + local() + "])"), 1);
    EXPECT_EQ(log.count_message("HttpClient::get_file() Content-Length=" + size), 1);
    EXPECT_EQ(log.count_message("HttpClient::get_file() LoadSizeTotal=" + size), 1);
    EXPECT_EQ(log.count_message("HttpClient::get_file() OK"), 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/files/big.bin");
    EXPECT_EQ(requests[0].header("user-agent"), "MFP SoapClient");
    EXPECT_EQ(requests[0].header("cache-control"), "no-cache");
}

TEST_F(HttpClientFixture, CancelStopsBetweenBlocksAndKeepsThePartialFile) {
    const std::string body = test_bytes(8 * 1024 * 1024);
    HttpServer server(HttpServer::serving({{"/big.bin", body}}));
    on_report = [this] {
        if (progress.get_progress_size() >= 1024 * 1024) request.set_cancel(true);
    };
    HttpClient client(false, false);
    ASSERT_TRUE(client.connect(server.address().c_str()));
    EXPECT_TRUE(client.get_file("big.bin", local().c_str(), callback, progress, request));

    ASSERT_FALSE(reports.empty());
    // No block after the one that saw the cancel.
    EXPECT_GE(reports.back().progress, 1024u * 1024u);
    EXPECT_LT(reports.back().progress, 1024u * 1024u + HttpClient::BLOCK_SIZE);
    const std::string partial = read_all(local());
    EXPECT_EQ(partial.size(), reports.back().progress);
    EXPECT_EQ(partial, body.substr(0, partial.size()));
    EXPECT_EQ(log.count_message("HttpClient::get_file() Cancel!"), 1);
    EXPECT_EQ(log.count_message("HttpClient::get_file() OK"), 1);
    EXPECT_FALSE(log.contains("LoadSizeTotal"));
}

// A host callback that throws ends the transfer as a failure; the client stays usable.
TEST_F(HttpClientFixture, ThrowingCallbackFailsTheTransferCleanly) {
    const std::string body = test_bytes(1024 * 1024);
    HttpServer server(HttpServer::serving({{"/f.bin", body}}));
    bool thrown = false;
    on_report = [&] {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("host failure");
        }
    };
    HttpClient client(false, false);
    ASSERT_TRUE(client.connect(server.address().c_str()));
    EXPECT_FALSE(client.get_file("/f.bin", local().c_str(), callback, progress, request));
    EXPECT_EQ(log.count_message("httpClient::get_file() the progress callback failed"), 1);
    progress.set_progress_size(0);
    EXPECT_TRUE(client.get_file("/f.bin", local().c_str(), callback, progress, request));
    EXPECT_EQ(read_all(local()), body);
}

TEST_F(HttpClientFixture, NotFoundFailsAndCreatesNoFile) {
    for (bool with_body : {true, false}) {
        HttpServer::Options o;
        o.files["/here.bin"] = "x";
        o.error_body = with_body;
        HttpServer server(o);
        log.clear();
        HttpClient client(false, false);
        ASSERT_TRUE(client.connect(server.address().c_str()));
        EXPECT_FALSE(client.get_file("/missing.bin", local().c_str(), callback, progress, request));
        EXPECT_FALSE(exists(local())) << "body " << with_body;
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(log.count_message("httpClient::get_file() HTTP-ERROR: 404"), 1) << log.text();
        EXPECT_EQ(log.count_message("HttpClient::get_file() NG"), 1);
    }
}

TEST_F(HttpClientFixture, ErrorStatusLeavesAnExistingFileUntouched) {
    { std::ofstream(local()) << "keep me"; }
    HttpServer server(HttpServer::serving({}));
    HttpClient client(false, false);
    ASSERT_TRUE(client.connect(server.address().c_str()));
    EXPECT_FALSE(client.get_file("/missing.bin", local().c_str(), callback, progress, request));
    EXPECT_EQ(read_all(local()), "keep me");
}

TEST_F(HttpClientFixture, EmptyBodyMakesAnEmptyFileWithoutReports) {
    HttpServer server(HttpServer::serving({{"/empty", ""}}));
    HttpClient client(false, false);
    ASSERT_TRUE(client.connect(server.address().c_str()));
    EXPECT_TRUE(client.get_file("/empty", local().c_str(), callback, progress, request));
    EXPECT_TRUE(exists(local()));
    EXPECT_EQ(read_all(local()), "");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(progress.get_download_status(), DOWNLOAD_STATUS_DOWNLOADING);
    EXPECT_EQ(log.count_message("HttpClient::get_file() Content-Length=0"), 1);
}

TEST_F(HttpClientFixture, RefusedConnectionFailsCleanly) {
    corvane_test::RefusingPort refusing;
    HttpClient client(false, false);
    ASSERT_TRUE(client.connect(("127.0.0.1:" + std::to_string(refusing.port())).c_str()));
    EXPECT_FALSE(client.get_file("/a.bin", local().c_str(), callback, progress, request));
    EXPECT_FALSE(exists(local()));
    EXPECT_TRUE(reports.empty());
    bool network_error = false;
    for (const std::string& l : log.lines())
        network_error |= corvane_test::message_of(l).rfind("httpClient::get_file() Network-ERROR: ", 0) == 0;
    EXPECT_TRUE(network_error) << log.text();
    EXPECT_EQ(log.count_message("HttpClient::get_file() NG"), 1);
}

TEST_F(HttpClientFixture, UnconnectedAndClosedClientsRefuseToFetch) {
    HttpClient client(false, false);
    EXPECT_FALSE(client.is_connect());
    EXPECT_FALSE(client.get_file("/a", local().c_str(), callback, progress, request));
    EXPECT_EQ(log.count_message("HttpClient::get_file() not connect"), 1);
    EXPECT_FALSE(client.connect(nullptr));
    EXPECT_FALSE(client.is_connect());
    ASSERT_TRUE(client.connect("127.0.0.1:9"));
    client.close();
    EXPECT_EQ(log.count_message("HttpClient::close()"), 1);
    EXPECT_FALSE(client.is_connect());
    EXPECT_FALSE(client.get_file("/a", local().c_str(), callback, progress, request));
    EXPECT_EQ(log.count_message("HttpClient::get_file() not connect"), 2);
}

TEST_F(HttpClientFixture, ProxyUseFollowsTheFlag) {
    const std::string body = test_bytes(70000);
    // As a proxy the server sees the absolute address of the device.
    HttpServer proxy(HttpServer::serving({{"http://device.test/f.bin", body}}));
    env.set("http_proxy", "http://" + proxy.address() + "/");

    HttpClient direct(false, false);
    ASSERT_TRUE(direct.connect(proxy.address().c_str()));
    EXPECT_FALSE(direct.get_file("/f.bin", local().c_str(), callback, progress, request));
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].target, "/f.bin");

    HttpClient via_proxy(true, false);
    ASSERT_TRUE(via_proxy.connect("device.test"));
    EXPECT_TRUE(via_proxy.get_file("/f.bin", local().c_str(), callback, progress, request));
    EXPECT_EQ(read_all(local()), body);
}

TEST_F(HttpClientFixture, TlsVerifiesCertificateAndHostName) {
    const std::string body = test_bytes(200000);
    HttpServer::Options o;
    o.files["/secure.bin"] = body;
    o.tls = corvane_test::make_test_certificate("localhost");
    HttpServer server(o);
    const std::string ca = dir + "/ca.pem";
    { std::ofstream(ca) << o.tls.cert_pem; }
    const std::string by_name = "localhost:" + std::to_string(server.port());

    struct Row {
        const char* name;
        std::string server;
        bool trust;
        bool ok;
    };
    const Row rows[] = {
        {"untrusted_certificate", by_name, false, false},
        {"name_not_in_certificate", server.address(), true, false},
        {"trusted_and_matching", by_name, true, true},
    };
    for (const Row& r : rows) {
        ::unlink(local().c_str());
        log.clear();
        HttpClient client(false, true);
        if (r.trust) client.set_ssl_ca(ca.c_str(), nullptr);
        ASSERT_TRUE(client.connect(r.server.c_str()));
        EXPECT_EQ(client.get_file("/secure.bin", local().c_str(), callback, progress, request), r.ok)
            << r.name << "\n" << log.text();
        EXPECT_EQ(exists(local()), r.ok) << r.name;
        if (r.ok) {
            EXPECT_EQ(read_all(local()), body);
        }
    }
}
