// Devices that try to make the client wait or hold without end: silence after the request, an
// answer far over the limit, endless white space, a listing whose rows never end. Each request
// still ends in one failed result, promptly, with the rows read so far where there are some.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "stdsoap2.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/loopback_peer.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

using namespace corvane;
using corvane_test::LogCapture;

namespace {

// A peer that reads each request and lets `answer` write to the connection. It serves at most
// `max_connections` and lives at most `lifetime` (60 s unless told); `answer` gets a `send`
// that fails once the client has gone, so that an endless answer ends with it.
class HostilePeer {
public:
    using Send = std::function<bool(const std::string&)>;
    using Answer = std::function<void(const std::string& request, const Send& send)>;

    HostilePeer(Answer answer, int max_connections,
                std::chrono::seconds lifetime = std::chrono::seconds(60))
        : answer_(std::move(answer)),
          peer_(max_connections, lifetime,
                [this](int c, corvane_test::LoopbackPeer::Clock::time_point deadline) {
                    serve(c, deadline);
                }) {}
    ~HostilePeer() { stop_ = true; }
    std::string endpoint() const { return peer_.endpoint(); }
    unsigned long long bytes_sent() const { return sent_; }

private:
    void serve(int c, std::chrono::steady_clock::time_point deadline) {
        std::string request;
        char buf[4096];
        size_t body_at = std::string::npos, length = 0;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
            if (body_at == std::string::npos && (body_at = request.find("\r\n\r\n")) != std::string::npos) {
                body_at += 4;
                const size_t at = request.find("Content-Length: ");
                if (at != std::string::npos) length = std::stoul(request.substr(at + 16));
            }
            if (body_at != std::string::npos && request.size() >= body_at + length) break;
        }
        // An empty `data` only asks whether the client is still there.
        const Send send = [this, c, deadline](const std::string& data) {
            if (stop_ || std::chrono::steady_clock::now() >= deadline) return false;
            if (data.empty()) {
                pollfd p{c, POLLIN, 0};
                char probe;
                return ::poll(&p, 1, 0) <= 0 || ::recv(c, &probe, 1, MSG_PEEK) > 0;
            }
            if (::send(c, data.data(), data.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(data.size()))
                return false;
            sent_ += data.size();
            return true;
        };
        answer_(request, send);
    }

    Answer answer_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long long> sent_{0};
    corvane_test::LoopbackPeer peer_;  // last: its thread ends before the state it serves with
};

const char* const HEAD_CHUNKED =
    "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
const char* const ENVELOPE_START =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:qvboxinfo=\"http://www.corvane.example/ws/qv-wsdl/setting/box_information\">"
    "<SOAP-ENV:Body>";

// A whole answer: `body` with its length, on a connection that closes after it.
std::string closing_answer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// Sends `start`, then `filler` until the client goes or `limit` bytes went out.
void endless(const HostilePeer::Send& send, const std::string& start, const std::string& filler,
             unsigned long long limit) {
    if (!send(HEAD_CHUNKED) || !send(chunk(start))) return;
    const std::string piece = chunk(filler);
    for (unsigned long long n = 0; n < limit && send(piece); n += piece.size()) {
    }
}

struct Client {
    explicit Client(const std::string& endpoint) {
        client.set_server(endpoint.c_str(), false);
        client.set_answer_limit(1 << 20);
        client.set_timeouts(5, 1);
        client.start_service(1);
    }
    MfpSoapClient client;
};

// What the call's request ended with, waited for at most `limit`; a refusal, a wait that ran
// out or a request without a result fails the test.
template <class R>
Outcome<R> ended(Pending<R> call, std::chrono::seconds limit = std::chrono::seconds(30)) {
    Outcome<R> o = call.wait(limit);
    EXPECT_GT(o.request_id, 0) << o.refusal;
    EXPECT_EQ(o.ending, Ending::COMPLETED) << ending_name(o.ending);
    EXPECT_EQ(o.results.size(), 1u);
    return o;
}

}  // namespace

struct HostileCase {
    const char* name;
    HostilePeer::Answer answer;
    const char* log_part;  // what the ERR line of the failure names
};

