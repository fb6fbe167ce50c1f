#include "engine/call_frame.h"

#include "engine/socket_io.h"

#include <openssl/ssl.h>

#include <corvane/log.h>
#include <corvane/soap_const.h>

#include <sys/socket.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "core/request_marks.h"
#include "core/operation.h"
#include "engine/soap_session.h"
#include "wire/generated.h"

namespace corvane {
namespace detail {

// --- namespaces ----------------------------------------------------------------------------

const ::Namespace* namespace_table(const std::string& vendor_base) {
    static std::mutex mutex;
    // Tables are kept for the life of the process: contexts point into them.
    static auto* tables = new std::map<std::string, std::unique_ptr<std::vector<std::string>>>;
    static auto* built = new std::map<std::string, std::unique_ptr<::Namespace[]>>;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = built->find(vendor_base);
    if (it != built->end()) return it->second.get();
    struct Row {
        const char* id;
        std::string ns;
        const char* in;
    };
    std::vector<Row> rows = {
        {"SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/"},
        {"SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding", "http://schemas.xmlsoap.org/soap/encoding/"},
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance"},
        {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema"},
        {"c14n", "http://www.w3.org/2001/10/xml-exc-c14n#", nullptr},
        {"wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd", nullptr},
        {"wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd", nullptr},
        {"ds", "http://www.w3.org/2000/09/xmldsig#", nullptr},
        {"discovery", "http://schemas.xmlsoap.org/ws/2005/04/discovery", nullptr},
        {"eventing", "http://schemas.xmlsoap.org/ws/2004/08/eventing", nullptr},
        {"addressing", "http://schemas.xmlsoap.org/ws/2004/08/addressing", nullptr},
        {"wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing", nullptr},
        {"xop", "http://www.w3.org/2004/08/xop/include", nullptr},
    };
    const WireServiceList services = wire_services();
    for (int i = 0; i < services.count; ++i)
        rows.push_back({services.items[i]->prefix, vendor_base + services.items[i]->path, nullptr});
    auto strings = std::make_unique<std::vector<std::string>>();
    strings->reserve(rows.size());
    for (const Row& r : rows) strings->push_back(r.ns);
    std::unique_ptr<::Namespace[]> table(new ::Namespace[rows.size() + 1]);
    for (size_t i = 0; i < rows.size(); ++i)
        table[i] = ::Namespace{rows[i].id, (*strings)[i].c_str(), rows[i].in, nullptr};
    table[rows.size()] = ::Namespace{nullptr, nullptr, nullptr, nullptr};
    (*tables)[vendor_base] = std::move(strings);
    const ::Namespace* result = table.get();
    (*built)[vendor_base] = std::move(table);
    return result;
}

void init_tls_once() {
    static const bool done = [] {
        // Keeps the runtime's global namespace table linked in from a static library.
        static const ::Namespace* volatile global_table = namespaces;
        (void)global_table;
        soap_ssl_init();
        return true;
    }();
    (void)done;
}

bool is_secret_name(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("pass") != std::string::npos || lower.find("token") != std::string::npos ||
           lower == "username";
}

std::string CallFrame::mask_secrets(const std::string& xml) {
    return mask_secrets(xml, std::vector<std::string>());
}

namespace {

// The forms in which `secret` may stand in an XML text: as it is, and with its markup
// characters escaped.
void add_forms(const std::string& secret, std::vector<std::string>& out) {
    if (secret.empty()) return;
    out.push_back(secret);
    std::string escaped;
    for (char c : secret) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    if (escaped != secret) out.push_back(escaped);
}

// Replaces every occurrence of `secret` in `text` by "****", in one pass over the text (a
// replacement in place for each would move the rest of the text every time: a dump full of a
// short secret would take quadratic time).
void mask_every(std::string& text, const std::string& secret) {
    size_t at = text.find(secret);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (at != std::string::npos) {
        out.append(text, from, at - from);
        out += "****";
        from = at + secret.size();
        at = text.find(secret, from);
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
}

// The texts of secret elements whose every occurrence elsewhere is masked too, at most: a dump
// of thousands of secret elements would otherwise be searched once for each.
constexpr size_t ECHOED_TEXTS_MAX = 64;

void collect_secret_params(const SoapParam& p, std::vector<std::string>& out) {
    if (!p.value.empty() && is_secret_name(p.name)) out.push_back(p.value);
    for (const SoapParam& child : p.get_array()) collect_secret_params(child, out);
}

}  // namespace

std::vector<std::string> known_secrets(const RequestInfo& request, const ClientContext& client,
                                       const CallSettings& settings) {
    std::vector<std::string> out;
    for (int i = 0; i < request.get_param_count(); ++i)
        collect_secret_params(request.get_param(i), out);
    if (!client.user_token.empty()) out.push_back(client.user_token);
    if (!settings.proxy.pass.empty()) out.push_back(settings.proxy.pass);
    return out;
}

std::string CallFrame::mask_secrets(const std::string& xml, const std::vector<std::string>& known) {
    std::vector<std::string> texts;
    std::string out = mask_secret_elements(xml, texts);
    // Every occurrence of a secret, wherever it stands (another element's text, an attribute,
    // a fault string): the ones the client knows, and the ones the secret elements held.
    std::vector<std::string> forms;
    for (const std::string& s : known) add_forms(s, forms);
    std::set<std::string> echoed;  // the first distinct ones, in the dump's order
    for (const std::string& s : texts) {
        if (echoed.size() >= ECHOED_TEXTS_MAX) break;
        if (echoed.insert(s).second) forms.push_back(s);
    }
    std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();  // a secret inside a longer one is not masked first
    });
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    for (const std::string& s : forms) {
        if (s.empty() || s == "****") continue;
        mask_every(out, s);
    }
    // A dump cut inside a secret shows the start of it.
    for (const std::string& s : forms) {
        if (s.empty()) continue;
        for (size_t n = std::min(s.size() - 1, out.size()); n > 0; --n) {
            if (out.compare(out.size() - n, n, s, 0, n) == 0) {
                out.replace(out.size() - n, n, "****");
                break;
            }
        }
    }
    return out;
}

std::string CallFrame::mask_secret_elements(const std::string& xml,
                                            std::vector<std::string>& texts) {
    // The text of a leaf element whose local name names a password, a token or the security
    // header's user name is replaced; the element itself stays visible. One pass over the
    // tags: this runs on every answer while the log is read.
    auto is_name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
               c == ':';
    };
    std::string out;
    out.reserve(xml.size());
    size_t copied = 0;
    size_t at = xml.find('<');
    while (at != std::string::npos) {
        size_t name_end = at + 1;
        while (name_end < xml.size() && is_name_char(xml[name_end])) ++name_end;
        const size_t close = xml.find('>', at + 1);
        if (close == std::string::npos) break;  // the dump ends inside a tag
        const bool start_tag = name_end > at + 1 && xml[close - 1] != '/' &&
                               (xml[name_end] == '>' ||
                                std::isspace(static_cast<unsigned char>(xml[name_end])));
        const size_t text_begin = close + 1;
        const size_t next = xml.find('<', text_begin);
        if (start_tag) {
            std::string name = xml.substr(at + 1, name_end - at - 1);
            const size_t colon = name.rfind(':');
            if (colon != std::string::npos) name.erase(0, colon + 1);
            const size_t text_end = next == std::string::npos ? xml.size() : next;
            // Whatever the element's text is followed by (its closing tag, another element, or
            // the end of a dump cut anywhere, also on the "<" of the closing tag), it is the
            // secret; only the white space that lays out a container is left as it is.
            bool has_text = false;
            for (size_t i = text_begin; i < text_end && !has_text; ++i)
                has_text = !std::isspace(static_cast<unsigned char>(xml[i]));
            if (has_text && !name.empty() && is_secret_name(name)) {
                texts.push_back(xml.substr(text_begin, text_end - text_begin));
                out.append(xml, copied, text_begin - copied);
                out += "****";
                copied = text_end;
            }
        }
        at = next;
    }
    out.append(xml, copied, std::string::npos);
    return out;
}

// --- CallFrame -----------------------------------------------------------------------------

namespace {
constexpr size_t RECV_DUMP_BYTES = 1100;  // eleven pieces of 100 bytes
constexpr unsigned MAX_NESTING = 100;     // the schema's answers nest fewer than 20 levels
}

struct soap* new_soap_context() {
    init_tls_once();
    struct soap* ctx = soap_new1(SOAP_C_UTFSTRING);
    if (ctx) soap_set_omode(ctx, SOAP_C_UTFSTRING);
    return ctx;
}

void setup_tls(struct soap* ctx, const CallSettings& s) {
    const char* cafile = s.ca_file.empty() ? nullptr : s.ca_file.c_str();
    const char* capath = s.ca_dir.empty() ? nullptr : s.ca_dir.c_str();
    if (!cafile && !capath) capath = "/etc/ssl/certs";  // the system's CA store
    // The device's certificate and name are verified, and nothing older than TLS 1.2 is
    // spoken, whatever the host's OpenSSL would still accept.
    if (soap_ssl_client_context(ctx,
                                SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION | SOAP_TLSv1_2 |
                                    SOAP_TLSv1_3,
                                nullptr, nullptr, cafile, capath, nullptr) != SOAP_OK) {
        LogManager::log().puts(Log::ERR, "CallFrame: TLS context failed");
        return;
    }
    // A record is read with one read of the socket, not one for its header and one for the
    // rest.
    SSL_CTX_set_read_ahead(ctx->ctx, 1);
}

CallFrame::CallFrame(const RequestInfo& request, Call& call)
    : call_(call), client_(call.client), request_(request), endpoint_(request.get_soap_uri()),
      session_(call.session) {
    if (session_) {
        ctx_ = session_->begin(endpoint_, call_.settings);
    } else {
        ctx_ = new_soap_context();
        if (endpoint_.compare(0, 6, "https:") == 0) setup_tls(ctx_, call_.settings);
    }
    // Both tables of the library have the same content: calls go out as SOAP 1.2 whatever the
    // SOAP 1.1 flag says.
    install_namespaces();
    // A request is written once, into memory, and sent with its length when whole; the stack's
    // default writes it twice, first only to count its length.
    ctx_->omode = (ctx_->omode & ~SOAP_IO) | SOAP_IO_STORE;
    // A peer that resets the connection while we write must not raise SIGPIPE in the host.
    ctx_->socket_flags = MSG_NOSIGNAL;
    ctx_->user = this;
    orig_recv_ = ctx_->frecv;
    orig_send_ = ctx_->fsend;
    orig_open_ = ctx_->fopen;
    bounded_io_ = uses_stack_io(ctx_);
    ctx_->frecv = &CallFrame::capture_recv;
    ctx_->fsend = &CallFrame::capture_send;
    ctx_->fopen = &CallFrame::open_connection;
    orig_poll_ = ctx_->fpoll;
    if (bounded_io_) ctx_->fpoll = &CallFrame::poll_connection;
    bounds_ = session_ ? &session_->socket_bounds() : &own_bounds_;
    orig_parse_header_ = ctx_->fparsehdr;
    ctx_->fparsehdr = &CallFrame::check_header;
    apply_proxy();
    // Bounds on what a device can make the client wait for or hold: time-outs, the size of one
    // answer, and a nesting depth far beyond the schema's (the stack's own default would let a
    // hostile answer exhaust the stack).
    const CallSettings& limits = call_.settings;
    // An answer that carries pictures or a stored-data file may take long as a whole on a
    // slow link while its bytes keep coming: for those the io time-out bounds each wait for
    // the next byte only, and the answer's size is bounded instead. Every other answer is
    // small, and the time-out bounds it as a whole too, so that a device that trickles one
    // byte now and then cannot hold the worker.
    const bool transfer = (operation(request.get_service_id()).flags & OP_TRANSFER) != 0;
    ctx_->connect_timeout = static_cast<int>(limits.connect_timeout_sec);
    ctx_->recv_timeout = static_cast<int>(limits.io_timeout_sec);
    ctx_->send_timeout = static_cast<int>(limits.io_timeout_sec);
    ctx_->transfer_timeout = transfer ? 0 : static_cast<int>(limits.io_timeout_sec);
    ctx_->recv_maxlength = transfer ? limits.transfer_limit_bytes : limits.answer_limit_bytes;
    ctx_->maxlevel = MAX_NESTING;
}

CallFrame::~CallFrame() {
    // The descriptor may be closed below and its number reused: an abort must not reach it.
    call_.aborts().forget_socket();
    if (session_) {
        // An aborted exchange may have left its connection anywhere in an answer.
        session_->end(call_.settings.keep_alive && !call_.aborts().aborted());
        return;
    }
    soap_destroy(ctx_);
    soap_end(ctx_);
    soap_free(ctx_);
}

void CallFrame::install_namespaces() {
    soap_set_namespaces(ctx_, namespace_table(call_.settings.vendor_namespace_base));
}

const char* CallFrame::action(const char* operation) {
    action_ = ResultInfo::get_name_space(request_.get_service_id(),
                                         call_.settings.vendor_namespace_base.c_str());
    action_ += "/";
    action_ += operation;
    return action_.c_str();
}

void CallFrame::prepare() {
    answer_bytes_ = 0;
    peer_closed_ = false;
    length_.reset();
    at_announced_end_ = false;
    // A call's request starts its messages afresh; nothing of an earlier call that failed
    // while it wrote is held back for this one.
    bounds_->phase = SocketBounds::NONE;
    bounds_->pending.clear();
    if (client_.user_token.empty()) {
        ctx_->header = nullptr;
        return;
    }
    auto* header = soap_new_SOAP_ENV__Header(ctx_);
    header->wsse__Security = soap_new__wsse__Security(ctx_);
    header->wsse__Security->UsernameToken = soap_new__wsse__UsernameToken(ctx_);
    header->wsse__Security->UsernameToken->Username = soap_strdup(ctx_, client_.user_token.c_str());
    ctx_->header = header;
}

void CallFrame::apply_proxy() {
    const ProxySettings& proxy = call_.settings.proxy;
    const bool use = proxy.use && !proxy.host.empty();
    // The strings live in the request's settings, as long as the exchange.
    ctx_->proxy_host = use ? proxy.host.c_str() : nullptr;
    const int port = use ? std::atoi(proxy.port.c_str()) : 0;
    ctx_->proxy_port = port > 0 ? port : 8080;
    ctx_->proxy_userid = use && proxy.auth ? proxy.user.c_str() : nullptr;
    ctx_->proxy_passwd = use && proxy.auth ? proxy.pass.c_str() : nullptr;
    orig_header_ = ctx_->fposthdr;
    ctx_->fposthdr = &CallFrame::capture_header;
}

int CallFrame::capture_header(struct soap* ctx, const char* key, const char* value) {
    auto* self = static_cast<CallFrame*>(ctx->user);
    // The stack repeats the proxy's credentials inside a TLS tunnel, where only the device
    // reads them: they go to the proxy alone, on the CONNECT (sent before TLS starts).
    if (ctx->ssl && key && strcasecmp(key, "Proxy-Authorization") == 0) return SOAP_OK;
    return self->orig_header_(ctx, key, value);
}

int CallFrame::check_header(struct soap* ctx, const char* key, const char* value) {
    auto* self = static_cast<CallFrame*>(ctx->user);
    // The stack allocates the length an answer announces before the answer limit has a say
    // (for the statuses whose body it reads as a plain HTTP body): an announced length past the
    // limit ends the exchange here, before anything is allocated for it.
    // The key is matched as the stack matches it, which takes any character where the name
    // has its "-".
    if (key && value && soap_tag_cmp(key, "Content-Length") == 0) {
        errno = 0;
        char* end = nullptr;
        const unsigned long long length = std::strtoull(value, &end, 10);
        if (errno == ERANGE || (ctx->recv_maxlength && length > ctx->recv_maxlength)) {
            LogManager::log().puts(Log::ERR, "%s: the answer announces %s bytes, more than the "
                                   "limit of %llu", self->request_.get_soap_method().c_str(),
                                   value, static_cast<unsigned long long>(ctx->recv_maxlength));
            return ctx->error = SOAP_EOM;
        }
    }
    return self->orig_parse_header_(ctx, key, value);
}

bool CallFrame::reuses_connection() {
    just_polled_ = false;
    if (!soap_valid_socket(ctx_->socket)) return false;
    if (ctx_->fpoll(ctx_) == SOAP_OK) {
        // The stack checks the connection again as the call starts, a moment later.
        just_polled_ = true;
        return true;
    }
    soap_force_closesock(ctx_);
    return false;
}

int CallFrame::poll_connection(struct soap* ctx) {
    auto* self = static_cast<CallFrame*>(ctx->user);
    if (self->just_polled_) {
        self->just_polled_ = false;
        return SOAP_OK;
    }
    return poll_kept(ctx, self->orig_poll_);
}

bool CallFrame::closed_before_answer(int status) const {
    return status != SOAP_OK && answer_bytes_ == 0 && peer_closed_ && !call_.aborts().aborted();
}

bool CallFrame::may_resend() const {
    return (operation(request_.get_service_id()).flags & OP_READS) != 0;
}

void CallFrame::note_unanswered() {
    LogManager::log().puts(Log::ERR, "%s: %s; not sent again", request_.get_soap_method().c_str(),
                           CLOSED_WITHOUT_ANSWER);
    call_.failure_text = CLOSED_WITHOUT_ANSWER;
}

void CallFrame::prepare_resend() {
    soap_force_closesock(ctx_);
    stream_ended_ = false;
    received_.clear();
    prepare();
}

namespace {
// After a read that ended the stream or a write that failed: whether the peer closed the
// connection, as opposed to a time-out, which leaves it open and silent.
bool peer_has_closed(struct soap* ctx) {
    if (ctx->errnum == ECONNRESET || ctx->errnum == EPIPE) return true;
    if (!soap_valid_socket(ctx->socket)) return false;
    char byte;
    const ssize_t got = ::recv(ctx->socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE));
}
}  // namespace

