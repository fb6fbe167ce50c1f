#include "fake_device.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "stdsoap2.h"

// The runtime's constructor under its versioned name (stdsoap2.h maps soap_new1 onto it).
#define CORVANE_FUZZ_PASTE(a, b) a##_REQUIRE_lib_v##b
#define CORVANE_FUZZ_NAME(a, b) CORVANE_FUZZ_PASTE(a, b)
#define REAL_SOAP_NEW CORVANE_FUZZ_NAME(__real_soap_new, GSOAP_VERSION)
#define WRAP_SOAP_NEW CORVANE_FUZZ_NAME(__wrap_soap_new, GSOAP_VERSION)

extern "C" struct soap* REAL_SOAP_NEW(soap_mode imode, soap_mode omode);
extern "C" struct soap* WRAP_SOAP_NEW(soap_mode imode, soap_mode omode);

namespace corvane_fuzz {
namespace {

struct State {
    std::mutex mutex;
    // Contexts made before the first input, or in a process that serves, keep their transport.
    enum Mode { PASS, FAKE, RECORD } mode = PASS;
    std::vector<std::string> answers;
    size_t next = 0;          // the answer the next connection gets
    std::string current;      // the answer of the open connection
    size_t read_at = 0;
    // Kept connections: each connection is a socket pair, the device's end held here, so
    // that the library's checks of a kept connection see it open, or closed once the device
    // has nothing more to say on it; and the requests sent, counted by their first line.
    bool kept = false;
    int device_end = -1;
    SOAP_SOCKET client_end = SOAP_INVALID_SOCKET;
    size_t posts = 0;
    size_t opened = 0;  // connections made since the answers were served
    std::vector<std::string> recordings;
    size_t (*real_recv)(struct soap*, char*, size_t) = nullptr;
    SOAP_SOCKET (*real_open)(struct soap*, const char*, const char*, int) = nullptr;
};

State& state() {
    static State* s = new State;  // contexts may outlive static destruction in a recorder
    return *s;
}

// A descriptor that is ours to hand out as the "socket": nothing ever reads or writes it, and
// a close of it by the runtime would harm nothing.
SOAP_SOCKET dummy_socket() {
    static const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd;
}

void close_kept(State& s) {
    if (s.device_end >= 0) ::close(s.device_end);
    if (s.client_end != SOAP_INVALID_SOCKET) ::close(s.client_end);
    s.device_end = -1;
    s.client_end = SOAP_INVALID_SOCKET;
}

SOAP_SOCKET fake_open(struct soap* soap, const char*, const char*, int) {
    State& s = state();
    if (s.next >= s.answers.size()) {
        soap->errnum = ECONNREFUSED;
        soap_set_receiver_error(soap, "connection refused", "no further answer", SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    ++s.opened;
    if (!s.kept) {
        s.current = s.answers[s.next++];
        s.read_at = 0;
        return dummy_socket();
    }
    close_kept(s);
    s.current.clear();
    s.read_at = 0;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        soap->errnum = errno;
        soap_set_receiver_error(soap, "socketpair", "no socket", SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    s.client_end = pair[0];
    s.device_end = pair[1];
    return s.client_end;
}

int fake_send(struct soap*, const char* buf, size_t len) {
    State& s = state();
    // A request's first write starts with its request line.
    if (len >= 5 && std::memcmp(buf, "POST ", 5) == 0) {
        ++s.posts;
        if (s.kept) {
            // Each request takes the next answer; an empty one, or none left, is a device
            // that reads the request and closes the connection.
            s.current = s.next < s.answers.size() ? s.answers[s.next++] : std::string();
            s.read_at = 0;
            if (s.current.empty() && s.device_end >= 0) {
                ::close(s.device_end);
                s.device_end = -1;
            }
        }
    }
    return SOAP_OK;
}

size_t fake_recv(struct soap*, char* buf, size_t len) {
    State& s = state();
    const size_t n = std::min(len, s.current.size() - s.read_at);
    std::memcpy(buf, s.current.data() + s.read_at, n);
    s.read_at += n;
    return n;
}

int fake_close(struct soap* soap) {
    State& s = state();
    if (s.kept && soap->socket == s.client_end) close_kept(s);
    soap->socket = SOAP_INVALID_SOCKET;
    return SOAP_OK;
}

int fake_shutdown(struct soap*, SOAP_SOCKET, int) { return 0; }
int fake_poll(struct soap*) { return SOAP_OK; }

SOAP_SOCKET recording_open(struct soap* soap, const char* endpoint, const char* host, int port) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.recordings.emplace_back();
    }
    return s.real_open(soap, endpoint, host, port);
}

size_t recording_recv(struct soap* soap, char* buf, size_t len) {
    State& s = state();
    const size_t n = s.real_recv(soap, buf, len);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.recordings.empty()) s.recordings.back().append(buf, n);
    return n;
}

}  // namespace

void serve_answers(const uint8_t* data, size_t size, bool kept) {
    State& s = state();
    s.mode = State::FAKE;
    close_kept(s);
    s.kept = kept;
    s.posts = 0;
    s.opened = 0;
    s.answers.clear();
    s.next = 0;
    s.current.clear();
    s.read_at = 0;
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t sep_len = std::strlen(ANSWER_SEPARATOR);
    size_t from = 0;
    while (s.answers.size() < MAX_ANSWERS) {
        const size_t at = all.find(ANSWER_SEPARATOR, from);
        s.answers.push_back(all.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + sep_len;
    }
}

size_t connections_made() { return state().opened; }

size_t requests_sent() { return state().posts; }

void start_recording() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.mode = State::RECORD;
    s.recordings.clear();
}

std::vector<std::string> take_recordings() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<std::string> out;
    out.swap(s.recordings);
    return out;
}

}  // namespace corvane_fuzz

extern "C" struct soap* WRAP_SOAP_NEW(soap_mode imode, soap_mode omode) {
    struct soap* soap = REAL_SOAP_NEW(imode, omode);
    if (!soap) return soap;
    corvane_fuzz::State& s = corvane_fuzz::state();
    if (s.mode == corvane_fuzz::State::PASS) return soap;
    if (s.mode == corvane_fuzz::State::RECORD) {
        s.real_open = soap->fopen;
        s.real_recv = soap->frecv;
        soap->fopen = corvane_fuzz::recording_open;
        soap->frecv = corvane_fuzz::recording_recv;
        return soap;
    }
    soap->fopen = corvane_fuzz::fake_open;
    soap->fsend = corvane_fuzz::fake_send;
    soap->frecv = corvane_fuzz::fake_recv;
    soap->fclose = corvane_fuzz::fake_close;
    soap->fshutdownsocket = corvane_fuzz::fake_shutdown;
    soap->fpoll = corvane_fuzz::fake_poll;
    return soap;
}
