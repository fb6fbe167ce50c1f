#include <corvane/client.h>
#include <corvane/soap_const.h>

#include "core/call_frame.h"
#include "core/client_state.h"
#include "core/param_checker.h"

namespace corvane {

MfpSoapClient::MfpSoapClient()
    : callback_(&default_callback_), state_(std::make_shared<detail::ClientState>()) {
    detail::init_tls_once();
}

MfpSoapClient::~MfpSoapClient() {
    stop_service();
    try {
        LogManager::log().puts(Log::FINE, "MfpSoapClient::~MfpSoapClient() ----- BYE -----");
    } catch (...) {
    }
}

bool MfpSoapClient::set_server(const char* host, bool ssl) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_server(host[%s], ssl[%s])",
                           host ? host : "(null)", ssl ? "true" : "false");
    if (!server_.set_host(host)) return false;
    server_.set_ssl_mode(ssl);
    // The proxy decision needs the resolved address, so it is made here and only here.
    if (proxy_enabled_) proxy_.set_host(server_.get_host(), server_.get_ip());
    return true;
}

void MfpSoapClient::set_proxy_option(bool enable) {
    LogManager::log().puts(Log::INFO, "MfpSoapClient::set_proxy_option([%s])",
                           enable ? "true" : "false");
    proxy_enabled_ = enable;
}

bool MfpSoapClient::is_need_auth_proxy() const {
    return proxy_enabled_ && proxy_.is_need_auth_proxy();
}

bool MfpSoapClient::auth_proxy(const char* user, const char* pass) {
    if (!proxy_enabled_) return false;
    LogManager::log().puts(Log::FINE, "MfpSoapClient::auth_proxy(user[%s], pass[****])",
                           user ? user : "(null)");
    return proxy_.auth(user, pass);
}

void MfpSoapClient::set_proxy_platform(std::shared_ptr<ProxyPlatform> platform) {
    proxy_.set_platform(std::move(platform));
}

bool MfpSoapClient::set_account(bool cert, const char* user, const char* pass) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_account(cert[%s], user[%s] pass[****])",
                           cert ? "true" : "false", user ? user : "(null)");
    if (!SoapParamChecker::check_param_user_account(user, pass)) return false;
    account_ = AccountInfo(cert, user, pass);
    return true;
}

void MfpSoapClient::set_soap_namespace(const char* ns) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_soap_namespace(%s)", ns ? ns : "(null)");
    soap_namespace_ = ns ? ns : "";
}

void MfpSoapClient::set_download_dir(const char* dir) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_download_dir(%s)", dir ? dir : "(null)");
    download_dir_ = dir ? dir : "";
}

void MfpSoapClient::set_vendor_namespace_base(const char* base) {
    state_->vendor_namespace_base =
        base && *base ? base : ResultInfo::default_vendor_namespace_base();
}
const char* MfpSoapClient::get_vendor_namespace_base() const {
    return state_->vendor_namespace_base.c_str();
}

void MfpSoapClient::set_ssl_ca(const char* ca_file, const char* ca_dir) {
    state_->ca_file = ca_file ? ca_file : "";
    state_->ca_dir = ca_dir ? ca_dir : "";
}
const char* MfpSoapClient::get_ssl_ca_file() const { return state_->ca_file.c_str(); }
const char* MfpSoapClient::get_ssl_ca_dir() const { return state_->ca_dir.c_str(); }

void MfpSoapClient::set_engine_factory(EngineFactory factory) {
    state_->engine_factory = std::move(factory);
}

void MfpSoapClient::set_soap_toolkit(const char* which) { state_->soap_toolkit = which ? which : ""; }

SoapWrapper* MfpSoapClient::create_engine() {
    return state_->engine_factory ? state_->engine_factory()
                                  : create_soap_wrapper(state_->soap_toolkit.c_str());
}

bool MfpSoapClient::start_service(unsigned) {
    LogManager::log().puts(Log::INFO, "### SOAP-START: MfpSoapClient::start_service()");
    if (!server_.is_valid()) {
        LogManager::log().puts(Log::ERR, "Can't StartService: hostname is empty.");
        return false;
    }
    // Exactly one worker: the requests of one device are executed in order.
    return controller_.start(*this, 1);
}

void MfpSoapClient::stop_service() {
    if (!controller_.is_run()) return;
    LogManager::log().puts(Log::INFO, "### SOAP-STOP: MfpSoapClient::stop_service()");
    controller_.stop();
    LogManager::log().puts(Log::FINE, "MfpSoapClient::stop_service() ...done");
}

bool MfpSoapClient::cancel_request(int id) {
    LogManager::log().puts(Log::INFO, "### SOAP-API: MfpSoapClient::cancel_request(id[%d])", id);
    if (queue_.cancel(id)) return true;
    bool ok = controller_.cancel_request(id);
    LogManager::log().puts(Log::INFO, "MfpSoapClient::cancel_request() %s", ok ? "OK" : "NG");
    return ok;
}

int MfpSoapClient::run_service(const char* name, SERVICE_ID id, const std::function<bool()>& check,
                               const std::function<void(RequestInfo&)>& fill) {
    Log& log = LogManager::log();
    log.puts(Log::INFO, "### SOAP-API: MfpSoapClient::%s()", name);
    if (!controller_.is_run()) {
        log.puts(Log::ERR, "Service not started.");
        return -1;
    }
    if (check && !check()) return -1;
    const bool ssl = server_.get_ssl_mode();
    const char* server = server_.get_server();
    auto* request = new RequestInfo(id, request_id_.get_id(), server, ssl);
    if (fill) fill(*request);
    const int req_id = request->get_req_id();
    queue_.push(request);
    return req_id;
}

int MfpSoapClient::service_box_get_info(const BoxHandle& handle) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) {
                if (handle.get_type() == BOX_TYPE_USER || handle.get_type() == BOX_TYPE_FAX_CONFIDENTIAL_RX)
                    return true;
                msg = "[BoxType] -  value is invalid";
                return false;
            });
    };
    return run_service("service_box_get_info", SID_GET_DETAIL_BOX_INFORMATION, check,
                       [&](RequestInfo& r) {
                           SoapParam id("identification_information");
                           id.add_child("type", handle.get_type_str(), VT_EMPTY);
                           id.add_child("number", handle.get_no(), VT_EMPTY);
                           id.add_child("password", handle.get_pass(), VT_EMPTY);
                           r.add_param(id);
                       });
}

int MfpSoapClient::service_get_pollingbox_information() {
    return run_service("service_get_pollingbox_information", SID_GET_POLLINGBOX_INFORMATION,
                       nullptr, nullptr);
}

int MfpSoapClient::service_get_authentication_status() {
    return run_service("service_get_authentication_status", SID_GET_AUTHENTICATION_STATUS, nullptr,
                       nullptr);
}

}  // namespace corvane
