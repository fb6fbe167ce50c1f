// Bounded reads and writes on a connection: the idle and transfer bounds end a read that waits
// too long, a request's head leaves with its body in one write, a kept connection is checked
// for a peer that closed it, and a write to a reset connection never kills the process.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/socket_io.h"
#include "stdsoap2.h"

using namespace corvane::detail;

namespace {

using Clock = std::chrono::steady_clock;

long msec_since(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A context whose connection is one end of a socket pair; the test holds the other end.
class SocketPair : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        ctx_ = soap_new();
        ASSERT_NE(ctx_, nullptr);
        ctx_->socket = fds_[0];
        ctx_->socket_flags = MSG_NOSIGNAL;
    }
    void TearDown() override {
        ctx_->socket = SOAP_INVALID_SOCKET;
        soap_free(ctx_);
        ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    void close_peer() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }
    std::string peer_read_available() {
        char buf[4096];
        const ssize_t n = ::recv(fds_[1], buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

    int fds_[2] = {-1, -1};
    struct soap* ctx_ = nullptr;
    SocketBounds bounds_;
};

TEST_F(SocketPair, ReadsWhatArrivesAndEndsAtTheStreamsEnd) {
    ASSERT_EQ(::send(fds_[1], "answer", 6, 0), 6);
    char buf[16];
    ASSERT_EQ(bounded_recv(ctx_, bounds_, buf, sizeof buf), 6u);
    EXPECT_EQ(std::string(buf, 6), "answer");
    close_peer();
    EXPECT_EQ(bounded_recv(ctx_, bounds_, buf, sizeof buf), 0u);
    EXPECT_EQ(ctx_->errnum, 0);
}

// Both bounds, as the stack's settings give them (negative: microseconds).
struct BoundCase {
    const char* name;
    int recv_timeout;
    int transfer_timeout;
    int trickle_ms;     // the peer sends a byte this often (0: never)
    long min_ms, max_ms;
};
class ReadBound : public SocketPair, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(ReadBound, EndsTheReadWithoutError) {
    ctx_->recv_timeout = GetParam().recv_timeout;
    ctx_->transfer_timeout = GetParam().transfer_timeout;
    std::thread trickle([this] {
        if (!GetParam().trickle_ms) return;
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().trickle_ms));
            if (::send(fds_[1], "x", 1, MSG_NOSIGNAL) != 1) return;
        }
    });
    const Clock::time_point start = Clock::now();
    char buf[16];
    size_t total = 0;
    size_t n;
    while ((n = bounded_recv(ctx_, bounds_, buf, sizeof buf)) > 0) total += n;
    const long took = msec_since(start);
    EXPECT_EQ(ctx_->errnum, 0);
    EXPECT_GE(took, GetParam().min_ms);
    EXPECT_LE(took, GetParam().max_ms);
    if (GetParam().trickle_ms) {
        EXPECT_GT(total, 0u);
    }
    shutdown(fds_[1], SHUT_RDWR);
    trickle.join();
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ReadBound,
    ::testing::Values(
        // Nothing comes: the idle bound ends the read.
        BoundCase{"IdleSilence", -300000, 0, 0, 250, 1500},
        // A byte every 100 ms never lets the idle bound pass; the transfer bound ends it.
        BoundCase{"TransferTrickle", 2, -600000, 100, 550, 1800},
        // Silence under both: the nearer one counts.
        BoundCase{"TransferNearer", 5, -400000, 0, 350, 1500}),
    [](const ::testing::TestParamInfo<BoundCase>& p) { return p.param.name; });

TEST_F(SocketPair, TheTransferBoundCountsEachMessageFromItsStart) {
    ctx_->recv_timeout = 5;
    ctx_->transfer_timeout = -500000;
    char buf[16];
    // Three exchanges of 300 ms each: 900 ms in all, each message within its own bound.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(bounded_send(ctx_, bounds_, "q", 1), SOAP_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::send(fds_[1], "a", 1, 0), 1);
        ASSERT_EQ(bounded_recv(ctx_, bounds_, buf, sizeof buf), 1u) << "exchange " << i;
        EXPECT_EQ(peer_read_available(), "q");
    }
}

TEST_F(SocketPair, AHeadLeavesWithItsBody) {
    const std::string head = "POST /x HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    ASSERT_EQ(bounded_send(ctx_, bounds_, head.data(), head.size()), SOAP_OK);
    EXPECT_EQ(peer_read_available(), "");  // held back
    ASSERT_EQ(bounded_send(ctx_, bounds_, "body", 4), SOAP_OK);
    // One write: the peer's one read gets both.
    EXPECT_EQ(peer_read_available(), head + "body");
    // A later write of the same message goes out as it comes.
    ASSERT_EQ(bounded_send(ctx_, bounds_, "more\r\n\r\n", 8), SOAP_OK);
    EXPECT_EQ(peer_read_available(), "more\r\n\r\n");
}

TEST_F(SocketPair, AHeadWithoutBodyLeavesBeforeTheRead) {
    // A proxy's CONNECT: a head alone, then its answer is read.
    const std::string head = "CONNECT dev:443 HTTP/1.1\r\nHost: dev:443\r\n\r\n";
    ASSERT_EQ(bounded_send(ctx_, bounds_, head.data(), head.size()), SOAP_OK);
    std::thread proxy([this, &head] {
        char buf[256];
        std::string got;
        while (got.size() < head.size()) {
            const ssize_t n = ::recv(fds_[1], buf, sizeof buf, 0);
            if (n <= 0) return;
            got.append(buf, static_cast<size_t>(n));
        }
        if (got == head) ::send(fds_[1], "HTTP/1.1 200 OK\r\n\r\n", 19, MSG_NOSIGNAL);
    });
    ctx_->recv_timeout = 5;
    char buf[64];
    const size_t n = bounded_recv(ctx_, bounds_, buf, sizeof buf);
    proxy.join();
    EXPECT_EQ(std::string(buf, n), "HTTP/1.1 200 OK\r\n\r\n");
}