class HostileDevice : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDevice, EndsTheRequestInOneFailedResult) {
    LogCapture log;
    HostilePeer peer(GetParam().answer, 4);
    Client c(peer.endpoint());
    // Without the bounds the request would still be running when this wait gives up.
    const auto got = ended(
        c.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "1", "")));
    const ResultInfo_BoxInfo* o = got.result();
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(o->get_soap_status(), SOAP_EOF);
    EXPECT_TRUE(log.message_contains(GetParam().log_part)) << log.text();
    // The peer was cut off near the limit, not after all it was willing to send (256 MiB).
    EXPECT_LT(peer.bytes_sent(), 64ull << 20);
    c.client.stop_service();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, HostileDevice,
    ::testing::Values(
        HostileCase{"Silent",
                    [](const std::string&, const HostilePeer::Send& send) {
                        // Reads the request and says nothing for longer than the test waits, or
                        // until the client gives up.
                        for (int i = 0; i < 450 && send(""); ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    },
                    "timed out"},
        HostileCase{"EndlessName",
                    [](const std::string&, const HostilePeer::Send& send) {
                        endless(send,
                                std::string(ENVELOPE_START) +
                                    "<qvboxinfo:get_detail_box_informationResponse><qvboxinfo:"
                                    "result>SUCCESS</qvboxinfo:result><qvboxinfo:detail_"
                                    "information><qvboxinfo:common><qvboxinfo:name>",
                                std::string(65536, 'A'), 256ull << 20);
                    },
                    "max message length exceeded"},
        HostileCase{"EndlessWhiteSpace",
                    [](const std::string&, const HostilePeer::Send& send) {
                        endless(send, ENVELOPE_START, std::string(65536, ' '), 256ull << 20);
                    },
                    "max message length exceeded"}),
    [](const ::testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

// A device that takes no connection (its accept queue is full, so the kernel drops what
// comes): the connect ends at the connect time-out, not at the far longer I/O time-out.
TEST(HostileDevice, AConnectThatHangsEndsAtTheConnectTimeOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // Connections the listener never accepts, until one no longer completes at once.
    std::vector<int> fillers;
    bool full = false;
    for (int i = 0; i < 16 && !full; ++i) {
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(f, 0);
        fillers.push_back(f);
        if (::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
        pollfd p{f, POLLOUT, 0};
        full = ::poll(&p, 1, 200) == 0;
    }
    ASSERT_TRUE(full) << "the kernel took every connection";
    LogCapture log;
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) +
                                 "/ws/qv-wsdl/setting/box_information";
    Client c(endpoint);
    c.client.set_timeouts(1, 60);
    // An I/O time-out in its place would still be running when this wait gives up.
    const auto o = ended(
        c.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "1", "")),
        std::chrono::seconds(20));
    ASSERT_NE(o.result(), nullptr);
    EXPECT_EQ(o.result()->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(o.result()->get_http_status(), 0);
    c.client.stop_service();
    for (int f : fillers) ::close(f);
    ::close(listener);
}

// An answer that nests elements 100,000 deep, or declares entities that would expand to
// gigabytes: read without exhausting the stack or expanding anything, and never a success that
// carries what the entities stand for.
TEST(HostileAnswer, DeepNestingAndEntitiesAreNeitherFollowedNorExpanded) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<qvboxinfo:common>";
    std::string laughs = "<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY a \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"" +
                  std::string(10, '&') + "\">";
    // Each level names the one below it ten times: &j; would stand for 10^9 copies of &a;.
    for (int i = 1; i < 10; ++i) {
        std::string refs;
        for (int k = 0; k < 10; ++k) refs += std::string("&") + static_cast<char>('a' + i - 1) + ";";
        const std::string name = std::string(1, static_cast<char>('a' + i));
        const size_t at = laughs.find("<!ENTITY " + name + " \"");
        laughs.replace(at, ("<!ENTITY " + name + " \"" + std::string(10, '&') + "\">").size(),
                       "<!ENTITY " + name + " \"" + refs + "\">");
    }
    laughs += "]>";
    const std::string detail_start =
        "<qvboxinfo:get_detail_box_informationResponse><qvboxinfo:result>SUCCESS"
        "</qvboxinfo:result><qvboxinfo:detail_information>";
    const std::string answers[] = {
        std::string(ENVELOPE_START) + detail_start + deep,
        "<?xml version=\"1.0\"?>" + laughs +
            std::string(ENVELOPE_START).substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size()) +
            detail_start + "<qvboxinfo:common><qvboxinfo:number>2</qvboxinfo:number>"
            "<qvboxinfo:name>&j;</qvboxinfo:name></qvboxinfo:common>"
            "</qvboxinfo:detail_information></qvboxinfo:get_detail_box_informationResponse>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
    };
    for (const std::string& body : answers) {
        HostilePeer peer(
            [&body](const std::string&, const HostilePeer::Send& send) {
                send(closing_answer(body));
            },
            2);
        Client c(peer.endpoint());
        const auto got = ended(
            c.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "2", "")));
        const ResultInfo_BoxInfo* o = got.result();
        ASSERT_TRUE(o) << "no result";
        const auto& box = static_cast<const BoxInfo&>(o->get_base_box_info());
        // Whatever the outcome, the name holds no expansion of the entities.
        EXPECT_LT(std::string(box.get_name()).size(), 100u) << o->get_result_code();
        c.client.stop_service();
    }
}

// A listing whose device answers "SUCCESS" with a full page for ever ends at the listing's
// bound, with the rows read until then.
TEST(HostileListing, EndlessRowsEndAtTheBoundWithTheRowsRead) {
    LogCapture log;
    std::string page;
    for (int i = 0; i < 500; ++i)
        page += "<qvboxinfo:information><qvboxinfo:common><qvboxinfo:number>" + std::to_string(i + 1) +
                "</qvboxinfo:number><qvboxinfo:name>B</qvboxinfo:name><qvboxinfo:type>USER"
                "</qvboxinfo:type></qvboxinfo:common><qvboxinfo:access_permission>FREE"
                "</qvboxinfo:access_permission></qvboxinfo:information>";
    const std::string body = std::string(ENVELOPE_START) +
                             "<qvboxinfo:get_box_informationResponse><qvboxinfo:result>SUCCESS"
                             "</qvboxinfo:result>" +
                             page + "</qvboxinfo:get_box_informationResponse></SOAP-ENV:Body>"
                                    "</SOAP-ENV:Envelope>";
    HostilePeer peer(
        [&body](const std::string&, const HostilePeer::Send& send) {
            send(closing_answer(body));
        },
        1000);
    Client c(peer.endpoint());
    const auto got = ended(c.client.call<&MfpSoapClient::service_get_box_info_enum>(7u),
                           std::chrono::seconds(60));
    const ResultInfo_BoxList* o = got.result();
    ASSERT_TRUE(o) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_TRUE(log.message_contains("the listing ends here")) << log.text();
    EXPECT_EQ(o->get_list().size(), 100000u);
    c.client.stop_service();
}

namespace {
// A box listing's page of one row, "SUCCESS".
std::string one_row_page() {
    return std::string(ENVELOPE_START) +
           "<qvboxinfo:get_box_informationResponse><qvboxinfo:result>SUCCESS</qvboxinfo:result>"
           "<qvboxinfo:information><qvboxinfo:common><qvboxinfo:number>1</qvboxinfo:number>"
           "<qvboxinfo:name>B</qvboxinfo:name><qvboxinfo:type>USER</qvboxinfo:type>"
           "</qvboxinfo:common><qvboxinfo:access_permission>FREE</qvboxinfo:access_permission>"
           "</qvboxinfo:information></qvboxinfo:get_box_informationResponse></SOAP-ENV:Body>"
           "</SOAP-ENV:Envelope>";
}
}  // namespace

