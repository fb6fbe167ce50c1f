#pragma once
// Reads and writes of an exchange on its connection, bounded in time without a wait before each
// of them. The SOAP stack enforces its time-outs by waiting on the socket (select) before every
// read and write, which costs four system calls per exchange and, over TLS, a retry loop on a
// non-blocking socket. Here the connection is a blocking socket whose kernel time-outs
// (SO_RCVTIMEO, SO_SNDTIMEO) carry the bounds: a read or write returns when data moved or when
// its bound passed, in one call.
//
// The bounds are the stack's own settings of the context, read at every read and write:
// `recv_timeout` and `send_timeout` bound one wait (seconds, or microseconds when negative), and
// `transfer_timeout` bounds each message as a whole, from the first write of a request or the
// first read of an answer. A bound that passes ends the read (0) or the write (SOAP_EOF)
// with `errnum` 0, as the stack reports its own time-outs; a connection error leaves its errno
// in `errnum`.
#include <cstddef>
#include <string>

struct soap;

namespace corvane {
namespace detail {

/// Follows the bytes of one answer as they are read: its HTTP head (after any interim "1xx"
/// heads) and the length that head announces, so that reads stop at the end of the body it
/// announced. An answer whose message ends before it, and which would wait for the rest,
/// meets the end of its stream at once; bytes past it are never taken as part of the answer.
/// Without an announced length (chunked, or delimited by the close) nothing is bounded here.
class AnswerLength {
public:
    /// A new answer follows (its request was written).
    void reset() { *this = AnswerLength(); }
    /// The most the next read may ask for when it wants `len` bytes: 0 once the announced body
    /// was read whole.
    size_t cap(size_t len) const;
    /// After a read of `n` bytes into `buf`: how many of them belong to the answer. Bytes past
    /// the announced body (only a read that also held the end of the head can bring them) are
    /// dropped, and the connection carries no further answer (see `overrun`).
    size_t take(const char* buf, size_t n);
    /// True when the head announced a length of which not all was read.
    bool body_unread() const { return state_ == BODY && left_ > 0; }
    /// True when bytes past the announced body arrived.
    bool overrun() const { return overrun_; }
    /// The body length the head announced, once its head was read; 0 when it announced none.
    unsigned long long announced() const { return announced_ && state_ != HEAD ? length_ : 0; }
    /// Bytes of the body read so far (past the announced body: none).
    unsigned long long body_read() const { return body_read_; }

private:
    void end_of_line();

    enum State { HEAD, BODY, UNBOUNDED } state_ = HEAD;
    std::string line_;        // the head's line being read
    size_t head_bytes_ = 0;   // of the heads so far
    bool first_line_ = true;  // the next complete line is a status line
    bool interim_ = false;    // the head being read is a "1xx" one
    bool chunked_ = false;    // the head names a chunked body
    bool announced_ = false;  // the head has a Content-Length
    unsigned long long length_ = 0;
    unsigned long long left_ = 0;  // of the announced body, still to come
    unsigned long long body_read_ = 0;
    bool overrun_ = false;
};

/// What the kernel holds for the connection of a context: which socket was set up, and the
/// time-outs it was given last (milliseconds; 0 none, -1 not set yet).
struct SocketBounds {
    int fd = -1;
    long recv_ms = -1;
    long send_ms = -1;
    enum Phase { NONE, SENDING, RECEIVING } phase = NONE;  // what the last read or write did
    long phase_start_ms = 0;  // when the message of that phase began (steady clock)
    std::string pending;      // a request's head, held back to leave with its body
};

/// While it lives, a SIGPIPE raised on this thread (a write, TLS's included, to a connection the
/// peer reset) is held back, and when it ends one that arose meanwhile is dropped and the
/// thread's signal mask is as it was. A SIGPIPE already waiting when it began stays waiting.
/// Workers block SIGPIPE for their whole life; an exchange a host runs on its own thread (a
/// result's load_xml2 without an answer) does it with this, so that the host's dispositions are
/// not touched and its process never dies of a device's reset.
class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    bool was_blocked_ = false;  // the thread blocked it already: nothing to undo
    bool was_pending_ = false;  // one was waiting before: it is not ours to drop
};

/// True when `ctx` reads and writes through the stack's own socket functions (not ones a test
/// harness put in their place): only then do the bounded reads and writes below stand in for
/// them.
bool uses_stack_io(const struct soap* ctx);

/// Makes the context's socket blocking and notes it in `bounds` (after a new connection).
void adopt_socket(struct soap* ctx, SocketBounds& bounds);

/// Whether the kept connection of `ctx` can carry the next request, as the stack's `fpoll`
/// answers it (SOAP_OK, or SOAP_EOF when the peer closed it), in one system call: a connection
/// with nothing to read is idle and usable, one at its end is closed. One with bytes waiting is
/// left to the stack's own check (`stack_poll`), which knows what a TLS record there means.
int poll_kept(struct soap* ctx, int (*stack_poll)(struct soap*));

/// One read of at most `len` bytes from the context's connection (TLS when the stack set it up):
/// the bytes read, or 0 for the end of the stream, a passed bound or an error.
size_t bounded_recv(struct soap* ctx, SocketBounds& bounds, char* buf, size_t len);

/// A write of the stack: SOAP_OK, or SOAP_EOF when a bound passed or the connection failed. A
/// request's HTTP head is held back and leaves with the next write, or before the next read.
int bounded_send(struct soap* ctx, SocketBounds& bounds, const char* buf, size_t len);

/// Writes what is held back, if anything: SOAP_OK or SOAP_EOF.
int send_pending(struct soap* ctx, SocketBounds& bounds);

/// Writes all `len` bytes to the context's connection at once: SOAP_OK, or SOAP_EOF.
int send_all(struct soap* ctx, SocketBounds& bounds, const char* buf, size_t len);

}  // namespace detail
}  // namespace corvane
