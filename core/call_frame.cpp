#include "core/call_frame.h"

#include <corvane/log.h>
#include <corvane/soap_const.h>

#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <regex>

#include "soapH.h"

namespace corvane {
namespace detail {

// --- AbortSlot -----------------------------------------------------------------------------

void AbortSlot::attach(struct soap* ctx) {
    std::lock_guard<std::mutex> lock(mutex_);
    ctx_ = ctx;
    fd_ = -1;
}

void AbortSlot::detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    ctx_ = nullptr;
    fd_ = -1;
}

void AbortSlot::note_socket(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd;
    if (aborted_ && fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void AbortSlot::abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    // Shutting the socket down (not closing it) ends a blocked send or receive at once while
    // the descriptor stays the worker's to close.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    aborted_cv_.notify_all();
}

bool AbortSlot::wait_for_abort(long msec) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return aborted_cv_.wait_for(lock, std::chrono::milliseconds(msec), [this] { return aborted_; });
}

bool AbortSlot::deliver_unless_aborted(const std::function<void()>& deliver) {
    // Held for the whole delivery: a stop that aborts waits for it to end.
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_) return false;
    deliver();
    return true;
}

bool AbortSlot::aborted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
}

void AbortSlot::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = false;
}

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
    const std::vector<Row> rows = {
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
        {"qvboxinfo", vendor_base + "/ws/qv-wsdl/setting/box_information", nullptr},
        {"qvsavedata", vendor_base + "/ws/qv-wsdl/job/stored_data_operation", nullptr},
        {"qvauth", vendor_base + "/ws/qv-wsdl/security/authentication_authorization", nullptr},
        {"qvuserlist", vendor_base + "/ws/qv-wsdl/setting/user_list", nullptr},
        {"qvaddrbook", vendor_base + "/ws/qv-wsdl/setting/address_book", nullptr},
    };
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
    // The text of a leaf element whose local name names a password, a token or the security
    // header's user name is replaced; the element itself stays visible.
    static const std::regex secret(
        R"((<(?:[A-Za-z_][\w.\-]*:)?([A-Za-z_][\w.\-]*)(?:\s[^>]*)?>)([^<]*)(</))");
    std::string out;
    auto begin = std::sregex_iterator(xml.begin(), xml.end(), secret);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!is_secret_name(m[2].str()) || m[3].length() == 0) continue;
        out.append(xml, last, static_cast<size_t>(m.position(3)) - last);
        out += "****";
        last = static_cast<size_t>(m.position(3) + m.length(3));
    }
    out.append(xml, last, std::string::npos);
    // The dump may end inside a secret element whose closing tag was not captured.
    static const std::regex open_tail(R"(<(?:[A-Za-z_][\w.\-]*:)?([A-Za-z_][\w.\-]*)(?:\s[^>]*)?>([^<]+)$)");
    std::smatch tail;
    if (std::regex_search(out, tail, open_tail) && is_secret_name(tail[1].str()))
        out.replace(static_cast<size_t>(tail.position(2)), static_cast<size_t>(tail.length(2)), "****");
    return out;
}

// --- CallFrame -----------------------------------------------------------------------------

namespace {
constexpr size_t RECV_DUMP_BYTES = 1100;  // eleven pieces of 100 bytes
}