// A listing of one row per page for ever ends at the page bound (10,000 pages), long before
// the row bound, with the rows of those pages.
TEST(HostileListing, EndlessOneRowPagesEndAtThePageBound) {
    LogCapture log;
    const std::string body = one_row_page();
    HostilePeer peer(
        [&body](const std::string&, const HostilePeer::Send& send) {
            send(closing_answer(body));
        },
        20000);
    Client c(peer.endpoint());
    const auto o = ended(c.client.call<&MfpSoapClient::service_get_box_info_enum>(7u),
                         std::chrono::seconds(60));
    ASSERT_NE(o.result(), nullptr);
    EXPECT_EQ(o.result()->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_TRUE(log.message_contains("the listing ends here"));
    EXPECT_EQ(o.result()->get_list().size(), 10000u);
    c.client.stop_service();
}

// A device that answers "PREPARING_NOW" before every page of one row holds the listing for at
// most 200 such answers in all (about a minute of pauses), not 200 between every two pages.
TEST(HostileListing, PreparingBeforeEveryPageEndsWithinItsBound) {
    const std::string rows = one_row_page();
    const std::string preparing =
        std::string(ENVELOPE_START) +
        "<qvboxinfo:get_box_informationResponse><qvboxinfo:result>PREPARING_NOW"
        "</qvboxinfo:result></qvboxinfo:get_box_informationResponse></SOAP-ENV:Body>"
        "</SOAP-ENV:Envelope>";
    std::atomic<int> answers{0};
    HostilePeer peer(
        [&](const std::string&, const HostilePeer::Send& send) {
            send(closing_answer(answers++ % 2 == 0 ? preparing : rows));
        },
        1000, std::chrono::seconds(120));
    Client c(peer.endpoint());
    const auto o = ended(c.client.call<&MfpSoapClient::service_get_box_info_enum>(7u),
                         std::chrono::seconds(120));
    ASSERT_NE(o.result(), nullptr);
    EXPECT_EQ(o.result()->get_result_code(), RESULT_SOAP_ERROR);
    // The 201st "PREPARING_NOW" ends it, the rows of the 200 pages between kept.
    EXPECT_EQ(answers.load(), 401);
    EXPECT_EQ(o.result()->get_list().size(), 200u);
    c.client.stop_service();
}

// The document and the user listings against a device that answers "SUCCESS" with a full page
// for ever: each ends at the listing bounds with the rows read until then, as the box listing
// does.
struct EndlessListing {
    const char* name;
    const char* ns;        // the service's prefix and namespace
    const char* response;  // the response element
    std::string row;       // one row of a page
    // Asks for a page and gives the listing's result code and rows.
    std::function<std::pair<int, size_t>(MfpSoapClient&)> ask;
};
void PrintTo(const EndlessListing& l, std::ostream* os) {
    *os << l.name;
}

class HostileListings : public ::testing::TestWithParam<EndlessListing> {};

TEST_P(HostileListings, EndAtTheBoundWithTheRowsRead) {
    const EndlessListing& l = GetParam();
    LogCapture log;
    std::string page;
    for (int i = 0; i < 500; ++i) page += l.row;
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" " +
        std::string(l.ns) + "><SOAP-ENV:Body><" + l.response + "><q:result>SUCCESS</q:result>" +
        page + "</" + l.response + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    HostilePeer peer(
        [&body](const std::string&, const HostilePeer::Send& send) {
            send(closing_answer(body));
        },
        1000);
    Client c(peer.endpoint());
    const std::pair<int, size_t> got = l.ask(c.client);
    EXPECT_EQ(got.first, RESULT_SOAP_ERROR);
    EXPECT_TRUE(log.message_contains("the listing ends here")) << log.text();
    EXPECT_EQ(got.second, 100000u);
    c.client.stop_service();
}

INSTANTIATE_TEST_SUITE_P(
    Listings, HostileListings,
    ::testing::Values(
        EndlessListing{
            "Documents",
            "xmlns:q=\"http://www.corvane.example/ws/qv-wsdl/setting/box_information\"",
            "q:get_document_informationResponse",
            "<q:document_information><q:common><q:name>D</q:name><q:page_count>1</q:page_count>"
            "<q:paper_size>A4</q:paper_size></q:common><q:data_size>1</q:data_size>"
            "</q:document_information>",
            [](MfpSoapClient& m) {
                const auto o = ended(m.call<&MfpSoapClient::service_get_doc_info_enum>(7u),
                                     std::chrono::seconds(60));
                const ResultInfo_DocList* r = o.result();
                return r ? std::make_pair(static_cast<int>(r->get_result_code()), r->get_list().size())
                         : std::make_pair(-1, size_t{0});
            }},
        EndlessListing{"Users",
                       "xmlns:q=\"http://www.corvane.example/ws/qv-wsdl/setting/user_list\"",
                       "q:get_user_information_listResponse",
                       "<q:information><q:id>1</q:id><q:login_user_name>u</q:login_user_name>"
                       "<q:user_name>U</q:user_name></q:information>",
                       [](MfpSoapClient& m) {
                           const auto o =
                               ended(m.call<&MfpSoapClient::service_get_user_info_list>(7u),
                                     std::chrono::seconds(60));
                           const ResultInfo_UserList* r = o.result();
                           return r ? std::make_pair(static_cast<int>(r->get_result_code()),
                                                     r->get_list().size())
                                    : std::make_pair(-1, size_t{0});
                       }}),
    [](const ::testing::TestParamInfo<EndlessListing>& p) { return std::string(p.param.name); });

// A thumbnail answer in MTOM whose elements refer to `hrefs` (one document each) and whose
// parts follow in the order given, each with its Content-ID and bytes.
std::string mtom_answer(const std::vector<std::string>& hrefs,
                        const std::vector<std::pair<std::string, std::string>>& parts) {
    const std::string boundary = "==hostile-boundary==";
    std::string xml = std::string(ENVELOPE_START) +
                      "<qvboxinfo:get_document_thumbnailResponse><qvboxinfo:result>SUCCESS"
                      "</qvboxinfo:result>";
    for (size_t i = 0; i < hrefs.size(); ++i)
        xml += "<qvboxinfo:thumbnail_data><qvboxinfo:data_size>8</qvboxinfo:data_size>"
               "<qvboxinfo:document_name>D" +
               std::to_string(i) +
               "</qvboxinfo:document_name><qvboxinfo:file_type>JPEG</qvboxinfo:file_type>"
               "<qvboxinfo:binary_data><xop:Include "
               "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"" +
               hrefs[i] + "\"/></qvboxinfo:binary_data></qvboxinfo:thumbnail_data>";
    xml += "</qvboxinfo:get_document_thumbnailResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    std::string body = "--" + boundary +
                       "\r\nContent-Type: application/xop+xml; charset=utf-8; "
                       "type=\"application/soap+xml\"\r\nContent-Transfer-Encoding: binary\r\n"
                       "Content-ID: <SOAP-ENV:Envelope>\r\n\r\n" +
                       xml + "\r\n";
    for (const auto& part : parts)
        body += "--" + boundary +
                "\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n"
                "Content-ID: " +
                part.first + "\r\n\r\n" + part.second + "\r\n";
    body += "--" + boundary + "--\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; charset=utf-8; boundary=\"" +
           boundary +
           "\"; type=\"application/xop+xml\"; start=\"<SOAP-ENV:Envelope>\"; "
           "start-info=\"application/soap+xml\"\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A thumbnail answer in MTOM whose first `referred` parts are the pictures its elements refer
// to (8 bytes each) and whose `extra` further parts nothing refers to.
std::string mtom_thumbnails(int referred, int extra) {
    std::vector<std::string> hrefs;
    std::vector<std::pair<std::string, std::string>> parts;
    for (int i = 0; i < referred + extra; ++i) {
        const std::string id = (i < referred ? "p" : "x") + std::to_string(i) + "@h";
        if (i < referred) hrefs.push_back("cid:" + id);
        parts.emplace_back("<" + id + ">", "PICTURE" + std::to_string(i % 10));
    }
    return mtom_answer(hrefs, parts);
}

// Attachments cost what their buffers hold, whether an element refers to them or not: only
// the parts the answer refers to are kept, the number of parts is bounded, and what the kept
// ones hold counts against the transfer limit.
TEST(HostileAttachments, OnlyReferredPartsAreKeptWithinTheirBounds) {
    const struct {
        const char* name;
        int referred, extra;
        unsigned long long transfer_limit;
        bool succeeds;
        const char* log_part;  // what the failure's ERR line names
    } cases[] = {
        // 2,000 stray parts would hold 8 MiB at 4 KiB each, past the limit: they are not kept.
        {"StrayPartsAreDropped", 1, 2000, 1ull << 20, true, nullptr},
        // 20,000 parts are no device's answer, whether or not they are referred to.
        {"TooManyParts", 1, 20000, 1ull << 30, false, "more than 10000 attachments"},
        // 400 pictures of 8 bytes hold 1.6 MiB in their buffers: past a limit of 1 MiB, though
        // the answer itself is a tenth of that.
        {"HeldPastTheLimit", 400, 0, 1ull << 20, false, "would hold more than the limit"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LogCapture log;
        corvane_test::TempDir dir;
        const std::string answer = mtom_thumbnails(k.referred, k.extra);
        HostilePeer peer(
            [&answer](const std::string&, const HostilePeer::Send& send) { send(answer); }, 2);
        Client c(peer.endpoint());
        c.client.set_transfer_limit(k.transfer_limit);
        c.client.set_download_dir(dir.path().c_str());
        const auto o = c.client
                           .call<&MfpSoapClient::service_doc_get_thumbnail>(
                               BoxHandle(BOX_TYPE_USER, "1", ""))
                           .wait(std::chrono::seconds(30));
        EXPECT_EQ(o.ending, Ending::COMPLETED) << ending_name(o.ending);
        c.client.stop_service();
        const auto& outcomes = o.results;
        if (k.succeeds) {
            ASSERT_EQ(outcomes.size(), static_cast<size_t>(k.referred));
            for (const auto& r : outcomes)
                EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS) << r->get_error_msg();
            const auto files = dir.entries();
            ASSERT_EQ(files.size(), static_cast<size_t>(k.referred));
            EXPECT_EQ(corvane_test::read_file(dir.file(*files.begin())), "PICTURE0");
        } else {
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_NE(outcomes[0]->get_result_code(), RESULT_SUCCESS);
            EXPECT_TRUE(log.message_contains(k.log_part)) << log.text();
            EXPECT_TRUE(dir.entries().empty());
        }
    }
}

// Each reference gets the part its id names, as the stack matches them: exactly, with or
// without "cid:", escapes decoded, case kept; the first of two parts with one id, whatever the
// parts' order. A reference no part answers fails the whole answer with the stack's error for
// it, and a part nothing refers to is dropped.
TEST(HostileAttachments, EachReferenceGetsThePartItsIdNames) {
    using Parts = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        std::vector<std::string> hrefs;
        Parts parts;
        std::vector<std::string> pictures;  // in the results' order ("?": not looked at);
                                            // none: the answer fails
    } cases[] = {
        {"InTheirOrder", {"cid:a@h", "cid:b@h", "cid:c@h"},
         {{"<a@h>", "PIC-A"}, {"<b@h>", "PIC-B"}, {"<c@h>", "PIC-C"}},
         {"PIC-A", "PIC-B", "PIC-C"}},
        {"InTheOtherOrder", {"cid:a@h", "cid:b@h", "cid:c@h"},
         {{"<c@h>", "PIC-C"}, {"<b@h>", "PIC-B"}, {"<a@h>", "PIC-A"}},
         {"PIC-A", "PIC-B", "PIC-C"}},
        {"TwoPartsWithOneIdTheFirstCounts", {"cid:a@h", "cid:b@h"},
         {{"<a@h>", "PIC-A1"}, {"<b@h>", "PIC-B"}, {"<a@h>", "PIC-A2"}},
         {"PIC-A1", "PIC-B"}},
        // The part's bytes go to the first of its references; the later one's result is not
        // looked at here.
        {"TwoReferencesToOnePart", {"cid:a@h", "cid:b@h", "cid:a@h"},
         {{"<b@h>", "PIC-B"}, {"<a@h>", "PIC-A"}},
         {"PIC-A", "PIC-B", "?"}},
        {"IdsDifferingInCaseAreTwo", {"cid:A@h", "cid:a@h"},
         {{"<a@h>", "PIC-LOWER"}, {"<A@h>", "PIC-UPPER"}},
         {"PIC-UPPER", "PIC-LOWER"}},
        {"WithoutCid", {"a@h", "cid:b@h"}, {{"<a@h>", "PIC-A"}, {"<b@h>", "PIC-B"}},
         {"PIC-A", "PIC-B"}},
        {"AnIdWithoutBrackets", {"cid:a@h", "cid:b@h"},
         {{"a@h", "PIC-A"}, {"<b@h>", "PIC-B"}},
         {"PIC-A", "PIC-B"}},
        {"AnEscapedReference", {"cid:%61@h", "cid:b@h"},
         {{"<b@h>", "PIC-B"}, {"<a@h>", "PIC-A"}},
         {"PIC-A", "PIC-B"}},
        {"AReferenceInBrackets", {"<a@h>", "cid:b@h"},
         {{"<a@h>", "PIC-A"}, {"<b@h>", "PIC-B"}},
         {"PIC-A", "PIC-B"}},
        {"AStrayPartAmongThem", {"cid:a@h", "cid:b@h"},
         {{"<a@h>", "PIC-A"}, {"<x@h>", "STRAY"}, {"<b@h>", "PIC-B"}},
         {"PIC-A", "PIC-B"}},
        {"AReferenceToNoPart", {"cid:a@h", "cid:missing@h", "cid:b@h"},
         {{"<a@h>", "PIC-A"}, {"<b@h>", "PIC-B"}},
         {}},
        {"AReferenceOnlyACaseApart", {"cid:a@h", "cid:B@h"},
         {{"<a@h>", "PIC-A"}, {"<b@h>", "PIC-B"}},
         {}},
        {"APrefixInCapitals", {"CID:a@h"}, {{"<a@h>", "PIC-A"}}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LogCapture log;
        corvane_test::TempDir dir;
        const std::string answer = mtom_answer(k.hrefs, k.parts);
        HostilePeer peer(
            [&answer](const std::string&, const HostilePeer::Send& send) { send(answer); }, 2);
        Client c(peer.endpoint());
        c.client.set_download_dir(dir.path().c_str());
        const auto o = c.client
                           .call<&MfpSoapClient::service_doc_get_thumbnail>(
                               BoxHandle(BOX_TYPE_USER, "1", ""))
                           .wait(std::chrono::seconds(30));
        EXPECT_EQ(o.ending, Ending::COMPLETED) << ending_name(o.ending);
        c.client.stop_service();
        if (k.pictures.empty()) {
            ASSERT_EQ(o.results.size(), 1u);
            EXPECT_NE(o.results[0]->get_result_code(), RESULT_SUCCESS);
            EXPECT_TRUE(log.message_contains("SOAP_MIME_HREF")) << log.text();
            EXPECT_TRUE(dir.entries().empty());
            continue;
        }
        ASSERT_EQ(o.results.size(), k.pictures.size());
        size_t files = 0;
        for (size_t i = 0; i < k.pictures.size(); ++i) {
            if (k.pictures[i] == "?") continue;
            ++files;
            const auto* r = dynamic_cast<const ImageResult*>(o.results[i].get());
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS) << r->get_error_msg();
            EXPECT_EQ(corvane_test::read_file(r->get_local_file_path()), k.pictures[i]) << i;
        }
        EXPECT_EQ(dir.entries().size(), files);
    }
}

// An answer whose message and announced length disagree, on a connection the device leaves
// open and silent afterwards. A message cut short at its announced length fails at once instead
// of waiting out the I/O time-out for bytes that never come; a whole message before it, or
// bytes after it, are read as the message, and the connection goes with its answer, so that
// the next request opens a new one rather than waiting on it or reading what was left there.
TEST(HostileAnswer, AMessageAndItsAnnouncedLengthThatDisagreeNeverWaitOnTheConnection) {
    const std::string body = std::string(ENVELOPE_START) +
                             "<qvboxinfo:get_detail_box_informationResponse><qvboxinfo:result>"
                             "SUCCESS</qvboxinfo:result><qvboxinfo:detail_information>"
                             "<qvboxinfo:common><qvboxinfo:number>2</qvboxinfo:number>"
                             "<qvboxinfo:name>B</qvboxinfo:name></qvboxinfo:common>"
                             "</qvboxinfo:detail_information>"
                             "</qvboxinfo:get_detail_box_informationResponse></SOAP-ENV:Body>"
                             "</SOAP-ENV:Envelope>";
    const struct {
        const char* name;
        size_t announced;  // the Content-Length
        std::string sent;  // the bytes after the head
        size_t requests;   // each one after the other
        bool succeeds;
    } cases[] = {
        // The message ends inside its envelope at the announced length.
        {"CutAtTheAnnouncedLength", body.size() - 40, body.substr(0, body.size() - 40), 2, false},
        // The whole message, and 100 announced bytes that never come.
        {"WholeBeforeTheAnnouncedLength", body.size() + 100, body, 2, true},
        // The whole message, then bytes it did not announce.
        {"BytesPastTheAnnouncedLength", body.size(), body + "<junk/>JUNK", 2, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LogCapture log;
        HostilePeer peer(
            [&k](const std::string&, const HostilePeer::Send& send) {
                send(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                    "Content-Length: " +
                    std::to_string(k.announced) + "\r\n\r\n" + k.sent);
                // The connection stays open and silent, longer than the test waits.
                for (int i = 0; i < 450 && send(""); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            },
            static_cast<int>(k.requests));
        Client c(peer.endpoint());
        c.client.set_timeouts(5, 60);
        c.client.set_keep_alive(true);
        for (size_t i = 0; i < k.requests; ++i) {
            // Waiting out the I/O time-out would take longer than this wait.
            const auto o = ended(c.client.call<&MfpSoapClient::service_box_get_info>(
                                     BoxHandle(BOX_TYPE_USER, "2", "")),
                                 std::chrono::seconds(20));
            ASSERT_NE(o.result(), nullptr);
            if (k.succeeds) {
                EXPECT_EQ(o.result()->get_result_code(), RESULT_SUCCESS)
                    << o.result()->get_error_msg();
            } else {
                EXPECT_EQ(o.result()->get_result_code(), RESULT_SOAP_ERROR);
                EXPECT_NE(o.result()->get_soap_status(), SOAP_OK);
            }
        }
        if (!k.succeeds) {
            EXPECT_TRUE(log.message_contains("at the length its head announced")) << log.text();
        }
        c.client.stop_service();
    }
}

// A device that echoes a box password the request sent in an attribute and in a fault's text:
// the receive dump masks it wherever it stands.
TEST(HostileAnswer, AnEchoedSecretIsMaskedWhereverItStandsInTheDump) {
    const std::string secret = "Pw-echo-4821";
    const std::string body =
        std::string(ENVELOPE_START) +
        "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>"
        "SOAP-ENV:Sender</SOAP-ENV:Value></SOAP-ENV:Code><SOAP-ENV:Reason><SOAP-ENV:Text "
        "xml:lang=\"en\" hint=\"" +
        secret + "\">box 1 refuses " + secret +
        "</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    HostilePeer peer(
        [&body](const std::string&, const HostilePeer::Send& send) {
            send(
                "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/soap+xml; "
                "charset=utf-8\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        },
        2);
    LogCapture log;
    Client c(peer.endpoint());
    ended(c.client.call<&MfpSoapClient::service_box_get_info>(
        BoxHandle(BOX_TYPE_USER, "1", secret.c_str())));
    c.client.stop_service();
    // The dump's pieces, joined again.
    std::string dump;
    for (const std::string& line : log.lines()) {
        const std::string m = corvane_test::message_of(line);
        if (m.compare(0, 10, ">>> RECV <") == 0) dump += m.substr(10, m.size() - 11);
    }
    EXPECT_NE(dump.find("hint=\"****\">box 1 refuses ****</SOAP-ENV:Text>"), std::string::npos)
        << dump;
    EXPECT_FALSE(log.contains(secret)) << log.text();
}

// Thumbnails whose names are equal up to an embedded NUL (a character reference the stack
// ends the name at) keep a file each.
TEST(HostileAttachments, NamesEqualUpToANulKeepAFileEach) {
    std::string xml = std::string(ENVELOPE_START) +
                      "<qvboxinfo:get_document_thumbnailResponse><qvboxinfo:result>SUCCESS"
                      "</qvboxinfo:result>";
    // "UElDVFVSRTA=" and "UElDVFVSRTE=" are "PICTURE0" and "PICTURE1".
    for (const char* k : {"a\">UElDVFVSRTA=", "b\">UElDVFVSRTE="}) {
        const std::string entry = k;
        xml += "<qvboxinfo:thumbnail_data><qvboxinfo:data_size>8</qvboxinfo:data_size>"
               "<qvboxinfo:document_name>Twin&#0;" + entry.substr(0, 1) +
               "</qvboxinfo:document_name><qvboxinfo:file_type>JPEG</qvboxinfo:file_type>"
               "<qvboxinfo:binary_data>" + entry.substr(3) +
               "</qvboxinfo:binary_data></qvboxinfo:thumbnail_data>";
    }
    xml += "</qvboxinfo:get_document_thumbnailResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    HostilePeer peer(
        [&xml](const std::string&, const HostilePeer::Send& send) {
            send(closing_answer(xml));
        },
        2);
    corvane_test::TempDir dir;
    Client c(peer.endpoint());
    c.client.set_download_dir(dir.path().c_str());
    const auto o = c.client
                       .call<&MfpSoapClient::service_doc_get_thumbnail>(
                           BoxHandle(BOX_TYPE_USER, "1", ""))
                       .wait(std::chrono::seconds(30));
    c.client.stop_service();
    EXPECT_EQ(o.ending, Ending::COMPLETED) << ending_name(o.ending);
    ASSERT_EQ(o.results.size(), 2u);
    for (const auto& r : o.results)
        EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS) << r->get_error_msg();
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"USER_1_Twin.JPEG", "USER_1_Twin%~2.JPEG"}));
    EXPECT_EQ(corvane_test::read_file(dir.file("USER_1_Twin.JPEG")), "PICTURE0");
    EXPECT_EQ(corvane_test::read_file(dir.file("USER_1_Twin%~2.JPEG")), "PICTURE1");
}