SOAP_SOCKET CallFrame::open_connection(struct soap* ctx, const char* endpoint, const char* host,
                                       int port) {
    auto* self = static_cast<CallFrame*>(ctx->user);
    // A new connection may get the descriptor number of a closed one: nothing noted of that
    // one applies, neither during the connect (a proxy's CONNECT) nor after it.
    *self->bounds_ = SocketBounds{};
    const SOAP_SOCKET fd = self->orig_open_(ctx, endpoint, host, port);
    *self->bounds_ = SocketBounds{};
    return fd;
}

size_t CallFrame::capture_recv(struct soap* ctx, char* buf, size_t len) {
    auto* self = static_cast<CallFrame*>(ctx->user);
    if (self->stream_)
        return self->stream_->read(buf, len, &CallFrame::connection_recv, self, ctx->recv_maxlength);
    return connection_recv(self, buf, len);
}

size_t CallFrame::connection_recv(void* frame, char* buf, size_t len) {
    auto* self = static_cast<CallFrame*>(frame);
    struct soap* ctx = self->ctx_;
    self->call_.aborts().note_socket(ctx->socket);
    if (self->call_.aborts().aborted()) return 0;
    // The connection's reads are bounded by the kernel (socket_io.h); anything else the stack
    // reads from goes through its own reader.
    // Reads stop at the end of the body the answer's head announced: a message that is not
    // complete by then ends there, at once, instead of waiting for bytes that are not its own.
    const size_t want = self->length_.cap(len);
    size_t n = 0;
    if (want == 0) {
        self->at_announced_end_ = true;
    } else {
        n = self->bounded_io_ && soap_valid_socket(ctx->socket) && !ctx->is
                ? bounded_recv(ctx, *self->bounds_, buf, want)
                : self->orig_recv_(ctx, buf, want);
        n = self->length_.take(buf, n);
    }
    if (n == 0) {
        self->stream_ended_ = true;
        if (self->answer_bytes_ == 0) self->peer_closed_ = peer_has_closed(ctx);
    }
    self->answer_bytes_ += n;
    if (n > 0)
        AnswerCounter::set(self->request_, self->length_.body_read(), self->length_.announced());
    if (n > 0 && self->received_.size() < RECV_DUMP_BYTES)
        self->received_.append(buf, std::min(n, RECV_DUMP_BYTES - self->received_.size()));
    return n;
}

