#include "engine/socket_io.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "stdsoap2.h"

namespace corvane {
namespace detail {

namespace {

// A time-out setting of the stack in milliseconds: seconds when positive, microseconds when
// negative, none when 0.
long setting_msec(int value) {
    if (value > 0) return value * 1000L;
    if (value < 0) {
        const long msec = -static_cast<long>(value) / 1000;
        return msec > 0 ? msec : 1;
    }
    return 0;
}

long steady_msec() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

// The longest the next read or write of `phase` may wait (0: without bound), or -1 when the
// message's transfer bound has passed. The first read or write of a phase starts its message.
long allowed_wait(const struct soap* ctx, SocketBounds& bounds, SocketBounds::Phase phase,
                  int idle_setting) {
    long wait = setting_msec(idle_setting);
    if (!ctx->transfer_timeout) {
        bounds.phase = phase;
        return wait;
    }
    const long now = steady_msec();
    if (bounds.phase != phase) {
        bounds.phase = phase;
        bounds.phase_start_ms = now;
    }
    const long left = bounds.phase_start_ms + setting_msec(ctx->transfer_timeout) - now;
    if (left <= 0) return -1;
    if (wait == 0 || left < wait) wait = left;
    return wait;
}

// Gives the socket the kernel time-out `wanted` unless the one it has is close enough: within a
// tenth of it, and never more than a second off. So the call is made about once per connection
// and setting, not once per read, while a message nears its transfer bound.
bool set_kernel_bound(int fd, int option, long& current, long wanted) {
    if (current >= 0) {
        if (wanted == 0 && current == 0) return true;
        long slack = wanted / 10;
        if (slack > 1000) slack = 1000;
        if (wanted > 0 && current > 0 && current <= wanted + slack && current + slack >= wanted)
            return true;
    }
    timeval tv{};
    tv.tv_sec = wanted / 1000;
    tv.tv_usec = (wanted % 1000) * 1000;
    if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) return false;
    current = wanted;
    return true;
}

bool timed_out(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// Reads and writes the record layer may ask to repeat in a row without moving any data.
constexpr int MAX_REPEATS = 64;

// After a TLS read or write that returned `rc`: true to try again; false when the stream
// ended or a bound passed (errnum 0) or the connection failed (errnum set).
bool tls_retry(struct soap* ctx, int rc) {
    const int err = errno;
    switch (SSL_get_error(ctx->ssl, rc)) {
        case SSL_ERROR_ZERO_RETURN:
            ctx->errnum = 0;
            return false;
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            // On a blocking socket the record layer asks again after a signal, after a record
            // that carried no data (a session ticket), or when the kernel's time-out passed.
            if (err == EINTR || err == 0) return true;
            ctx->errnum = timed_out(err) ? 0 : err;
            return false;
        case SSL_ERROR_SYSCALL:
            if (err == EINTR) return true;
            ctx->errnum = timed_out(err) ? 0 : err;
            return false;
        default:
            ctx->errnum = err ? err : EPROTO;
            return false;
    }
}

struct StackIo {
    size_t (*recv)(struct soap*, char*, size_t) = nullptr;
    int (*send)(struct soap*, const char*, size_t) = nullptr;
};

// The stack's own functions, as a context it initialises gets them.
const StackIo& stack_io() {
    static const StackIo io = [] {
        StackIo found;
        auto* probe = new struct soap;
        soap_init(probe);
        found.recv = probe->frecv;
        found.send = probe->fsend;
        soap_done(probe);
        delete probe;
        return found;
    }();
    return io;
}

}  // namespace

namespace {
sigset_t pipe_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}
}  // namespace

SigpipeBlock::SigpipeBlock() {
    const sigset_t pipe = pipe_set();
    sigset_t old;
    if (pthread_sigmask(SIG_BLOCK, &pipe, &old) != 0) {
        was_blocked_ = true;  // nothing was changed
        return;
    }
    was_blocked_ = sigismember(&old, SIGPIPE) == 1;
    sigset_t pending;
    was_pending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

SigpipeBlock::~SigpipeBlock() {
    if (was_blocked_) return;
    const sigset_t pipe = pipe_set();
    if (!was_pending_) {
        sigset_t pending;
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

bool uses_stack_io(const struct soap* ctx) {
    return ctx->frecv == stack_io().recv && ctx->fsend == stack_io().send;
}

void adopt_socket(struct soap* ctx, SocketBounds& bounds) {
    const int fd = ctx->socket;
    bounds = SocketBounds{};
    if (!soap_valid_socket(fd)) return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bounds.fd = fd;
}

int poll_kept(struct soap* ctx, int (*stack_poll)(struct soap*)) {
    if (!soap_valid_socket(ctx->socket)) return SOAP_EOF;
    char byte;
    const ssize_t got = ::recv(ctx->socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0 && timed_out(errno)) return SOAP_OK;
    if (got > 0 && stack_poll) return stack_poll(ctx);
    return SOAP_EOF;
}

size_t bounded_recv(struct soap* ctx, SocketBounds& bounds, char* buf, size_t len) {
    if (bounds.fd != ctx->socket) adopt_socket(ctx, bounds);
    if (send_pending(ctx, bounds) != SOAP_OK) return 0;
    const int fd = ctx->socket;
    const int want = len > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
    int repeats = 0;
    for (;;) {
        const long wait = allowed_wait(ctx, bounds, SocketBounds::RECEIVING, ctx->recv_timeout);
        if (wait < 0) {
            ctx->errnum = 0;
            return 0;
        }
        if (!set_kernel_bound(fd, SO_RCVTIMEO, bounds.recv_ms, wait)) {
            ctx->errnum = errno;
            return 0;
        }
        if (ctx->ssl) {
            ERR_clear_error();
            errno = 0;
            const int rc = SSL_read(ctx->ssl, buf, want);
            if (rc > 0) return static_cast<size_t>(rc);
            if (tls_retry(ctx, rc) && ++repeats <= MAX_REPEATS) continue;
            if (repeats > MAX_REPEATS) ctx->errnum = EPROTO;
            return 0;
        }
        const ssize_t got = ::recv(fd, buf, static_cast<size_t>(want), 0);
        if (got > 0) return static_cast<size_t>(got);
        if (got == 0) {
            ctx->errnum = 0;
            return 0;
        }
        if (errno == EINTR) continue;
        ctx->errnum = timed_out(errno) ? 0 : errno;
        return 0;
    }
}

namespace {

// A message's HTTP head, written on its own by the stack when it sends a request it stored
// whole: small, the message's first write, and ending in the blank line.
bool is_head(const SocketBounds& bounds, const char* buf, size_t len) {
    constexpr size_t MAX_HEAD = 8192;
    return bounds.phase != SocketBounds::SENDING && bounds.pending.empty() && len >= 4 &&
           len <= MAX_HEAD && std::memcmp(buf + len - 4, "\r\n\r\n", 4) == 0;
}

}  // namespace

// --- the announced length of an answer ----------------------------------------------------

namespace {
// Heads longer than this are the stack's to refuse; the length of such an answer is not
// followed.
constexpr size_t HEAD_BYTES_MAX = 65536;
}  // namespace

size_t AnswerLength::cap(size_t len) const {
    if (state_ != BODY) return len;
    return left_ < len ? static_cast<size_t>(left_) : len;
}

void AnswerLength::end_of_line() {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (first_line_) {
        // "HTTP/1.1 100 Continue": another head follows this one.
        first_line_ = false;
        const size_t space = line_.find(' ');
        interim_ =
            space != std::string::npos && line_.size() > space + 1 && line_[space + 1] == '1';
    } else if (line_.empty()) {
        if (interim_) {
            first_line_ = true;
            interim_ = chunked_ = announced_ = false;
        } else if (announced_ && !chunked_) {
            state_ = BODY;
            left_ = length_;
        } else {
            state_ = UNBOUNDED;
        }
    } else {
        // The names are matched as the stack matches them (any character where a name has
        // its "-"), the values read as it reads them.
        const size_t colon = line_.find(':');
        if (colon != std::string::npos) {
            std::string key = line_.substr(0, colon);
            while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
            size_t at = colon + 1;
            while (at < line_.size() && (line_[at] == ' ' || line_[at] == '\t')) ++at;
            const std::string value = line_.substr(at);
            if (soap_tag_cmp(key.c_str(), "Content-Length") == 0) {
                const bool digits = !value.empty() && value[0] >= '0' && value[0] <= '9';
                errno = 0;
                const unsigned long long n = std::strtoull(value.c_str(), nullptr, 10);
                announced_ = digits && errno != ERANGE;
                length_ = n;
            } else if (soap_tag_cmp(key.c_str(), "Transfer-Encoding") == 0) {
                chunked_ = value.find("chunked") != std::string::npos ||
                           value.find("CHUNKED") != std::string::npos;
            }
        }
    }
    line_.clear();
}

size_t AnswerLength::take(const char* buf, size_t n) {
    size_t at = 0;
    // The head is taken a line at a time (a search for its end, one append), not byte by byte:
    // every answer passes here, TLS's and plain HTTP's alike.
    while (state_ == HEAD && at < n) {
        const size_t room = HEAD_BYTES_MAX - head_bytes_;  // of the head, still accepted
        if (room == 0) {
            ++at;  // the byte past the limit is not the answer's body
            ++head_bytes_;
            state_ = UNBOUNDED;
            line_.clear();
            break;
        }
        const size_t span = std::min(n - at, room);
        const char* end = static_cast<const char*>(std::memchr(buf + at, '\n', span));
        const size_t text = end ? static_cast<size_t>(end - (buf + at)) : span;
        line_.append(buf + at, text);
        at += text;
        head_bytes_ += text;
        if (!end) continue;
        ++at;
        ++head_bytes_;
        end_of_line();
    }
    if (state_ == HEAD) return n;
    const size_t body = n - at;
    if (state_ != BODY) {
        body_read_ += body;
        return n;
    }
    if (body <= left_) {
        left_ -= body;
        body_read_ += body;
        return n;
    }
    overrun_ = true;
    const size_t kept = at + static_cast<size_t>(left_);
    body_read_ += left_;
    left_ = 0;
    return kept;
}

int bounded_send(struct soap* ctx, SocketBounds& bounds, const char* buf, size_t len) {
    if (bounds.fd != ctx->socket) adopt_socket(ctx, bounds);
    // The head waits for the body, so that a request leaves in one write (one segment, one TLS
    // record) rather than two; a read sends what waits first (a proxy's CONNECT has no body).
    if (is_head(bounds, buf, len)) {
        if (allowed_wait(ctx, bounds, SocketBounds::SENDING, ctx->send_timeout) < 0) {
            ctx->errnum = 0;
            return SOAP_EOF;
        }
        bounds.pending.assign(buf, len);
        return SOAP_OK;
    }
    if (!bounds.pending.empty()) {
        // Into the buffer of the head: it keeps its capacity from request to request.
        bounds.pending.append(buf, len);
        const int rc = send_all(ctx, bounds, bounds.pending.data(), bounds.pending.size());
        bounds.pending.clear();
        return rc;
    }
    return send_all(ctx, bounds, buf, len);
}

int send_pending(struct soap* ctx, SocketBounds& bounds) {
    if (bounds.pending.empty()) return SOAP_OK;
    const int rc = send_all(ctx, bounds, bounds.pending.data(), bounds.pending.size());
    bounds.pending.clear();
    return rc;
}

int send_all(struct soap* ctx, SocketBounds& bounds, const char* buf, size_t len) {
    const int fd = ctx->socket;
    int repeats = 0;
    while (len > 0) {
        const long wait = allowed_wait(ctx, bounds, SocketBounds::SENDING, ctx->send_timeout);
        if (wait < 0) {
            ctx->errnum = 0;
            return SOAP_EOF;
        }
        if (!set_kernel_bound(fd, SO_SNDTIMEO, bounds.send_ms, wait)) {
            ctx->errnum = errno;
            return SOAP_EOF;
        }
        const int piece = len > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
        if (ctx->ssl) {
            ERR_clear_error();
            errno = 0;
            const int rc = SSL_write(ctx->ssl, buf, piece);
            if (rc > 0) {
                repeats = 0;
                buf += rc;
                len -= static_cast<size_t>(rc);
                continue;
            }
            if (tls_retry(ctx, rc) && ++repeats <= MAX_REPEATS) continue;
            if (repeats > MAX_REPEATS) ctx->errnum = EPROTO;
            return SOAP_EOF;
        }
        const ssize_t sent = ::send(fd, buf, static_cast<size_t>(piece), ctx->socket_flags);
        if (sent >= 0) {
            buf += sent;
            len -= static_cast<size_t>(sent);
            continue;
        }
        if (errno == EINTR) continue;
        ctx->errnum = timed_out(errno) ? 0 : errno;
        return SOAP_EOF;
    }
    return SOAP_OK;
}

}  // namespace detail
}  // namespace corvane