namespace {
// Reads one request whole from `c` (head and the body its Content-Length announces); false
// when the connection ended or the deadline passed first.
bool read_request(int c, std::chrono::steady_clock::time_point deadline, std::string& request) {
    request.clear();
    char buf[4096];
    size_t body_at = std::string::npos, length = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (body_at != std::string::npos && request.size() >= body_at + length) return true;
        pollfd p{c, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) return false;
        request.append(buf, static_cast<size_t>(n));
        if (body_at == std::string::npos &&
            (body_at = request.find("\r\n\r\n")) != std::string::npos) {
            body_at += 4;
            const size_t at = request.find("Content-Length: ");
            if (at != std::string::npos) length = std::stoul(request.substr(at + 16));
        }
    }
    return false;
}
}  // namespace

// A raw device that answers the first request on a kept connection, then reads the second one
// whole and closes without a word; later connections answer each request and close. A reading
// request goes out once more on a new connection; a change is never sent twice.
TEST(HostileDevice, ReadsAndClosesAKeptConnection) {
    const struct {
        const char* name;
        const char* response;  // the operation's response element, without prefix
        // Asks once and gives the result's code and message.
        std::function<std::pair<int, std::string>(MfpSoapClient&)> ask;
        bool reads;
    } kinds[] = {
        {"Details", "get_detail_box_informationResponse",
         [](MfpSoapClient& m) {
             const auto o = ended(m.call<&MfpSoapClient::service_box_get_info>(
                                      BoxHandle(BOX_TYPE_USER, "1", "")),
                                  std::chrono::seconds(20));
             return o.result() ? std::make_pair(static_cast<int>(o.result()->get_result_code()),
                                                std::string(o.result()->get_error_msg()))
                               : std::make_pair(-1, std::string("no result"));
         },
         true},
        {"Remove", "delete_boxResponse",
         [](MfpSoapClient& m) {
             const auto o = ended(m.call<&MfpSoapClient::service_box_remove>(
                                      std::vector<BoxHandle>{BoxHandle(BOX_TYPE_USER, "1", "")}),
                                  std::chrono::seconds(20));
             return o.result() ? std::make_pair(static_cast<int>(o.result()->get_result_code()),
                                                std::string(o.result()->get_error_msg()))
                               : std::make_pair(-1, std::string("no result"));
         },
         false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string body =
            std::string(ENVELOPE_START) + "<qvboxinfo:" + k.response +
            "><qvboxinfo:result>SUCCESS</qvboxinfo:result></qvboxinfo:" + k.response +
            "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        std::atomic<int> requests{0};
        std::atomic<int> connections{0};
        corvane_test::LoopbackPeer peer(
            4, std::chrono::seconds(30),
            [&](int c, corvane_test::LoopbackPeer::Clock::time_point deadline) {
                const bool first = connections++ == 0;
                std::string request;
                while (read_request(c, deadline, request)) {
                    ++requests;
                    if (first && requests == 2) return;  // read whole, closed unanswered
                    if (::send(c, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return;
                    if (!first) return;
                }
            });
        ASSERT_TRUE(peer.listening());
        Client c(peer.endpoint());
        c.client.set_keep_alive(true);
        const std::pair<int, std::string> outcomes[] = {k.ask(c.client), k.ask(c.client)};
        c.client.stop_service();
        EXPECT_EQ(outcomes[0].first, RESULT_SUCCESS) << outcomes[0].second;
        if (k.reads) {
            EXPECT_EQ(outcomes[1].first, RESULT_SUCCESS) << outcomes[1].second;
            EXPECT_EQ(requests.load(), 3);
            EXPECT_EQ(connections.load(), 2);
        } else {
            EXPECT_EQ(outcomes[1].first, RESULT_SOAP_ERROR);
            EXPECT_EQ(outcomes[1].second, "the connection closed without an answer");
            EXPECT_EQ(requests.load(), 2);
            EXPECT_EQ(connections.load(), 1);
        }
    }
}

// The announced length is refused from the first byte past the answer limit, and not before.
TEST(HostileAnswer, AnAnnouncedLengthIsRefusedFromTheFirstBytePastTheLimit) {
    const unsigned long long limit = 1 << 20;  // the Client's answer limit
    for (const unsigned long long announced : {limit + 1, limit}) {
        SCOPED_TRACE(announced);
        LogCapture log;
        HostilePeer peer(
            [announced](const std::string&, const HostilePeer::Send& send) {
                send("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
                     std::to_string(announced) + "\r\nConnection: close\r\n\r\n<?xml version=\"1.0\"?>");
            },
            2);
        Client c(peer.endpoint());
        const auto o = ended(
            c.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "1", "")));
        c.client.stop_service();
        ASSERT_NE(o.result(), nullptr);
        EXPECT_NE(o.result()->get_result_code(), RESULT_SUCCESS);
        EXPECT_EQ(log.message_contains("the answer announces " + std::to_string(announced)),
                  announced > limit)
            << log.text();
    }
}

// For some statuses the SOAP stack reads the answer as a plain body and allocates the length it
// announces before the answer limit has a say: such a length is refused as it is read, for any
// status, and the request ends in one failed result.
TEST(HostileAnswer, AnAnnouncedLengthPastTheLimitIsRefusedAsItIsRead) {
    // The stack takes any character in place of the name's "-", and reads the digits of a
    // value that goes on with other characters.
    const struct {
        const char* status;
        const char* header;
    } cases[] = {{"300 Multiple Choices", "Content-Length: 3000000000"},
                 {"401 Unauthorized", "content-length: 3000000000"},
                 {"503 Service Unavailable", "Content\xadLength: 3000000000Ii"},
                 {"200 OK", "Content-Length: 3000000000"}};
    for (const auto& announced : cases) {
        const char* status = announced.status;
        const std::string header = announced.header;
        SCOPED_TRACE(status);
        LogCapture log;
        HostilePeer peer(
            [status, header](const std::string&, const HostilePeer::Send& send) {
                send(std::string("HTTP/1.1 ") + status +
                     "\r\nContent-Type: application/soap+xml\r\n" + header + "\r\n\r\n"
                     "<?xml version=\"1.0\"?>");
            },
            2);
        Client c(peer.endpoint());
        const auto got = ended(
            c.client.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "1", "")));
        ASSERT_NE(got.result(), nullptr) << "no result";
        EXPECT_NE(got.result()->get_result_code(), RESULT_SUCCESS);
        EXPECT_TRUE(log.message_contains("the answer announces 3000000000")) << log.text();
        c.client.stop_service();
    }
}

