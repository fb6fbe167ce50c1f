#include <corvane/client.h>
#include <corvane/outcome.h>
#include <corvane/soap_const.h>

#include <climits>
#include <cstring>

#include "core/client_context.h"
#include "core/param_checker.h"
#include "core/refusal.h"
#include "records/wire_texts.h"
#include "engine/call_frame.h"
#include "facade/facade_params.h"
#include "services/user/login_cipher.h"

namespace corvane {

std::shared_ptr<detail::ClientContext> detail::context_of(const MfpSoapClient& client) {
    return client.context_;
}

namespace {
// The waiter of the waited call this thread is queueing, taken by the service call's frame.
thread_local std::shared_ptr<detail::Waiter> t_pending_waiter;
}  // namespace

int MfpSoapClient::submit_waited(const std::shared_ptr<detail::Waiter>& waiter,
                                 const std::function<int()>& submit) {
    int id;
    std::string reason;
    {
        const detail::RefusalCapture capture;
        t_pending_waiter = waiter;
        id = submit ? submit() : -1;
        t_pending_waiter.reset();
        reason = capture.text();
    }
    if (id < 0) waiter->refused(reason);
    return id;
}

void MfpSoapClient::wait_waited(const std::shared_ptr<detail::Waiter>& waiter,
                                const std::function<int()>& submit,
                                std::chrono::milliseconds timeout) {
    if (detail::Waiter::on_worker_thread()) {
        // The worker would wait for itself.
        static const char* const reason =
            "A blocking wait cannot run on the worker thread: use future() or then().";
        LogManager::log().puts(Log::ERR, "%s", reason);
        waiter->refused(reason);
        return;
    }
    const int id = submit_waited(waiter, submit);
    if (id < 0 || waiter->wait_for(timeout)) return;
    if (waiter->give_up()) {
        // The time-out cancels what it waited for; the results so far stay with the waiter.
        context_->take_waiter(id);
        cancel_request(id);
    }
}

MfpSoapClient::MfpSoapClient()
    : login_key_text7_(login::DEFAULT_KEY_TEXT7),
      login_key_text8_(login::DEFAULT_KEY_TEXT8),
      context_(std::make_shared<detail::ClientContext>()) {
    context_->queue = &queue_;
    context_->set_callback(&default_callback_);
    detail::init_tls_once();
}

MfpSoapClient::~MfpSoapClient() {
    stop_service();
    // Requests still queued are discarded without a result; a future or a blocked wait for
    // one learns that the client went, a handler runs no more (as a callback would not).
    for (const std::shared_ptr<detail::Waiter>& w : context_->take_all_waiters())
        if (w->finish(Ending::STOPPED) && w->form() != detail::Waiter::Form::HANDLER) w->run_end();
    try {
        LogManager::log().puts(Log::FINE, "MfpSoapClient::~MfpSoapClient() ----- BYE -----");
    } catch (...) {
    }
}

bool MfpSoapClient::set_server(const char* host, bool ssl) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_server(host[%s], ssl[%s])",
                           host ? host : "(null)", ssl ? "true" : "false");
    // A complete endpoint is used as it is: one that names plain HTTP cannot give the TLS the
    // host asked for, and must not quietly go without it.
    if (ssl && host && std::strncmp(host, "http:", 5) == 0) {
        LogManager::log().puts(Log::ERR,
                               "MfpSoapClient::set_server() TLS asked for a plain HTTP endpoint");
        return false;
    }
    std::lock_guard<std::mutex> lock(config_mutex_);
    if (!server_.set_host(host)) return false;
    server_.set_ssl_mode(ssl);
    // The proxy decision needs the resolved address, so it is made here and only here.
    if (proxy_enabled_) proxy_.set_host(server_.get_host(), server_.get_ip());
    publish_proxy();
    return true;
}

void MfpSoapClient::publish_proxy() {
    detail::ProxySettings p;
    p.use = proxy_enabled_ && proxy_.is_use_proxy();
    if (p.use) {
        p.host = proxy_.get_proxy();
        p.port = proxy_.get_port();
        p.auth = proxy_.is_auth_proxy() && *proxy_.get_user();
        if (p.auth) {
            p.user = proxy_.get_user();
            p.pass = proxy_.get_pass();
        }
    }
    context_->update([&](detail::CallSettings& s) { s.proxy = std::move(p); });
}