CallFrame::CallFrame(const RequestInfo& request)
    : state_(current_state()), request_(request), endpoint_(request.get_soap_uri()) {
    init_tls_once();
    ctx_ = soap_new1(SOAP_C_UTFSTRING);
    soap_set_omode(ctx_, SOAP_C_UTFSTRING);
    // Both tables of the library have the same content: calls go out as SOAP 1.2 whatever the
    // SOAP 1.1 flag says.
    soap_set_namespaces(ctx_, namespace_table(state_.vendor_namespace_base));
    // A peer that resets the connection while we write must not raise SIGPIPE in the host.
    ctx_->socket_flags = MSG_NOSIGNAL;
    ctx_->user = this;
    orig_recv_ = ctx_->frecv;
    orig_send_ = ctx_->fsend;
    ctx_->frecv = &CallFrame::capture_recv;
    ctx_->fsend = &CallFrame::capture_send;
    if (endpoint_.compare(0, 6, "https:") == 0) {
        const char* cafile = state_.ca_file.empty() ? nullptr : state_.ca_file.c_str();
        const char* capath = state_.ca_dir.empty() ? nullptr : state_.ca_dir.c_str();
        if (!cafile && !capath) capath = "/etc/ssl/certs";  // the system's CA store
        if (soap_ssl_client_context(ctx_, SOAP_SSL_DEFAULT, nullptr, nullptr, cafile, capath,
                                    nullptr) != SOAP_OK)
            LogManager::log().puts(Log::ERR, "CallFrame: TLS context failed");
    }
    state_.abort_slot.attach(ctx_);
}

CallFrame::~CallFrame() {
    state_.abort_slot.detach();
    soap_destroy(ctx_);
    soap_end(ctx_);
    soap_free(ctx_);
}

const char* CallFrame::action(const char* operation) {
    action_ = ResultInfo::get_name_space(request_.get_service_id(),
                                         state_.vendor_namespace_base.c_str());
    action_ += "/";
    action_ += operation;
    return action_.c_str();
}

void CallFrame::prepare() {
    if (state_.user_token.empty()) {
        ctx_->header = nullptr;
        return;
    }
    auto* header = soap_new_SOAP_ENV__Header(ctx_);
    header->wsse__Security = soap_new__wsse__Security(ctx_);
    header->wsse__Security->UsernameToken = soap_new__wsse__UsernameToken(ctx_);
    header->wsse__Security->UsernameToken->Username = state_.user_token;
    ctx_->header = header;
}

bool CallFrame::aborted() const { return state_.abort_slot.aborted(); }

size_t CallFrame::capture_recv(struct soap* ctx, char* buf, size_t len) {
    auto* self = static_cast<CallFrame*>(ctx->user);
    self->state_.abort_slot.note_socket(ctx->socket);
    if (self->state_.abort_slot.aborted()) return 0;
    size_t n = self->orig_recv_(ctx, buf, len);
    if (n > 0 && self->received_.size() < RECV_DUMP_BYTES)
        self->received_.append(buf, std::min(n, RECV_DUMP_BYTES - self->received_.size()));
    return n;
}

int CallFrame::capture_send(struct soap* ctx, const char* buf, size_t len) {
    auto* self = static_cast<CallFrame*>(ctx->user);
    self->state_.abort_slot.note_socket(ctx->socket);
    if (self->state_.abort_slot.aborted()) return SOAP_EOF;
    return self->orig_send_(ctx, buf, len);
}

void CallFrame::log_received() {
    std::string text = mask_secrets(received_);
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') text[i] = text[i + 1] = ' ';
    Log& log = LogManager::log();
    for (size_t offset = 0; offset <= 1000; offset += 100) {
        std::string piece = offset < text.size() ? text.substr(offset, 100) : std::string();
        log.puts(Log::INFO, ">>> RECV <%s>", piece.c_str());
    }
    received_.clear();
}

void CallFrame::fail(ResultInfo& result, int device_result) {
    result.set_result_code(RESULT_SOAP_ERROR, 0, nullptr);
    state_.fault.set_error_code(device_result);
    state_.fault.set_fault_code("soapenv:Client");
    state_.fault.set_fault_string(request_.get_soap_method().c_str());
    state_.fault_written = true;
}

void complete_exchange(ResultInfo& result, int status) {
    if (status == 401) result.set_result_code(RESULT_TIMEOUT_OR_SSL_ERROR, 0, nullptr);
    else if (status == 307) result.set_result_code(RESULT_REDIRECTED, 0, nullptr);
    if (status > 0)
        LogManager::log().puts(Log::ERR, "gSOAP error code[%s]",
                               SoapConst::get_gsoap_ret_code_str(status));
}

}  // namespace detail
}  // namespace corvane