int CallFrame::capture_send(struct soap* ctx, const char* buf, size_t len) {
    auto* self = static_cast<CallFrame*>(ctx->user);
    self->call_.aborts().note_socket(ctx->socket);
    if (self->call_.aborts().aborted()) return SOAP_EOF;
    self->length_.reset();  // what is read next answers what is written now
    if (self->stream_) self->stream_->reset();
    AnswerCounter::start(self->request_);
    const int rc = self->bounded_io_ && soap_valid_socket(ctx->socket) && !ctx->os
                       ? bounded_send(ctx, *self->bounds_, buf, len)
                       : self->orig_send_(ctx, buf, len);
    if (rc != SOAP_OK && self->answer_bytes_ == 0) self->peer_closed_ = peer_has_closed(ctx);
    return rc;
}

int CallFrame::finish(int status) {
    log_received();
    // A time-out, an answer over the limit and a connection the device closed all read as an
    // end of stream; the stack's own text says which it can tell (an abort by a stop is none).
    if (status != SOAP_OK && at_announced_end_ && !call_.aborts().aborted()) {
        LogManager::log().puts(Log::ERR,
                               "%s: the answer ends before its message does, at the "
                               "length its head announced",
                               request_.get_soap_method().c_str());
    } else if (status == SOAP_EOF && !call_.aborts().aborted()) {
        soap_set_fault(ctx_);
        const char* why = soap_fault_string(ctx_);
        LogManager::log().puts(Log::ERR, "%s: %s", request_.get_soap_method().c_str(),
                               why ? why : "end of stream");
    }
    // The stack keeps the request's method in the same field until an answer's status line
    // replaces it, so only an HTTP status counts.
    const int http = ctx_->status;
    call_.http_status = http >= 100 && http <= 599 ? http : 0;
    // When the stream ends inside the envelope's start tag of a successful answer, the stack
    // reports the answer's own status ("200 OK") as its error; the answer was cut short like
    // any other that ends early.
    const bool ended_early = stream_ended_;
    stream_ended_ = false;
    // A failed call may leave its connection anywhere in an answer: never reuse it; nor one
    // whose answer left bytes of its announced body unread, or sent bytes past it.
    if (status != SOAP_OK || length_.body_unread() || length_.overrun()) soap_force_closesock(ctx_);
    at_announced_end_ = false;
    if (ended_early && status != SOAP_OK && status == http && http >= 200 && http <= 299)
        return SOAP_EOF;
    return status;
}

