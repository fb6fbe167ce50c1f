// The simulator's transport: listeners, one thread per connection (which serves requests until
// the client or a scripted fault closes it, or it idles), recording, scripted faults, and the
// hand-over of each request to the generated services.
#include "sim/simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sim/binary_data.h"
#include "sim/certificates.h"
#include "sim/device_state.h"
#include "sim/http.h"
#include "sim/legacy_answer.h"
#include "sim/service.h"
#include "sim/wire_support.h"

namespace corvane {
namespace sim {
namespace {

constexpr int kMaxConnections = 64;
constexpr int kBacklog = 64;
constexpr int kIoTimeoutSeconds = 5;  // per read or write; also how long a kept connection idles
constexpr int kMaxRequestsPerConnection = 1000;  // then the answer says "close"
constexpr std::chrono::seconds kRequestDeadline{15};  // to read one whole request
constexpr int kAcceptTimeoutSeconds = 1;              // the accept loop looks at `stopping`

// Writes to a peer that reset the connection raise SIGPIPE inside OpenSSL, which takes no send
// flags; blocking it in the simulator's threads keeps the host's disposition untouched.
void block_sigpipe_in_this_thread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int bound_port(SOAP_SOCKET socket) {
    sockaddr_in address;
    socklen_t length = sizeof address;
    std::memset(&address, 0, sizeof address);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

std::string path_of(const std::string& target) {
    return target.substr(0, target.find('?'));
}

bool asks_for_wsdl(const std::string& target) {
    const size_t query = target.find('?');
    if (query == std::string::npos) return false;
    std::string rest = target.substr(query + 1);
    std::transform(rest.begin(), rest.end(), rest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return rest == "wsdl";
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return;
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// While gSOAP parses and answers a request, it reads the request from memory and writes into
// memory; the connection code sends the answer afterwards, whole or truncated. An answer that
// grows past kStreamAbove (a large job file) is not kept: from there on it goes straight to the
// connection, its head with the Connection header set and, when it is to be cut, only the
// first half of its body.
constexpr size_t kStreamAbove = 1 << 20;

struct Replay {
    std::string input;
    size_t pos = 0;
    std::string output;

    int (*connection_send)(struct soap*, const char*, size_t) = nullptr;
    bool keep = false;
    bool truncate = false;
    bool swa = false;                // attachments go out as SOAP with attachments, not MTOM
    bool streaming = false;          // the answer goes to the connection as it is written
    bool stream_failed = false;      // the connection refused a write
    unsigned long long body_left = 0;  // bytes of the body still to send
};

unsigned long long content_length(const std::string& head) {
    std::string lower_head = head;
    std::transform(lower_head.begin(), lower_head.end(), lower_head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t at = lower_head.find("\r\ncontent-length:");
    if (at == std::string::npos) return ~0ULL;
    return std::strtoull(head.c_str() + at + 17, nullptr, 10);
}

int stream_out(struct soap* soap, Replay& replay, const char* data, size_t length) {
    const size_t count =
        static_cast<size_t>(std::min<unsigned long long>(length, replay.body_left));
    replay.body_left -= count;
    if (count && replay.connection_send(soap, data, count) != SOAP_OK) {
        replay.stream_failed = true;
        return SOAP_EOF;
    }
    return SOAP_OK;
}

size_t replay_recv(struct soap* soap, char* buffer, size_t length) {
    Replay* replay = static_cast<Replay*>(soap->user);
    const size_t count = std::min(length, replay->input.size() - replay->pos);
    std::memcpy(buffer, replay->input.data() + replay->pos, count);
    replay->pos += count;
    return count;
}

int replay_send(struct soap* soap, const char* data, size_t length) {
    Replay& replay = *static_cast<Replay*>(soap->user);
    if (replay.streaming) return stream_out(soap, replay, data, length);
    replay.output.append(data, length);
    if (replay.output.size() <= kStreamAbove || !replay.connection_send) return SOAP_OK;
    const size_t head_end = replay.output.find("\r\n\r\n");
    if (head_end == std::string::npos) return SOAP_OK;
    finish_attachment_answer(replay.output, replay.swa);
    const size_t body_start = replay.output.find("\r\n\r\n") + 4;
    std::string head = replay.output.substr(0, body_start);
    std::string body = replay.output.substr(body_start);
    replay.output.clear();
    replay.output.shrink_to_fit();
    set_connection(head, replay.keep);
    const unsigned long long length_said = content_length(head);
    replay.body_left = !replay.truncate ? ~0ULL
                       : length_said == ~0ULL ? kStreamAbove
                                              : length_said / 2;
    replay.streaming = true;
    if (replay.connection_send(soap, head.data(), head.size()) != SOAP_OK) {
        replay.stream_failed = true;
        return SOAP_EOF;
    }
    return stream_out(soap, replay, body.data(), body.size());
}

// The answer of a request with a paced fault leaves in pieces, one every `pace`: the
// connection's writes of this thread go through paced_send while it is set.
struct Pacing {
    int (*send)(struct soap*, const char*, size_t) = nullptr;
    std::chrono::milliseconds pace{0};
    size_t bytes = 4096;
    std::function<bool(std::chrono::milliseconds)> wait;  // false: the simulator stops
};
thread_local Pacing t_pacing;

int paced_send(struct soap* soap, const char* data, size_t length) {
    Pacing& p = t_pacing;
    while (length > 0) {
        const size_t piece = std::min(length, std::max<size_t>(p.bytes, 1));
        const int rc = p.send(soap, data, piece);
        if (rc != SOAP_OK) return rc;
        data += piece;
        length -= piece;
        if (!p.wait(p.pace)) return SOAP_EOF;
    }
    return SOAP_OK;
}

// gSOAP closes the connection when it has answered; the connection code does that itself.
int keep_open(struct soap*) { return SOAP_OK; }

// soap_free alone leaves the C++ objects of a context behind (an error's fault record, say).
void free_context(struct soap* soap) {
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

}  // namespace

struct Simulator::Impl {
    struct Listener {
        struct soap* soap = nullptr;
        bool tls = false;
        int port = -1;
        std::thread thread;
    };
    struct Connection {
        std::thread thread;
        SOAP_SOCKET socket = SOAP_INVALID_SOCKET;  // invalid once the connection closes it
        bool done = false;
    };

    Options options;
    DeviceState state;
    std::unique_ptr<NamespaceTable> namespaces;
    Certificates certificates;
    Listener http;
    Listener https;
    bool running = false;
    std::atomic<bool> stopping{false};
    std::atomic<unsigned long> accepted{0};  // connections accepted since start

    mutable std::mutex mutex;  // records, faults, connections
    std::condition_variable changed;
    std::vector<RecordedRequest> records;
    std::map<std::string, Fault> faults;
    unsigned long delay_releases = 0;  // counts release_delays(); a delay ends when it moves
    std::map<unsigned long, Connection> connections;
    unsigned long next_connection = 1;

    bool open_listener(Listener& listener, int port, bool tls, std::string* error);
    void accept_loop(Listener* listener);
    void reap_finished(std::unique_lock<std::mutex>& lock);
    void serve_connection(unsigned long id, struct soap* soap, bool tls);
    bool serve_request(struct soap* soap, const HttpRequest& request, bool tls, int port, bool keep);
    std::optional<Fault> take_fault(const std::string& operation);
    /// Waits `delay`, or until release_delays() is called after the request arrived
    /// (`releases` is the count of releases seen at its arrival).
    bool wait_delay(std::chrono::milliseconds delay, unsigned long releases);
    void send(struct soap* soap, std::string answer, bool truncate, bool keep = false);
    /// The answer to send, or empty with `streamed` set when it went out as it was written;
    /// then `failed` tells whether the connection took all of it.
    std::string soap_answer(struct soap* soap, const HttpRequest& request, const BodyElement& element,
                            const Fault* fault, bool keep, bool truncate, bool& streamed,
                            bool& failed);
    std::string wsdl_answer(const HttpRequest& request, bool tls, int port);
    void close_connection(unsigned long id, struct soap* soap);
};

bool Simulator::Impl::open_listener(Listener& listener, int port, bool tls, std::string* error) {
    if (port < 0) return true;
    struct soap* soap = soap_new2(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
    if (!soap) {
        if (error) *error = "out of memory";
        return false;
    }
    soap_set_namespaces(soap, namespaces->table());
    soap->bind_flags = SO_REUSEADDR;
    soap->socket_flags = MSG_NOSIGNAL;
    soap->accept_timeout = kAcceptTimeoutSeconds;
    soap->recv_timeout = kIoTimeoutSeconds;
    soap->send_timeout = kIoTimeoutSeconds;
    if (tls && soap_ssl_server_context(soap, SOAP_SSL_DEFAULT, certificates.server_file().c_str(),
                                       nullptr, nullptr, nullptr, nullptr, nullptr,
                                       "corvane-sim") != SOAP_OK) {
        if (error) *error = "cannot set up TLS for the HTTPS listener";
        free_context(soap);
        return false;
    }
    if (!soap_valid_socket(soap_bind(soap, "127.0.0.1", port, kBacklog))) {
        if (error) {
            const char* text = soap_fault_string(soap);
            *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                     (text ? text : "bind failed");
        }
        free_context(soap);
        return false;
    }
    listener.soap = soap;
    listener.tls = tls;
    listener.port = bound_port(soap->master);
    listener.thread = std::thread(&Impl::accept_loop, this, &listener);
    return true;
}

void Simulator::Impl::accept_loop(Listener* listener) {
    block_sigpipe_in_this_thread();
    struct soap* master = listener->soap;
    while (!stopping) {
        {
            // At most kMaxConnections served at once: wait for a slot (or for stop).
            std::unique_lock<std::mutex> lock(mutex);
            reap_finished(lock);
            while (!stopping && static_cast<int>(connections.size()) >= kMaxConnections) {
                changed.wait_for(lock, std::chrono::milliseconds(200));
                reap_finished(lock);
            }
        }
        if (stopping) break;
        SOAP_SOCKET socket = soap_accept(master);
        if (stopping) {
            if (soap_valid_socket(socket)) {
                ::shutdown(socket, SHUT_RDWR);
                ::close(socket);
                master->socket = SOAP_INVALID_SOCKET;
            }
            break;
        }
        if (!soap_valid_socket(socket)) {
            // A time-out comes back every kAcceptTimeoutSeconds; anything else (no file
            // descriptors left) gets a short pause rather than a busy loop.
            if (master->errnum != 0) {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping.load(); });
            }
            continue;
        }
        ++accepted;
        struct soap* copy = soap_copy(master);
        // The copy owns the accepted socket now.
        master->socket = SOAP_INVALID_SOCKET;
        if (!copy) {
            ::close(socket);
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex);
        const unsigned long id = next_connection++;
        Connection& connection = connections[id];
        connection.socket = socket;
        connection.thread = std::thread(&Impl::serve_connection, this, id, copy, listener->tls);
    }
}

void Simulator::Impl::reap_finished(std::unique_lock<std::mutex>& lock) {
    std::vector<std::thread> finished;
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->second.done) {
            finished.push_back(std::move(it->second.thread));
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
    lock.unlock();
    for (std::thread& thread : finished) thread.join();
    lock.lock();
}

void Simulator::Impl::close_connection(unsigned long id, struct soap* soap) {
    {
        // Unregistered first, so that stop() never shuts down a descriptor reused meanwhile.
        std::lock_guard<std::mutex> lock(mutex);
        connections[id].socket = SOAP_INVALID_SOCKET;
    }
    soap->keep_alive = 0;
    soap_closesock(soap);
    if (soap_valid_socket(soap->socket)) {
        ::close(soap->socket);
        soap->socket = SOAP_INVALID_SOCKET;
    }
    free_context(soap);
    std::lock_guard<std::mutex> lock(mutex);
    connections[id].done = true;
    changed.notify_all();
}

void Simulator::Impl::serve_connection(unsigned long id, struct soap* soap, bool tls) {
    block_sigpipe_in_this_thread();
    soap_set_namespaces(soap, namespaces->table());
    if (tls && soap_ssl_accept(soap) != SOAP_OK) {
        close_connection(id, soap);
        return;
    }
    const auto read = [soap](char* buffer, size_t length) { return soap->frecv(soap, buffer, length); };
    const auto write = [soap](const std::string& text) {
        return soap->fsend(soap, text.data(), text.size()) == SOAP_OK;
    };
    // Output modes (attachments) persist on a context: each request starts from the same ones.
    const soap_mode imode = soap->imode;
    const soap_mode omode = soap->omode;
    std::string pending;  // read past the end of one request: the start of the next
    for (int served = 0; served < kMaxRequestsPerConnection && !stopping; ++served) {
        HttpRequest request;
        const ReadStatus status = read_http_request(
            read, write, std::chrono::steady_clock::now() + kRequestDeadline, request, &pending);
        if (status == ReadStatus::too_large) {
            send(soap, http_answer(413, "text/plain", "request too large\n"), false);
        } else if (status == ReadStatus::malformed) {
            send(soap, http_answer(400, "text/plain", "malformed request\n"), false);
        }
        if (status != ReadStatus::ok) break;
        soap->imode = imode;
        soap->omode = omode;
        const bool keep = options.keep_alive && wants_keep_alive(request) &&
                          served + 1 < kMaxRequestsPerConnection;
        const bool go_on = serve_request(soap, request, tls, tls ? https.port : http.port, keep);
        if (options.after_request) options.after_request();
        if (!go_on) break;
    }
    close_connection(id, soap);
}

// Answers one request; true when the connection stays open for the next one.
bool Simulator::Impl::serve_request(struct soap* soap, const HttpRequest& request, bool tls,
                                    int port, bool keep) {
    const BodyElement element = body_element(request.body);
    // A release of the delays counts for this request from the moment it is seen to arrive:
    // a test that waits for the request's record and then releases must not be missed.
    unsigned long releases_at_arrival;
    if (options.record_requests) {
        RecordedRequest record;
        record.http_method = request.method;
        record.path = request.target;
        record.headers = request.headers;
        record.body = request.body;
        record.operation = element.local_name;
        record.tls = tls;
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(std::move(record));
        releases_at_arrival = delay_releases;
    } else {
        std::lock_guard<std::mutex> lock(mutex);
        releases_at_arrival = delay_releases;
    }

    const std::optional<Fault> fault =
        element.found ? take_fault(element.local_name) : std::optional<Fault>();
    const bool truncate = fault && fault->truncate;
    // A cut answer ends its connection, as it would on a device that failed mid-answer.
    keep = keep && !truncate;
    if (fault && fault->delay.count() > 0 && !wait_delay(fault->delay, releases_at_arrival))
        return false;  // stopped while waiting: the request gets no answer
    struct PacingScope {
        struct soap* soap;
        bool on;
        ~PacingScope() {
            if (!on) return;
            soap->fsend = t_pacing.send;
            t_pacing = Pacing();
        }
    } pacing_scope{soap, false};
    if (fault && fault->pace.count() > 0) {
        t_pacing.send = soap->fsend;
        t_pacing.pace = fault->pace;
        t_pacing.bytes = fault->pace_bytes;
        t_pacing.wait = [this](std::chrono::milliseconds pace) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, pace, [&] { return stopping.load(); });
            return !stopping;
        };
        soap->fsend = paced_send;
        pacing_scope.on = true;
    }
    if (fault && fault->drop) return false;
    if (fault && fault->http_status != 0) {
        std::vector<std::pair<std::string, std::string>> extra;
        if (fault->http_status == 307) {
            const std::string location =
                !fault->location.empty()
                    ? fault->location
                    : std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) +
                          path_of(request.target);
            extra.emplace_back("Location", location);
        }
        const std::string body = "<html><body>" + std::to_string(fault->http_status) + " " +
                                 reason_phrase(fault->http_status) + "</body></html>\n";
        send(soap, http_answer(fault->http_status, "text/html", body, extra), truncate, keep);
        return keep;
    }
    if (fault && fault->no_response) {
        send(soap,
             http_answer(200, "application/soap+xml; charset=utf-8",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
                         "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\">"
                         "<SOAP-ENV:Body></SOAP-ENV:Body></SOAP-ENV:Envelope>\n",
                         {}),
             truncate, keep);
        return keep;
    }
    if (request.method == "GET") {
        send(soap, wsdl_answer(request, tls, port), truncate, keep);
        return keep;
    }
    if (request.method != "POST") {
        send(soap, http_answer(405, "text/plain", "only POST and GET ?wsdl\n", {{"Allow", "GET, POST"}}),
             truncate, keep);
        return keep;
    }
    bool streamed = false, failed = false;
    std::string answer = soap_answer(soap, request, element, fault ? &*fault : nullptr, keep,
                                     truncate, streamed, failed);
    if (streamed) return keep && !failed && !(fault && fault->close_after);
    send(soap, std::move(answer), truncate, keep);
    return keep && !(fault && fault->close_after);
}

std::optional<Fault> Simulator::Impl::take_fault(const std::string& operation) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = faults.find(operation);
    // A fault scripted for "add_box" applies to the element add_boxRequest.
    const std::string suffix = "Request";
    if (found == faults.end() && operation.size() > suffix.size() &&
        operation.compare(operation.size() - suffix.size(), suffix.size(), suffix) == 0)
        found = faults.find(operation.substr(0, operation.size() - suffix.size()));
    if (found == faults.end() || found->second.times == 0) return std::nullopt;
    if (found->second.after > 0) {
        --found->second.after;
        return std::nullopt;
    }
    Fault fault = found->second;
    if (found->second.times > 0 && --found->second.times == 0) faults.erase(found);
    return fault;
}

bool Simulator::Impl::wait_delay(std::chrono::milliseconds delay, unsigned long releases) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, delay,
                     [&] { return stopping.load() || delay_releases != releases; });
    return !stopping;
}