namespace {

const char* const STORED_NS =
    "xmlns:qvsavedata=\"http://www.corvane.example/ws/qv-wsdl/job/stored_data_operation\"";

// Bytes of every value, with a few that begin the boundary without being it.
std::string stored_file(size_t size) {
    std::string s(size, '\0');
    unsigned v = 12345;
    for (char& c : s) c = static_cast<char>((v = v * 1103515245u + 12345u) >> 23);
    s.replace(size / 3, 16, "\r\n--==stored=X\r\n");
    return s;
}

// Base64 in lines of 76 characters, as devices send it.
std::string base64_lines(const std::string& bytes) {
    const std::string text = corvane_test::HttpServer::base64(bytes);
    std::string out;
    for (size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\r\n";
    return out;
}

// The stored-data answer that brings `file` as the job's one file, in `form`.
std::string stored_answer(const std::string& form, const std::string& file) {
    const std::string start =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
                    "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" ") +
        STORED_NS +
        "><SOAP-ENV:Body><qvsavedata:start_downloading_dataResponse><qvsavedata:result>"
        "ALL_GET_COMPLETE</qvsavedata:result><qvsavedata:data><qvsavedata:data_size>" +
        std::to_string(file.size()) +
        "</qvsavedata:data_size><qvsavedata:file_name>plan</qvsavedata:file_name>";
    const std::string end =
        "<qvsavedata:file_type>JPEG</qvsavedata:file_type></qvsavedata:data>"
        "</qvsavedata:start_downloading_dataResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    if (form == "inline")
        return closing_answer(start + "<qvsavedata:binary_data>" + base64_lines(file) +
                              "</qvsavedata:binary_data>" + end);
    const bool mtom = form == "mtom";
    const std::string element =
        mtom ? "<qvsavedata:binary_data><xop:Include "
               "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:file-1@h\"/>"
               "</qvsavedata:binary_data>"
             : "<qvsavedata:binary_data href=\"cid:file-1@h\"/>";
    const std::string body =
        "--==stored==\r\nContent-Type: " +
        std::string(mtom ? "application/xop+xml; charset=utf-8; type=\"application/soap+xml\""
                         : "application/soap+xml; charset=utf-8") +
        "\r\nContent-Transfer-Encoding: binary\r\nContent-ID: <SOAP-ENV:Envelope>\r\n\r\n" +
        start + element + end +
        "\r\n--==stored==\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n"
        "Content-ID: <file-1@h>\r\n\r\n" +
        file + "\r\n--==stored==--\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; charset=utf-8; "
           "boundary=\"==stored==\"; type=\"" +
           std::string(mtom ? "application/xop+xml" : "application/soap+xml") +
           "\"; start=\"<SOAP-ENV:Envelope>\"\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Sends `answer` in pieces of 1 to 13 bytes at first, then larger ones, each a write of its
// own, so that the client reads it in many small pieces: boundaries, base64 groups and the
// heads split across reads.
void send_in_pieces(const HostilePeer::Send& send, const std::string& answer, size_t upto) {
    size_t at = 0, k = 0;
    while (at < answer.size()) {
        const size_t piece = at < 20000 ? 1 + (k++ % 13) : 1 + (k++ * 7919) % 4099;
        const size_t n = std::min(piece, std::min(answer.size(), upto) - at);
        if (n == 0 || !send(answer.substr(at, n))) return;
        at += n;
    }
}

// The job's results from a device that answers its start with `answer` through `send`.
Outcome<ResultInfo_DownloadStatus> download_from(
    const std::function<void(const HostilePeer::Send&)>& answer, const corvane_test::TempDir& dir) {
    HostilePeer peer([&answer](const std::string&, const HostilePeer::Send& send) { answer(send); },
                     2);
    Client c(peer.endpoint());
    c.client.set_download_dir(dir.path().c_str());
    auto o = ended(c.client.call<&MfpSoapClient::service_start_download>(7u));
    c.client.stop_service();
    return o;
}

}  // namespace

// A stored-data file goes from the connection into its file, byte for byte, in every form,
// however the answer is cut into reads; the answer is never held whole.
TEST(StoredDataStream, TheFileIsWrittenAsItArrivesInEveryForm) {
    const std::string file = stored_file(300 * 1024 + 7);
    for (const char* form : {"inline", "mtom", "mime"}) {
        SCOPED_TRACE(form);
        LogCapture log;
        const std::string answer = stored_answer(form, file);
        corvane_test::TempDir dir;
        const auto o = download_from(
            [&answer](const HostilePeer::Send& send) { send_in_pieces(send, answer, answer.size()); },
            dir);
        ASSERT_EQ(o.results.size(), 1u);
        const auto& r = *o.results[0];
        EXPECT_EQ(r.get_result_code(), RESULT_SUCCESS) << r.get_error_msg() << log.text();
        EXPECT_EQ(r.get_image(), nullptr);  // never in memory
        EXPECT_EQ(r.get_image_size(), file.size());
        EXPECT_EQ(r.get_local_file_path(), dir.file("plan_1.JPEG"));
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"plan_1.JPEG"}));
        EXPECT_TRUE(corvane_test::read_file(dir.file("plan_1.JPEG")) == file);
        EXPECT_TRUE(log.message_contains("start_downloading_data: file 1, " +
                                         std::to_string(file.size()) +
                                         " bytes written as they arrived"))
            << log.text();
    }
}