void CallFrame::log_received() {
    Log& log = LogManager::log();
    if (!log.is_active(Log::INFO)) {
        received_.clear();
        return;
    }
    std::string text = mask_secrets(received_, known_secrets(request_, client_, call_.settings));
    // CR LF shows as two blanks; a lone CR or LF as one, so that what the device sent can
    // never start a log line of its own.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    for (size_t offset = 0; offset <= 1000; offset += 100) {
        std::string piece = offset < text.size() ? text.substr(offset, 100) : std::string();
        log.puts(Log::INFO, ">>> RECV <%s>", piece.c_str());
    }
    received_.clear();
}

void CallFrame::fail(ResultInfo& result, int device_result) {
    result.set_result_code(RESULT_SOAP_ERROR, 0, nullptr);
    call_.fault.set_error_code(device_result);
    call_.fault.set_fault_code("soapenv:Client");
    call_.fault.set_fault_string(request_.get_soap_method().c_str());
    call_.fault_written = true;
}

void complete_exchange(ResultInfo& result, int status, bool map_redirect) {
    if (status == 401) result.set_result_code(RESULT_TIMEOUT_OR_SSL_ERROR, 0, nullptr);
    else if (status == 307 && map_redirect) result.set_result_code(RESULT_REDIRECTED, 0, nullptr);
    if (status > 0)
        LogManager::log().puts(Log::ERR, "gSOAP error code[%s]",
                               SoapConst::get_gsoap_ret_code_str(status));
}

void perform_exchange(ResultInfo& result, RequestInfo& request, Call& call) {
    const Operation& op = operation(request.get_service_id());
    if (op.trace) LogManager::log().puts(Log::FINE, "%s", op.trace);
    if (!op.exchange) return;
    call.http_status = 0;
    const int status = op.exchange(result, request, call);
    result.set_exchange_status(status, call.http_status);
    complete_exchange(result, status, (op.flags & OP_KEEP_REDIRECT) == 0);
}

bool perform_exchange(ResultInfo& result, RequestInfo& request) {
    const Operation& op = operation(request.get_service_id());
    if (!op.make_result) return false;
    // An exchange fills the class its row makes, and nothing else.
    std::unique_ptr<ResultInfo> probe(op.make_result(request));
    const ResultInfo& made = *probe;
    if (typeid(made) != typeid(result)) return false;
    ClientContext own;
    Call call{own, own.settings()};
    // This runs on the host's thread, not a worker's.
    const SigpipeBlock no_sigpipe;
    perform_exchange(result, request, call);
    return true;
}

}  // namespace detail
}  // namespace corvane