void MfpSoapClient::set_proxy_option(bool enable) {
    LogManager::log().puts(Log::INFO, "MfpSoapClient::set_proxy_option([%s])",
                           enable ? "true" : "false");
    std::lock_guard<std::mutex> lock(config_mutex_);
    proxy_enabled_ = enable;
    publish_proxy();
}

bool MfpSoapClient::is_need_auth_proxy() const {
    std::lock_guard<std::mutex> lock(config_mutex_);
    return proxy_enabled_ && proxy_.is_need_auth_proxy();
}

bool MfpSoapClient::auth_proxy(const char* user, const char* pass) {
    std::lock_guard<std::mutex> lock(config_mutex_);
    if (!proxy_enabled_) return false;
    LogManager::log().puts(Log::FINE, "MfpSoapClient::auth_proxy(user[%s], pass[****])",
                           user ? user : "(null)");
    const bool ok = proxy_.auth(user, pass);
    publish_proxy();
    return ok;
}

void MfpSoapClient::set_proxy_platform(std::shared_ptr<ProxyPlatform> platform) {
    std::lock_guard<std::mutex> lock(config_mutex_);
    proxy_.set_platform(std::move(platform));
}

bool MfpSoapClient::set_account(bool cert, const char* user, const char* pass) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_account(cert[%s], user[%s] pass[****])",
                           cert ? "true" : "false", user ? user : "(null)");
    if (!SoapParamChecker::check_param_user_account(user, pass)) return false;
    std::lock_guard<std::mutex> lock(config_mutex_);
    account_ = AccountInfo(cert, user, pass);
    return true;
}

void MfpSoapClient::set_soap_namespace(const char* ns) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_soap_namespace(%s)", ns ? ns : "(null)");
    context_->update([&](detail::CallSettings& s) { s.soap_namespace = ns ? ns : ""; });
}
const char* MfpSoapClient::get_soap_namespace() const {
    return context_->read([](const detail::CallSettings& s) { return s.soap_namespace.c_str(); });
}

void MfpSoapClient::set_download_dir(const char* dir) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_download_dir(%s)", dir ? dir : "(null)");
    context_->update([&](detail::CallSettings& s) { s.download_dir = dir ? dir : ""; });
}
const char* MfpSoapClient::get_download_dir() const {
    return context_->read([](const detail::CallSettings& s) { return s.download_dir.c_str(); });
}

void MfpSoapClient::set_download_check_interval_msec(unsigned msec) {
    context_->update([&](detail::CallSettings& s) { s.download_check_interval_msec = msec; });
}
unsigned MfpSoapClient::get_download_check_interval_msec() const {
    return context_->read([](const detail::CallSettings& s) { return s.download_check_interval_msec; });
}

void MfpSoapClient::user_soap_ver11(bool on) {
    context_->update([&](detail::CallSettings& s) { s.soap11 = on; });
}
bool MfpSoapClient::is_soap_ver11() const {
    return context_->read([](const detail::CallSettings& s) { return s.soap11; });
}

void MfpSoapClient::set_callback(Callback& cb) { context_->set_callback(&cb); }
Callback& MfpSoapClient::get_callback() { return *context_->callback(); }
const Callback& MfpSoapClient::get_callback() const { return *context_->callback(); }
void MfpSoapClient::set_callback_window_handle(HWND hwnd) {
    context_->callback()->set_windows_handle(hwnd);
}

void MfpSoapClient::set_vendor_namespace_base(const char* base) {
    context_->update([&](detail::CallSettings& s) {
        s.vendor_namespace_base = base && *base ? base : ResultInfo::default_vendor_namespace_base();
    });
}
const char* MfpSoapClient::get_vendor_namespace_base() const {
    return context_->read(
        [](const detail::CallSettings& s) { return s.vendor_namespace_base.c_str(); });
}

void MfpSoapClient::set_ssl_ca(const char* ca_file, const char* ca_dir) {
    context_->update([&](detail::CallSettings& s) {
        s.ca_file = ca_file ? ca_file : "";
        s.ca_dir = ca_dir ? ca_dir : "";
    });
}
const char* MfpSoapClient::get_ssl_ca_file() const {
    return context_->read([](const detail::CallSettings& s) { return s.ca_file.c_str(); });
}
const char* MfpSoapClient::get_ssl_ca_dir() const {
    return context_->read([](const detail::CallSettings& s) { return s.ca_dir.c_str(); });
}

