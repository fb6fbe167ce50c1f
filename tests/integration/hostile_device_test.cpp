// Devices that try to make the client wait or hold without end: silence after the request, an
// answer far over the limit, endless white space, a listing whose rows never end. Each request
// still ends in one failed result, promptly, with the rows read so far where there are some.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "stdsoap2.h"
#include "support/log_capture.h"
#include "support/loopback_peer.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;

namespace {

// A peer that reads each request and lets `answer` write to the connection. It
// serves at most `max_connections` and lives at most 60 s; `answer` gets a `send` that fails
// once the client has gone, so that an endless answer ends with it.
class HostilePeer {
public:
    using Send = std::function<bool(const std::string&)>;
    using Answer = std::function<void(const std::string& request, const Send& send)>;

    HostilePeer(Answer answer, int max_connections)
        : answer_(std::move(answer)),
          peer_(max_connections, std::chrono::seconds(60),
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
                send("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                     "Content-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body);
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
            send("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                 "Content-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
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