// A file cut mid-way leaves nothing in the download directory: not under its final name, nor
// under its temporary one.
TEST(StoredDataStream, AFileCutMidWayLeavesNothing) {
    const std::string file = stored_file(200 * 1024);
    for (const char* form : {"inline", "mtom", "mime"}) {
        SCOPED_TRACE(form);
        const std::string answer = stored_answer(form, file);
        corvane_test::TempDir dir;
        const auto o = download_from(
            [&answer](const HostilePeer::Send& send) {
                send_in_pieces(send, answer, answer.size() / 2);  // and the connection closes
            },
            dir);
        ASSERT_EQ(o.results.size(), 1u);
        EXPECT_EQ(o.results[0]->get_result_code(), RESULT_SOAP_ERROR);
        EXPECT_TRUE(dir.entries().empty()) << *dir.entries().begin();
    }
}

// An answer brings one file: one with a second file's text fails, and leaves no file.
TEST(StoredDataStream, AnAnswerWithTwoFilesFailsAndLeavesNothing) {
    std::string answer = stored_answer("inline", stored_file(1000));
    const size_t at = answer.find("<qvsavedata:file_type>");
    answer.insert(at, "<qvsavedata:binary_data>QUJD</qvsavedata:binary_data>");
    const size_t length_at = answer.find("Content-Length: ") + 16;
    const size_t body = answer.find("\r\n\r\n") + 4;
    answer.replace(length_at, answer.find("\r\n", length_at) - length_at,
                   std::to_string(answer.size() - body));
    corvane_test::TempDir dir;
    const auto o = download_from([&answer](const HostilePeer::Send& send) { send(answer); }, dir);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0]->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_TRUE(dir.entries().empty());
}