void MfpSoapClient::set_timeouts(unsigned connect_sec, unsigned io_sec) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_timeouts(connect[%u], io[%u])",
                           connect_sec, io_sec);
    context_->update([&](detail::CallSettings& s) {
        s.connect_timeout_sec = connect_sec;
        s.io_timeout_sec = io_sec;
    });
}

void MfpSoapClient::set_answer_limit(unsigned long long bytes) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_answer_limit(%llu)", bytes);
    context_->update([&](detail::CallSettings& s) {
        s.answer_limit_bytes = bytes ? bytes : detail::CallSettings().answer_limit_bytes;
    });
}

bool MfpSoapClient::set_login_key_texts(const char* text7, const char* text8) {
    // The texts are key material: the log names the call, never its arguments.
    LogManager::log().puts(Log::INFO, "MfpSoapClient::set_login_key_texts()");
    if (!text7 || !text8 || std::strlen(text7) != login::KEY_TEXT7_LENGTH ||
        std::strlen(text8) != login::KEY_TEXT8_LENGTH) {
        LogManager::log().puts(Log::ERR,
                               "Login key texts refused: they must be of 7 and 8 characters.");
        return false;
    }
    std::lock_guard<std::mutex> lock(config_mutex_);
    login_key_text7_ = text7;
    login_key_text8_ = text8;
    return true;
}

void MfpSoapClient::set_keep_alive(bool keep) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_keep_alive(%s)", keep ? "on" : "off");
    context_->update([&](detail::CallSettings& s) { s.keep_alive = keep; });
}

bool MfpSoapClient::get_keep_alive() const {
    return context_->read([](const detail::CallSettings& s) { return s.keep_alive; });
}

// Read when a worker starts, on the thread that starts it.
void MfpSoapClient::set_engine_factory(EngineFactory factory) {
    context_->engine_factory = std::move(factory);
}

void MfpSoapClient::set_soap_toolkit(const char* which) {
    context_->soap_toolkit = which ? which : "";
}

bool MfpSoapClient::start_service(unsigned) {
    LogManager::log().puts(Log::INFO, "### SOAP-START: MfpSoapClient::start_service()");
    bool valid;
    {
        std::lock_guard<std::mutex> lock(config_mutex_);
        valid = server_.is_valid();
    }
    if (!valid) {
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
    // A waited call that blocks or holds a future ends with the stop: its request, still
    // queued, will not run later. Requests of the callback and of handlers stay queued.
    for (auto& [id, waiter] : context_->take_waiters_ending_at_stop()) {
        queue_.cancel(id);
        if (waiter->finish(Ending::STOPPED)) waiter->run_end();
    }
    LogManager::log().puts(Log::FINE, "MfpSoapClient::stop_service() ...done");
}

TransferProgress MfpSoapClient::get_transfer_progress(int id) {
    return controller_.transfer_progress(id);
}

bool MfpSoapClient::cancel_request(int id) {
    LogManager::log().puts(Log::INFO, "### SOAP-API: MfpSoapClient::cancel_request(id[%d])", id);
    if (queue_.cancel(id)) {
        // A future or a blocked wait learns it now; a handler runs when the worker reaches the
        // request, on the worker thread.
        std::shared_ptr<detail::Waiter> w = context_->take_waiter_ending_at_cancel(id);
        if (w && w->finish(Ending::CANCELLED)) w->run_end();
        return true;
    }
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
    std::unique_ptr<RequestInfo> request;
    {
        std::lock_guard<std::mutex> lock(config_mutex_);
        request = std::make_unique<RequestInfo>(id, request_id_.get_id(), server_.get_server(),
                                                server_.get_ssl_mode());
    }
    if (fill) fill(*request);
    const int req_id = request->get_req_id();
    // A waited call: its waiter is known before the worker can take the request.
    if (std::shared_ptr<detail::Waiter> waiter = std::move(t_pending_waiter)) {
        waiter->queued(req_id);
        context_->add_waiter(req_id, std::move(waiter));
    }
    queue_.push(request.release());
    return req_id;
}

namespace {

const char* on_off(bool on) {
    return detail::ON_OFF_TEXTS[on ? detail::WIRE_ON : detail::WIRE_OFF];
}

// The "information" node of a box record, as creation and modification send it. Creation
// gives "common" an empty "type" node; modification gives it the record's type text.
SoapParam box_information_param(const BoxInfo& info, bool type_text) {
    SoapParam common("common");
    common.add_child("number", info.get_no(), VT_BSTR);
    common.add_child("name", info.get_name(), VT_BSTR);
    common.add_child("owner", info.get_owner_id(), VT_BSTR);
    common.add_child("owner_type", info.get_owner_type_str(), VT_BSTR);
    common.add_child("permission_setting", info.get_security_mode_str(), VT_BSTR);
    if (type_text) common.add_child("type", info.get_type_str(), VT_BSTR);
    else common.add_child("type", nullptr, VT_EMPTY);

    SoapParam information("information");
    information.add_child(common);
    information.add_child("quota_size", std::to_string(info.get_disk_quota()).c_str(), VT_BSTR);
    information.add_child("auto_document_delete", on_off(info.get_preservation_period() != 0),
                          VT_BSTR);
    information.add_child("storage_period",
                          std::to_string(info.get_preservation_period()).c_str(), VT_BSTR);
    information.add_child("over_write", on_off(info.get_overwrite()), VT_BSTR);
    information.add_child("document_count", nullptr, VT_EMPTY);
    information.add_child("used_size", nullptr, VT_EMPTY);
    information.add_child("password", info.get_pass(), VT_BSTR);
    return information;
}

}  // namespace

int MfpSoapClient::service_box_create(const BoxInfo& info) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_info(msg, info); },
            [&](std::string& msg) { return facade::check_box_kind(msg, info.get_type()); });
    };
    return run_service("service_box_create", SID_ADD_BOX, check, [&](RequestInfo& r) {
        r.add_param("type", info.get_type_str(), VT_EMPTY);
        r.add_param(box_information_param(info, false));
    });
}