void Simulator::Impl::send(struct soap* soap, std::string answer, bool truncate, bool keep) {
    set_connection(answer, keep);
    if (truncate) {
        // All the headers (with the full Content-Length) and half the body.
        const size_t header_end = answer.find("\r\n\r\n");
        const size_t body_start = header_end == std::string::npos ? 0 : header_end + 4;
        answer.resize(body_start + (answer.size() - body_start) / 2);
    }
    if (!answer.empty()) soap->fsend(soap, answer.data(), answer.size());
}

std::string Simulator::Impl::soap_answer(struct soap* soap, const HttpRequest& request,
                                         const BodyElement& element, const Fault* fault,
                                         bool keep, bool truncate, bool& streamed, bool& failed) {
    Replay replay;
    replay.input = serialize_for_parser(request);
    replay.connection_send = soap->fsend;
    replay.keep = keep;
    replay.truncate = truncate;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        replay.swa = state.binary_mode == BinaryMode::MIME;
    }
    auto* const frecv = soap->frecv;
    auto* const fsend = soap->fsend;
    auto* const fclose = soap->fclose;
    soap->user = &replay;
    soap->frecv = replay_recv;
    soap->fsend = replay_send;
    soap->fclose = keep_open;

    bool legacy = false;
    Exchange exchange{state, fault, namespaces->table()};
    std::vector<std::unique_ptr<SoapService>> services;
    for (const ServiceEntry& entry : service_table()) services.push_back(entry.make(soap, exchange));
    // The generated services install their compile-time table when made; the table of this
    // vendor base goes in after them and before parsing.
    soap_set_namespaces(soap, namespaces->table());
    if (soap_begin_serve(soap) != SOAP_OK) {
        // The older format may carry envelope attributes gSOAP refuses; a body element outside
        // the services' namespaces is a legacy method whatever gSOAP thought of the envelope.
        bool in_service_namespace = false;
        for (const ServiceEntry& entry : service_table())
            if (element.namespace_uri == namespaces->service_namespace(entry.path))
                in_service_namespace = true;
        if (element.found && !in_service_namespace)
            legacy = true;
        else
            soap_send_fault(soap);
    } else {
        soap->keep_alive = 0;
        // A call without a valid session is answered like a scripted device result, by the
        // operation itself, so that its answer has the operation's own response element.
        Fault refusal;
        if (!exchange.fault) {
            if (const char* text = login_refusal(soap, state, element.local_name)) {
                refusal.device_result = text;
                exchange.fault = &refusal;
            }
        }
        // The answer carries no security header: a device does not echo a session's token.
        soap->header = nullptr;
        int rc = SOAP_NO_METHOD;
        for (auto& service : services) {
            rc = service->dispatch(soap);
            if (rc != SOAP_NO_METHOD) break;
        }
        if (rc == SOAP_NO_METHOD)
            legacy = true;
        else if (rc != SOAP_OK && soap->error != SOAP_OK && soap->error < SOAP_STOP &&
                 !replay.streaming)
            soap_send_fault(soap);
        soap_destroy(soap);
        soap_end(soap);
    }

    soap->frecv = frecv;
    soap->fsend = fsend;
    soap->fclose = fclose;
    soap->user = nullptr;
    if (legacy) {
        BodyElement method = element;
        if (!method.found && soap->tag[0]) {
            const char* colon = std::strchr(soap->tag, ':');
            method.local_name = colon ? colon + 1 : soap->tag;
        }
        return legacy_answer(method, fault);
    }
    if (!replay.streaming) finish_attachment_answer(replay.output, replay.swa);
    streamed = replay.streaming;
    failed = replay.stream_failed || (replay.streaming && replay.body_left != ~0ULL &&
                                      replay.truncate);
    return replay.output;
}

