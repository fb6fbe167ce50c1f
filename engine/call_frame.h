#pragma once
// The common frame of every SOAP exchange of the known methods: the SOAP context of the call
// (the worker's, reset, or one of its own), TLS trust, text modes, the namespace table of the request's vendor base, the security header
// while the client has a user token, the receive dump, and the mapping of failures into the
// result.
#include <corvane/request.h>
#include <corvane/result.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/client_context.h"
#include "engine/body_stream.h"
#include "engine/socket_io.h"

struct soap;
struct Namespace;

namespace corvane {
namespace detail {

class CallFrame {
public:
    /// A new context for one exchange of `request`, with the client and settings of `call`.
    CallFrame(const RequestInfo& request, Call& call);
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    struct soap* soap() const { return ctx_; }
    const char* endpoint() const { return endpoint_.c_str(); }
    /// Puts the namespace table of the client's vendor base on the context again, after
    /// something (a generated proxy's constructor) replaced it.
    void install_namespaces();
    /// The SOAP action of `operation`: the service's namespace, "/", the operation.
    const char* action(const char* operation);
    /// Attaches the security header while the client has a user token; call before each call.
    void prepare();
    /// Before a call: true when it goes out on a connection kept from an earlier call (one the
    /// device has visibly closed meanwhile is closed here, and the call opens a new one).
    bool reuses_connection();
    /// After a failed call on a kept connection: true when the device closed that connection
    /// before any byte of an answer arrived, so that the request can go out once more.
    bool closed_before_answer(int status) const;
    /// Whether the request's operation only reads, so that it may go out once more.
    bool may_resend() const;
    /// Closes the connection and prepares the call again, for its one repetition.
    void prepare_resend();
    /// A request that changes the device met a kept connection closed after it was sent and
    /// before any answer: it is not sent again, and its failure says so.
    void note_unanswered();
    /// After each call: logs the start of what was received (secrets masked), notes the HTTP
    /// status of the answer, if one arrived, in the call, and returns the call's `status` as
    /// the exchange reports it (SOAP_EOF for an answer the peer cut short).
    int finish(int status);
    /// Records a failed exchange: result code 2, and the device's result value, the fault code
    /// "soapenv:Client" and the method as fault string in the client's fault record.
    void fail(ResultInfo& result, int device_result);

    /// The answers of this frame's calls are read through `stream`, which takes the file an
    /// answer carries out of what the stack reads (null: none). It must outlive the calls.
    void set_body_stream(BodyStream* stream) { stream_ = stream; }

    /// Masks the text of elements that carry a password or a token.
    static std::string mask_secrets(const std::string& xml);
    /// The same, and every occurrence of each of the `known` secrets and of what the secret
    /// elements held, wherever it stands (as it is or XML-escaped), and a start of one at the
    /// end of a dump that is cut inside it.
    static std::string mask_secrets(const std::string& xml, const std::vector<std::string>& known);

private:
    /// Masks the texts of secret elements, which it adds to `texts` as they stood.
    static std::string mask_secret_elements(const std::string& xml,
                                            std::vector<std::string>& texts);
    static int poll_connection(struct soap* ctx);
    static int open_connection(struct soap* ctx, const char* endpoint, const char* host, int port);
    static size_t capture_recv(struct soap* ctx, char* buf, size_t len);
    /// One read of the connection for the answer, as the stack would make it.
    static size_t connection_recv(void* frame, char* buf, size_t len);
    static int capture_send(struct soap* ctx, const char* buf, size_t len);
    static int capture_header(struct soap* ctx, const char* key, const char* value);
    static int check_header(struct soap* ctx, const char* key, const char* value);

    /// Sends through the proxy when the request's settings say so, with its credentials.
    void apply_proxy();

    void log_received();

    struct soap* ctx_ = nullptr;
    Call& call_;
    ClientContext& client_;
    const RequestInfo& request_;
    std::string endpoint_;
    SoapSession* session_;  // the worker's context, or null for a context of the frame's own
    std::string action_;
    std::string received_;  // the start of the reply, for the receive dump
    bool stream_ended_ = false;  // the peer closed the connection while the stack still read
    size_t answer_bytes_ = 0;    // bytes of the current call's answer received so far
    bool peer_closed_ = false;   // the current call found its connection closed by the peer
    AnswerLength length_;        // the current answer's head and announced length
    BodyStream* stream_ = nullptr;  // what takes the file out of an answer, if anything
    bool at_announced_end_ = false;       // the stack read on past the announced body
    bool bounded_io_ = false;             // reads and writes go through socket_io.h
    SocketBounds own_bounds_;             // for a context of the frame's own
    SocketBounds* bounds_ = &own_bounds_;  // what the kernel holds for the connection
    bool just_polled_ = false;             // reuses_connection() found the connection usable
    int (*orig_poll_)(struct soap*) = nullptr;
    int (*orig_open_)(struct soap*, const char*, const char*, int) = nullptr;
    size_t (*orig_recv_)(struct soap*, char*, size_t) = nullptr;
    int (*orig_send_)(struct soap*, const char*, size_t) = nullptr;
    int (*orig_header_)(struct soap*, const char*, const char*) = nullptr;
    int (*orig_parse_header_)(struct soap*, const char*, const char*) = nullptr;
};

/// After an exchange: status 401 gives result code 7, 307 gives 9 (unless `map_redirect` is
/// false), and every positive status is logged as "gSOAP error code[...]".
void complete_exchange(ResultInfo& result, int status, bool map_redirect = true);

/// Runs the exchange of the request's operation for `result`: its FINE line, the exchange and
/// its completion; the result learns how the exchange ended on the wire. Nothing happens for an
/// operation without an exchange.
void perform_exchange(ResultInfo& result, RequestInfo& request, Call& call);

/// The same for a result whose load_xml2 a host calls directly: the exchange runs for a client
/// of its own with the default settings. False, with nothing done, when the request's operation
/// makes results of another class than `result`'s.
bool perform_exchange(ResultInfo& result, RequestInfo& request);

/// The namespace table of a vendor base; the strings live as long as the process.
const ::Namespace* namespace_table(const std::string& vendor_base);

/// True when `name` is a parameter or element whose value is a secret.
bool is_secret_name(const std::string& name);

/// The secrets a request's exchange knows: its secret parameters' values, the client's user
/// token and the proxy's password.
std::vector<std::string> known_secrets(const RequestInfo& request, const ClientContext& client,
                                       const CallSettings& settings);

/// The SOAP runtime's one-time TLS initialisation.
void init_tls_once();

/// A new context in the library's text modes.
struct soap* new_soap_context();
/// Arms `ctx` to verify the device's certificate and host name against the trust of `settings`.
void setup_tls(struct soap* ctx, const CallSettings& settings);

}  // namespace detail
}  // namespace corvane