int MfpSoapClient::service_box_modify(const BoxHandle& handle, const BoxInfo& info) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) { return SoapParamChecker::check_box_info(msg, info); },
            [&](std::string& msg) { return facade::check_box_kind(msg, handle.get_type()); },
            [&](std::string& msg) { return facade::check_box_kind(msg, info.get_type()); });
    };
    return run_service("service_box_modify", SID_UPDATE_BOX_INFORMATION, check,
                       [&](RequestInfo& r) {
                           SoapParam update("information");
                           update.add_child(
                               facade::box_identification(handle, VT_BSTR, "identification"));
                           update.add_child(box_information_param(info, true));
                           r.add_param(update);
                       });
}

int MfpSoapClient::service_box_get_info(const BoxHandle& handle) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) { return facade::check_box_kind(msg, handle.get_type()); });
    };
    return run_service("service_box_get_info", SID_GET_DETAIL_BOX_INFORMATION, check,
                       [&](RequestInfo& r) { r.add_param(facade::box_identification(handle, VT_EMPTY)); });
}

int MfpSoapClient::service_fax_send_box_modify(bool auto_delete, bool overwrite) {
    return run_service("service_fax_send_box_modify", SID_UPDATE_POLLINGBOX_INFORMATION, nullptr,
                       [&](RequestInfo& r) {
                           SoapParam information("information");
                           information.add_child("delete_setting", on_off(auto_delete), VT_EMPTY);
                           information.add_child("over_write", on_off(overwrite), VT_EMPTY);
                           r.add_param(information);
                       });
}

int MfpSoapClient::service_create_box_enum(BOX_TYPE type, unsigned range) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_type(msg, type); },
            [&](std::string& msg) {
                return type == BOX_TYPE_RESERVED || facade::check_box_kind(msg, type);
            });
    };
    return run_service("service_create_box_enum", SID_CREATE_BOX_ENUMERATION, check,
                       [&](RequestInfo& r) {
                           // BOX_TYPE_RESERVED has the empty text: both kinds, one after the other.
                           r.add_param("type", SoapConst::get_box_type_str(type), VT_BSTR);
                           r.add_param("range", range, VT_UI4);
                       });
}

int MfpSoapClient::service_get_box_info_enum(unsigned enumeration) {
    return run_service("service_get_box_info_enum", SID_GET_BOX_INFORMATION, nullptr,
                       [&](RequestInfo& r) { r.add_param("enumeration", enumeration, VT_UI4); });
}

int MfpSoapClient::service_destroy_box_enum(unsigned enumeration) {
    return run_service("service_destroy_box_enum", SID_DESTROY_BOX_ENUMERATION, nullptr,
                       [&](RequestInfo& r) { r.add_param("enumeration", enumeration, VT_UI4); });
}