TEST_F(SocketPair, AWriteToAClosedPeerFailsWithItsError) {
    close_peer();
    EXPECT_EQ(bounded_send(ctx_, bounds_, "data", 4), SOAP_EOF);
    EXPECT_EQ(ctx_->errnum, EPIPE);
}

TEST_F(SocketPair, AKeptConnectionIsUsableUntilThePeerClosesIt) {
    int stack_checks = 0;
    static int* checks = nullptr;
    checks = &stack_checks;
    auto stack_poll = [](struct soap*) {
        ++*checks;
        return SOAP_OK;
    };
    EXPECT_EQ(poll_kept(ctx_, stack_poll), SOAP_OK);
    EXPECT_EQ(stack_checks, 0);  // idle: decided without the stack
    // Bytes waiting: the stack's own check decides.
    ASSERT_EQ(::send(fds_[1], "z", 1, 0), 1);
    EXPECT_EQ(poll_kept(ctx_, stack_poll), SOAP_OK);
    EXPECT_EQ(stack_checks, 1);
    char byte;
    ASSERT_EQ(::recv(fds_[0], &byte, 1, 0), 1);
    close_peer();
    EXPECT_EQ(poll_kept(ctx_, stack_poll), SOAP_EOF);
    EXPECT_EQ(stack_checks, 1);
}

bool sigpipe_pending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked() {
    sigset_t mask;
    return pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, SIGPIPE) == 1;
}

// Each case runs in a child with SIGPIPE's default action, which ends a process it reaches.
TEST(SigpipeBlock, AWriteToAResetConnectionLeavesTheProcessAlive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            int fds[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::_Exit(2);
            ::close(fds[1]);
            {
                const SigpipeBlock guard;
                // A plain write, as the record layer of TLS makes it: no MSG_NOSIGNAL.
                if (::send(fds[0], "x", 1, 0) >= 0 || errno != EPIPE) std::_Exit(3);
            }
            std::_Exit(sigpipe_pending() || sigpipe_blocked() ? 4 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SigpipeBlock, LeavesAThreadThatBlocksItAndItsWaitingSignalAsTheyWere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            pthread_kill(pthread_self(), SIGPIPE);
            { const SigpipeBlock guard; }
            std::_Exit(sigpipe_pending() && sigpipe_blocked() ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

// How much of each read belongs to an answer, and how much the next read may ask for, for
// answers read in pieces of every size: the body ends at the length the head announces.
TEST(AnswerLength, ReadsStopAtTheAnnouncedBody) {
    // Heads of up to 64 KiB are followed, longer ones are the stack's to refuse.
    const auto head_of = [](size_t size) {
        const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
        return start + std::string(size - start.size() - 4, 'p') + "\r\n\r\n";
    };
    const std::string longest_head = head_of(65536);
    const std::string too_long_head = head_of(65537);
    const struct {
        const char* name;
        std::string stream;   // what the connection carries
        size_t answer_bytes;  // of it, what belongs to the answer
        bool bounded;         // the answer's end is known from its head
    } cases[] = {
        {"Announced", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 43, true},
        {"BytesPastTheBody", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloJUNK", 43, true},
        {"NoBody", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nJUNK", 38, true},
        {"InterimHeadFirst",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\nabcdef", 66,
         true},
        {"LineFeedsOnly", "HTTP/1.1 200 OK\nContent-Length: 2\n\nabcd", 37, true},
        // The stack's own reading of the name, which takes any character for its "-".
        {"NameAsTheStackReadsIt", "HTTP/1.1 200 OK\r\nContent\xadLength: 2\r\n\r\nabcd", 40, true},
        {"Chunked",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",
         74, false},
        {"NoLength", "HTTP/1.1 200 OK\r\n\r\nuntil the close", 34, false},
        {"NoDigits", "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nabc", 41, false},
        {"LongestHead", longest_head + "abcd", longest_head.size() + 2, true},
        {"HeadTooLong", too_long_head + "abcd", too_long_head.size() + 4, false},
    };
    for (const auto& k : cases) {
        for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
            SCOPED_TRACE(std::string(k.name) + " in pieces of " + std::to_string(piece));
            AnswerLength length;
            std::string answer;
            size_t at = 0;
            for (int reads = 0; reads < 100000; ++reads) {
                const size_t want = length.cap(piece);
                if (want == 0 || at >= k.stream.size()) break;
                const size_t n = std::min(want, k.stream.size() - at);
                std::string buf = k.stream.substr(at, n);
                at += n;
                answer += buf.substr(0, length.take(buf.data(), n));
            }
            EXPECT_EQ(answer, k.stream.substr(0, k.answer_bytes));
            EXPECT_FALSE(length.body_unread());
            if (k.bounded) {
                EXPECT_EQ(length.cap(piece), 0u);
                EXPECT_EQ(length.overrun(), at > k.answer_bytes);
            } else {
                EXPECT_EQ(length.cap(piece), piece);
            }
        }
    }
    // Before the body's end, what is left of it bounds the read; a new answer starts afresh.
    AnswerLength length;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
    EXPECT_EQ(length.take(head.data(), head.size()), head.size());
    EXPECT_EQ(length.cap(4096), 7u);
    EXPECT_TRUE(length.body_unread());
    length.reset();
    EXPECT_EQ(length.cap(4096), 4096u);
    EXPECT_FALSE(length.body_unread());
}