std::string Simulator::Impl::wsdl_answer(const HttpRequest& request, bool tls, int port) {
    const std::string path = path_of(request.target);
    if (asks_for_wsdl(request.target)) {
        for (const ServiceEntry& entry : service_table()) {
            const std::string suffix = entry.path;
            if (path.size() < suffix.size() ||
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string* wsdl = generated_wsdl(entry.wsdl_name);
            if (!wsdl) break;
            // The schema carries the default vendor base and no address of ours.
            std::string text = *wsdl;
            replace_all(text, "http://www.corvane.example/ws/qv-wsdl/",
                        namespaces->vendor_base() + "/ws/qv-wsdl/");
            replace_all(text, "location=\"http://localhost:80\"",
                        "location=\"" + std::string(tls ? "https" : "http") + "://127.0.0.1:" +
                            std::to_string(port) + "/ws/qv-wsdl/" + entry.path + "\"");
            return http_answer(200, "text/xml; charset=utf-8", text);
        }
    }
    return http_answer(404, "text/plain", "no such document\n");
}

Simulator::Simulator() : impl_(std::make_unique<Impl>()) {}

Simulator::~Simulator() { stop(); }

bool Simulator::start(const Options& options, std::string* error) {
    if (impl_->running) {
        if (error) *error = "already running";
        return false;
    }
    Impl& impl = *impl_;
    impl.options = options;
    impl.stopping = false;
    impl.accepted = 0;
    impl.namespaces = std::make_unique<NamespaceTable>(options.vendor_namespace_base);
    if (options.seed) seed_sample_boxes(impl.state);
    if (options.https_port >= 0) {
        soap_ssl_init();
        if (!impl.certificates.create(options.certificate_host, error, options.certificate_flaw))
            return false;
    }
    impl.running = true;
    if (!impl.open_listener(impl.http, options.http_port, false, error) ||
        !impl.open_listener(impl.https, options.https_port, true, error)) {
        stop();
        return false;
    }
    return true;
}

void Simulator::stop() {
    Impl& impl = *impl_;
    if (!impl.running) return;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.stopping = true;
        impl.changed.notify_all();
    }
    for (Impl::Listener* listener : {&impl.http, &impl.https})
        if (listener->soap) ::shutdown(listener->soap->master, SHUT_RDWR);
    for (Impl::Listener* listener : {&impl.http, &impl.https})
        if (listener->thread.joinable()) listener->thread.join();
    std::vector<std::thread> threads;
    {
        // No new connection can come now; end the ones in progress and wait for them.
        std::lock_guard<std::mutex> lock(impl.mutex);
        for (auto& entry : impl.connections) {
            if (soap_valid_socket(entry.second.socket)) ::shutdown(entry.second.socket, SHUT_RDWR);
            threads.push_back(std::move(entry.second.thread));
        }
    }
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.connections.clear();
    }
    for (Impl::Listener* listener : {&impl.http, &impl.https}) {
        if (listener->soap) free_context(listener->soap);
        listener->soap = nullptr;
        listener->port = -1;
    }
    impl.certificates.remove();
    impl.running = false;
}

int Simulator::http_port() const { return impl_->http.port; }

unsigned long Simulator::connections_accepted() const { return impl_->accepted; }

int Simulator::connections_open() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    int open = 0;
    for (const auto& entry : impl_->connections)
        if (soap_valid_socket(entry.second.socket)) ++open;
    return open;
}

int Simulator::https_port() const { return impl_->https.port; }

std::string Simulator::http_address() const {
    return "127.0.0.1:" + std::to_string(impl_->http.port);
}

std::string Simulator::ca_file() const { return impl_->certificates.ca_file(); }

std::vector<RecordedRequest> Simulator::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->records;
}

void Simulator::clear_requests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->records.clear();
}

void Simulator::script_fault(const std::string& operation, const Fault& fault) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults[operation] = fault;
}

void Simulator::clear_faults() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults.clear();
}

void Simulator::release_delays() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    ++impl_->delay_releases;
    impl_->changed.notify_all();
}

DeviceState& Simulator::state() { return impl_->state; }

}  // namespace sim
}  // namespace corvane