int MfpSoapClient::service_box_maximum_quota_size(unsigned number) {
    return run_service("service_box_maximum_quota_size", SID_GET_USER_BOX_MAXIMUM_QUOTA_SIZE,
                       nullptr, [&](RequestInfo& r) { r.add_param("number", number, VT_UI4); });
}

int MfpSoapClient::service_box_remove(const std::vector<BoxHandle>& handles) {
    auto check = [&] {
        std::string msg;
        for (const BoxHandle& h : handles)
            if (!SoapParamChecker::check_box_handle(msg, h)) return refuse_parameter(msg);
        if (handles.empty()) return refuse_parameter("[boxHandleList] -  no boxHandleList");
        // The polling box has no identification: it cannot be named in a removal.
        for (const BoxHandle& h : handles)
            if (!facade::check_box_kind(msg, h.get_type())) return refuse_parameter(msg);
        return true;
    };
    return run_service("service_box_remove", SID_DELETE_BOX, check, [&](RequestInfo& r) {
        for (const BoxHandle& h : handles) r.add_param(facade::box_identification(h, VT_EMPTY));
    });
}

int MfpSoapClient::service_get_pollingbox_information() {
    return run_service("service_get_pollingbox_information", SID_GET_POLLINGBOX_INFORMATION,
                       nullptr, nullptr);
}

int MfpSoapClient::service_login_system(const char* user, const char* password,
                                        AUTHENTICATION_TYPE type) {
    constexpr size_t LOGIN_TEXT_MAX = 64;
    const std::string name = user ? user : "";
    const std::string pass = password ? password : "";
    std::string protected_password;
    auto check = [&] {
        if (name.size() > LOGIN_TEXT_MAX) return refuse_parameter("[UserID] -  too long");
        if (pass.size() > LOGIN_TEXT_MAX) return refuse_parameter("[Password] -  too long");
        if (pass.empty()) return true;
        std::string text7, text8;
        {
            std::lock_guard<std::mutex> lock(config_mutex_);
            text7 = login_key_text7_;
            text8 = login_key_text8_;
        }
        if (login::protect_password(name, pass, text7, text8, protected_password)) return true;
        LogManager::log().puts(Log::ERR, "The login password could not be protected.");
        return false;
    };
    return run_service("service_login_system", SID_LOGIN_SYSTEM, check, [&](RequestInfo& r) {
        r.add_param("userid", name.c_str(), VT_BSTR);
        r.add_param("password", protected_password.c_str(), VT_BSTR);
        r.add_param("authentication_method", SoapConst::get_authentication_type(type), VT_BSTR);
    });
}

int MfpSoapClient::service_logout_system(ENCODE_TYPE encode, const char* token) {
    auto check = [&] {
        return encode == ENCODE_TYPE_HEX || encode == ENCODE_TYPE_BASE64 ||
               refuse_parameter("[Encode] -  value is invalid");
    };
    return run_service("service_logout_system", SID_LOGOUT_SYSTEM, check, [&](RequestInfo& r) {
        SoapParam usertoken("usertoken");
        usertoken.add_child("encode", SoapConst::get_encode_type(encode), VT_BSTR);
        usertoken.add_child("token", token ? token : "", VT_BSTR);
        r.add_param(usertoken);
    });
}

int MfpSoapClient::service_create_user_info_enum(unsigned range) {
    return run_service("service_create_user_info_enum", SID_CREATE_USER_INFORMATION_ENUMERATION,
                       nullptr, [&](RequestInfo& r) { r.add_param("range", range, VT_UI4); });
}

int MfpSoapClient::service_get_user_info_list(unsigned enumeration) {
    return run_service("service_get_user_info_list", SID_GET_USER_INFORMATION_LIST, nullptr,
                       [&](RequestInfo& r) { r.add_param("enumeration", enumeration, VT_UI4); });
}

int MfpSoapClient::service_release_user_info_enum(unsigned enumeration) {
    return run_service("service_release_user_info_enum", SID_DESTROY_USER_INFORMATION_ENUMERATION,
                       nullptr,
                       [&](RequestInfo& r) { r.add_param("enumeration", enumeration, VT_UI4); });
}

