#include "engine/soap_session.h"

#include "engine/call_frame.h"
#include "stdsoap2.h"

namespace corvane {
namespace detail {

std::string endpoint_origin(const std::string& endpoint) {
    const size_t scheme_end = endpoint.find("://");
    if (scheme_end == std::string::npos) return endpoint;
    return endpoint.substr(0, endpoint.find('/', scheme_end + 3));
}

SoapSession::~SoapSession() { free_context(); }

void SoapSession::free_context() {
    if (!ctx_) return;
    soap_force_closesock(ctx_);
    soap_destroy(ctx_);
    soap_end(ctx_);
    soap_free(ctx_);
    ctx_ = nullptr;
}

struct soap* SoapSession::begin(const std::string& endpoint, const CallSettings& settings) {
    const bool tls = endpoint.compare(0, 6, "https:") == 0;
    if (ctx_ && (tls != tls_ || (tls && (settings.ca_file != ca_file_ || settings.ca_dir != ca_dir_))))
        free_context();
    if (!ctx_) {
        ctx_ = new_soap_context();
        if (!ctx_) return nullptr;
        in_use_ = false;
        base_imode_ = ctx_->imode;
        base_omode_ = ctx_->omode;
        stack_recv_ = ctx_->frecv;
        stack_send_ = ctx_->fsend;
        stack_open_ = ctx_->fopen;
        stack_poll_ = ctx_->fpoll;
        stack_header_ = ctx_->fposthdr;
        stack_parse_header_ = ctx_->fparsehdr;
        tls_ = tls;
        ca_file_ = settings.ca_file;
        ca_dir_ = settings.ca_dir;
        if (tls) setup_tls(ctx_, settings);
    }
    // Through a proxy, the connection goes to the proxy (and a tunnel on it to the device).
    std::string origin = endpoint_origin(endpoint);
    if (settings.proxy.use) origin += " via " + settings.proxy.host + ":" + settings.proxy.port;
    // A connection serves one device: another endpoint gets a connection of its own.
    if (origin != origin_) {
        soap_force_closesock(ctx_);
        origin_ = origin;
    }
    // What an earlier exchange may have left behind: its allocations (unless end() freed them
    // already), modes (attachments), header and status. The stack clears credentials and extra
    // headers by itself.
    if (in_use_) {
        soap_destroy(ctx_);
        soap_end(ctx_);
    }
    in_use_ = true;
    // Kept connections need the flag in both directions; without it the stack sends
    // "Connection: close" and closes after each call.
    const int keep_mode = settings.keep_alive ? SOAP_IO_KEEPALIVE : 0;
    if (!settings.keep_alive) soap_force_closesock(ctx_);
    ctx_->imode = base_imode_ | keep_mode;
    ctx_->omode = base_omode_ | keep_mode;
    ctx_->header = nullptr;
    ctx_->status = 0;
    ctx_->error = SOAP_OK;
    put_back_stack_io();
    return ctx_;
}

void SoapSession::end(bool keep) {
    if (!ctx_) return;
    soap_destroy(ctx_);
    soap_end(ctx_);
    in_use_ = false;
    // The proxy's strings belonged to the request's settings.
    ctx_->proxy_host = nullptr;
    ctx_->proxy_userid = nullptr;
    ctx_->proxy_passwd = nullptr;
    put_back_stack_io();
    ctx_->header = nullptr;
    if (!keep) soap_force_closesock(ctx_);
    last_used_ = std::chrono::steady_clock::now();
}

void SoapSession::put_back_stack_io() {
    ctx_->frecv = stack_recv_;
    ctx_->fsend = stack_send_;
    ctx_->fopen = stack_open_;
    ctx_->fpoll = stack_poll_;
    ctx_->fposthdr = stack_header_;
    ctx_->fparsehdr = stack_parse_header_;
    ctx_->user = nullptr;
}

long SoapSession::idle_msec_left() const {
    if (!ctx_ || !soap_valid_socket(ctx_->socket)) return -1;
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - last_used_)
                          .count();
    return idle >= IDLE_CLOSE_MSEC ? 0 : IDLE_CLOSE_MSEC - static_cast<long>(idle);
}

void SoapSession::close_connection() {
    if (ctx_) soap_force_closesock(ctx_);
}

}  // namespace detail
}  // namespace corvane