int MfpSoapClient::service_add_box_maxtest(BOX_TYPE type, unsigned first, unsigned count) {
    auto check = [&] {
        std::string msg;
        if (!facade::check_box_kind(msg, type)) return refuse_parameter(msg);
        if (count == 0) return refuse_parameter("[Count] -  value is invalid");
        // Box numbers are positive ints on the wire.
        if (first == 0 || first > static_cast<unsigned>(INT_MAX) ||
            count - 1 > static_cast<unsigned>(INT_MAX) - first)
            return refuse_parameter("[BoxNo] -  value is invalid");
        return true;
    };
    return run_service("service_add_box_maxtest", SID_ADD_BOX_MAXTEST, check, [&](RequestInfo& r) {
        r.add_param("type", SoapConst::get_box_type_str(type), VT_BSTR);
        r.add_param("first", first, VT_UI4);
        r.add_param("count", count, VT_UI4);
    });
}

int MfpSoapClient::service_delete_all_box(BOX_TYPE type) {
    auto check = [&] {
        return run_param_checks([&](std::string& msg) { return facade::check_box_kind(msg, type); });
    };
    return run_service("service_delete_all_box", SID_DELETE_ALL_BOX, check, [&](RequestInfo& r) {
        r.add_param("type", SoapConst::get_box_type_str(type), VT_BSTR);
    });
}

int MfpSoapClient::service_add_user_information(const std::vector<UserInfo>& users) {
    auto check = [&] {
        if (users.empty()) return refuse_parameter("[UserList] -  no users");
        for (const UserInfo& u : users)
            if (!*u.get_user_login_name() || !*u.get_user_name())
                return refuse_parameter("[UserInfo] -  login name and name are required");
        return true;
    };
    return run_service("service_add_user_information", SID_ADD_USER_INFORMATION, check,
                       [&](RequestInfo& r) {
                           for (const UserInfo& u : users) {
                               SoapParam information("information");
                               information.add_child("id", u.get_user_id(), VT_BSTR);
                               information.add_child("login_user_name", u.get_user_login_name(),
                                                     VT_BSTR);
                               information.add_child("user_name", u.get_user_name(), VT_BSTR);
                               information.add_child("furigana", u.get_user_name_kana(), VT_BSTR);
                               r.add_param(information);
                           }
                       });
}

int MfpSoapClient::service_add_personal_address(const std::vector<PersonalAddress>& addresses) {
    auto check = [&] {
        if (addresses.empty()) return refuse_parameter("[AddressList] -  no addresses");
        for (const PersonalAddress& a : addresses)
            if (!*a.get_name() || (!*a.get_mail_address() && !*a.get_fax_number()))
                return refuse_parameter(
                    "[PersonalAddress] -  a name and an e-mail address or fax number are required");
        return true;
    };
    return run_service("service_add_personal_address", SID_ADD_PERSONAL_ADDRESS, check,
                       [&](RequestInfo& r) {
                           for (const PersonalAddress& a : addresses) {
                               SoapParam information("information");
                               information.add_child("name", a.get_name(), VT_BSTR);
                               information.add_child("furigana", a.get_furigana(), VT_BSTR);
                               information.add_child("mail_address", a.get_mail_address(), VT_BSTR);
                               information.add_child("fax_number", a.get_fax_number(), VT_BSTR);
                               r.add_param(information);
                           }
                       });
}

int MfpSoapClient::service_add_group_address(const std::vector<GroupAddress>& groups) {
    auto check = [&] {
        if (groups.empty()) return refuse_parameter("[GroupList] -  no groups");
        for (const GroupAddress& g : groups) {
            if (!*g.get_name() || g.get_member_ids().empty())
                return refuse_parameter("[GroupAddress] -  a name and members are required");
            for (unsigned id : g.get_member_ids())
                if (id == 0 || id > static_cast<unsigned>(INT_MAX))
                    return refuse_parameter("[GroupAddress] -  member id is invalid");
        }
        return true;
    };
    return run_service("service_add_group_address", SID_ADD_GROUP_ADDRESS, check,
                       [&](RequestInfo& r) {
                           for (const GroupAddress& g : groups) {
                               SoapParam information("information");
                               information.add_child("name", g.get_name(), VT_BSTR);
                               for (unsigned id : g.get_member_ids())
                                   information.add_child("member_id", id, VT_UI4);
                               r.add_param(information);
                           }
                       });
}

int MfpSoapClient::service_get_authentication_status() {
    return run_service("service_get_authentication_status", SID_GET_AUTHENTICATION_STATUS, nullptr,
                       nullptr);
}

}  // namespace corvane
