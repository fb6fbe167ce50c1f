#include "engine/soap_engine.h"

#include <corvane/soap_const.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <set>

#include "core/client_context.h"
#include "core/operation.h"
#include "records/wire_texts.h"
#include "engine/base64.h"
#include "engine/call_frame.h"
#include "engine/soap_session.h"
#include "legacy/soap_toolkit.h"
#include "stdsoap2.h"

namespace corvane {

namespace {

// The request elements of every service the SOAP stack serves (services with an endpoint).
const std::set<std::string>& known_methods() {
    static const std::set<std::string> methods = [] {
        std::set<std::string> m;
        for (int id = 1; id <= detail::LAST_SERVICE_ID; ++id) {
            const detail::Operation& op = detail::operation(id);
            if (op.service) m.insert(op.method);
        }
        return m;
    }();
    return methods;
}

// Keeps the last result of a request, for exec(): the series before it goes nowhere.
class LastResult : public ResultSink {
public:
    void deliver(std::unique_ptr<ResultInfo> result) override {
        if (result) last = std::move(result);
    }
    std::unique_ptr<ResultInfo> last;
};

// A result for a request that got no answer it could read: `code` with error 14 and `text`,
// the method as fault string and, for a failure on our side of the call, the client fault code.
ResultInfo* failure_result(RequestInfo& request, RESULT_CODE code, const char* text,
                           bool client_fault) {
    auto* result = new ResultInfo(request, RESULT_SUCCESS);
    if (client_fault) result->get_soap_fault().set_fault_code("soapenv:Client");
    result->get_soap_fault().set_fault_string(request.get_soap_method().c_str());
    result->set_result_code(code, 14, text);
    return result;
}

// The message of a device result in the numbering of the request's service: the stored data
// service numbers its results in a table of its own.
const char* fault_message(const detail::Operation& op, const char* error_code) {
    if (!(op.flags & detail::OP_STORED_RESULTS)) return SoapConst::get_fault_msg(error_code);
    const long value = error_code ? std::strtol(error_code, nullptr, 10) : 0;
    constexpr long count = static_cast<long>(sizeof detail::STORED_RESULT_TEXTS /
                                             sizeof detail::STORED_RESULT_TEXTS[0]);
    return value >= 0 && value < count ? detail::STORED_RESULT_TEXTS[value] : nullptr;
}

// Hands one result of a series to the request's sink, which the worker gave it.
void hand_over(detail::Call& call, std::unique_ptr<ResultInfo> result) {
    if (call.results) call.results->deliver(std::move(result));
}

// Writes what the result received into the download directory, as its operation's row says.
void save_picture(detail::Call& call, ResultInfo& result) {
    const detail::Operation& op = detail::operation(result.get_service_id());
    if (op.keep) op.keep(result, call.settings.download_dir.c_str());
}

bool is_secret(const SoapParam& p) { return !p.value.empty() && detail::is_secret_name(p.name); }

void log_param(Log& log, const SoapParam& p) {
    const char* value = is_secret(p) ? "****" : p.value.c_str();
    if (!p.has_children()) {
        log.puts(Log::INFO, ">>> SEND: <%s>%s</%s>", p.name.c_str(), value, p.name.c_str());
        return;
    }
    log.puts(Log::INFO, ">>> SEND: <%s>%s", p.name.c_str(), value);
    for (const SoapParam& c : p.get_array()) log_param(log, c);
    log.puts(Log::INFO, ">>> SEND: </%s>", p.name.c_str());
}

}  // namespace

SoapWrapper_MsSoap2::SoapWrapper_MsSoap2() : session_(std::make_unique<detail::SoapSession>()) {}

SoapWrapper_MsSoap2::~SoapWrapper_MsSoap2() = default;

void SoapWrapper_MsSoap2::set_mfp_soap_client(MfpSoapClient* client) {
    SoapWrapper::set_mfp_soap_client(client);
    if (client) context_ = detail::context_of(*client);
    abort_slot_.clear_stop();
}

void SoapWrapper_MsSoap2::abort() { abort_slot_.abort(); }

void SoapWrapper_MsSoap2::stop_requested() { abort_slot_.request_stop(); }

long SoapWrapper_MsSoap2::idle_connection_msec() { return session_->idle_msec_left(); }

void SoapWrapper_MsSoap2::close_idle_connection() {
    if (session_->idle_msec_left() == 0) session_->close_connection();
}

bool SoapWrapper_MsSoap2::is_known_method(const std::string& method) {
    return known_methods().count(method) != 0;
}

void SoapWrapper_MsSoap2::log_parameters(const RequestInfo& request) {
    Log& log = LogManager::log();
    for (int i = 0; i < request.get_param_count(); ++i) log_param(log, request.get_param(i));
}

ResultInfo* SoapWrapper_MsSoap2::exec(RequestInfo& request) {
    LastResult last;
    execute(request, last);
    return last.last.release();
}

void SoapWrapper_MsSoap2::execute(RequestInfo& request, ResultSink& sink) {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "%s::exec() Req(srvID[%d]reqID[%d]) Method[%s] start", name(),
             static_cast<int>(request.get_service_id()), request.get_req_id(),
             request.get_soap_method().c_str());
    // An engine that serves no client yet runs its requests for a client of its own.
    if (!context_) context_ = std::make_shared<detail::ClientContext>();
    detail::ClientContext& client = *context_;
    // The settings this request runs with, whatever a host thread changes meanwhile; what the
    // request produces (fault record, pictures) lives in the call and ends with it.
    detail::Call call{client, client.settings()};
    call.session = session_.get();
    call.results = &sink;
    call.abort = &abort_slot_;
    abort_slot_.reset();
    ResultInfo* result = nullptr;
    try {
        // The row decides: an operation with a device service goes through the SOAP stack.
        if (detail::operation(request.get_service_id()).service) result = known_path(request, call);
        else result = toolkit_path(request, call);
    } catch (const std::exception& e) {
        result = exception_result(request, e.what(), false);
    } catch (...) {
        result = exception_result(request, "unknown exception", false);
    }
    sink.deliver(std::unique_ptr<ResultInfo>(result));
}

ResultInfo* SoapWrapper_MsSoap2::known_path(RequestInfo& request, detail::Call& call) {
    log_parameters(request);
    const detail::Operation& op = detail::operation(request.get_service_id());
    if ((op.flags & detail::OP_BOTH_BOX_KINDS) && request.get_param_count() > 0 &&
        request.get_param(0).value.empty())
        return both_box_kinds_flow(request, call);
    switch (op.route) {
    case detail::Route::THUMBNAIL: return multi_image_flow(request, call);
    case detail::Route::DOWNLOAD: return preview_flow(request, call);
    case detail::Route::SIMPLE: break;
    }
    return known_result(request, call);
}

// A page preview: one result, written into the download directory when the exchange gave it
// its picture, with the settings the request started with; the worker delivers it.
ResultInfo* SoapWrapper_MsSoap2::preview_flow(RequestInfo& request, detail::Call& call) {
    ResultInfo* result = known_result(request, call);
    if (result && result->get_result_code() == RESULT_SUCCESS) save_picture(call, *result);
    return result;
}

// A series of pictures from one exchange: the first result's exchange fills the request's item
// store, every result takes one item, is saved and handed over as it is made; the last one is
// returned. A failed exchange gives one result.
ResultInfo* SoapWrapper_MsSoap2::multi_image_flow(RequestInfo& request, detail::Call& call) {
    detail::ItemStore& store = call.items;
    std::unique_ptr<ResultInfo> result(known_result(request, call));
    if (!result) return nullptr;
    // A picture that cannot be written fails its own result, not the series.
    const bool exchanged = result->get_result_code() == RESULT_SUCCESS;
    if (exchanged) save_picture(call, *result);
    if (!exchanged) return result.release();
    for (store.item_index = 1; store.item_index < store.item_count; ++store.item_index) {
        hand_over(call, std::move(result));
        result.reset(known_result(request, call));
        if (!result) return nullptr;
        save_picture(call, *result);
    }
    if (store.pending_failure) {
        // Files came before the job failed: they were handed over above, the failure follows.
        hand_over(call, std::move(result));
        store.item_index = detail::ItemStore::NO_ITEM;
        result.reset(ResultInfo::create_result_info(request));
        if (!result) return nullptr;
        result->set_result_code(RESULT_SOAP_ERROR, 0, nullptr);
        apply_fault(*result, call);
    }
    return result.release();
}

void SoapWrapper_MsSoap2::apply_fault(ResultInfo& result, detail::Call& call) {
    if (result.get_result_code() == RESULT_SUCCESS || !call.fault_written) return;
    const detail::Operation& op = detail::operation(result.get_service_id());
    const char* msg =
        call.failure_text ? call.failure_text : fault_message(op, call.fault.get_error_code());
    call.fault.set_error_msg(msg);
    SoapFault copy = call.fault;
    // A failure while the device reported success, such as an answer without its data.
    if (std::strcmp(copy.get_error_msg(), "SUCCESS") == 0) copy.set_error_msg("no data");
    result.get_soap_fault() = copy;
}

// An empty box type enumerates both kinds under one request id: the user boxes' result is
// handed over first, the fax boxes' result is returned like any other.
ResultInfo* SoapWrapper_MsSoap2::both_box_kinds_flow(RequestInfo& request, detail::Call& call) {
    hand_over(call, std::unique_ptr<ResultInfo>(known_result(request, call)));
    // The second exchange starts with a clean fault record, as every request does.
    call.clear_fault();
    return known_result(request, call);
}

ResultInfo* SoapWrapper_MsSoap2::known_result(RequestInfo& request, detail::Call& call) {
    ResultInfo* result = ResultInfo::create_result_info(request);
    if (!result) {
        // Every accepted request gets its answer, even one whose result class is missing.
        return failure_result(request, RESULT_EXCEPTION, "No result class for this service", true);
    }
    detail::perform_exchange(*result, request, call);
    apply_fault(*result, call);
    return result;
}

ResultInfo* SoapWrapper_MsSoap2::toolkit_path(RequestInfo& request, detail::Call& call) {
    Log& log = LogManager::log();
    const detail::CallSettings& settings = call.settings;
    legacy::SoapToolkitClient toolkit(toolkit_version());
    toolkit.set_property("EndPointURL", request.get_soap_uri());
    log.puts(Log::FINE, "URL[%s]", request.get_soap_uri());
    if (settings.proxy.use) {
        const detail::ProxySettings& proxy = settings.proxy;
        toolkit.set_property("UseProxy", "1");
        if (toolkit_version() >= 3) {
            toolkit.set_property("ProxyServer", proxy.host + ":" + proxy.port);
            toolkit.set_property("WinHTTPAuthScheme", "1");
            if (proxy.auth) {
                std::string basic;
                base64::encode(proxy.user + ":" + proxy.pass, basic);
                toolkit.add_proxy_header("Proxy-Authorization: Basic " + basic);
            }
        } else {
            toolkit.set_property("ProxyServer", proxy.host);
            toolkit.set_property("ProxyPort", proxy.port);
            if (proxy.auth) {
                toolkit.set_property("ProxyUser", proxy.user);
                toolkit.set_property("ProxyPassword", proxy.pass);
            }
        }
    }
    toolkit.set_property("SoapAction", request.get_soap_method());
    toolkit.set_ca(settings.ca_file, settings.ca_dir);
    toolkit.set_abort_slot(&call.aborts());

    std::string method = request.get_soap_method();
    const std::string suffix = "Request";
    if (method.size() >= suffix.size() &&
        method.compare(method.size() - suffix.size(), suffix.size(), suffix) == 0)
        method.resize(method.size() - suffix.size());
    const std::string action =
        ResultInfo::get_name_space(request.get_service_id(), settings.vendor_namespace_base.c_str()) +
        "/" + method;
    log_parameters(request);
    const std::string envelope = toolkit.build_envelope(action, settings.soap_namespace, request);

    long status = 0;
    std::string body;
    legacy::ToolkitFailure failure;
    std::string failure_text;
    int stack_status = 0;
    if (!toolkit.post(envelope, status, body, failure, failure_text, stack_status)) {
        RESULT_CODE code = RESULT_EXCEPTION;
        std::string text = failure_text;
        if (failure == legacy::ToolkitFailure::TIMEOUT_OR_TLS) {
            code = RESULT_TIMEOUT_OR_SSL_ERROR;
            text = "Timeout or SSL-Error";
        } else if (failure == legacy::ToolkitFailure::BUSY) {
            code = RESULT_MFP_BUSY;
            text = "MFP is busy";
        }
        log.puts(Log::FATAL, "SoapWrapper::create_ExceptionResult(_com_error) COM-ERROR: %s",
                 failure_text.c_str());
        ResultInfo* failed = failure_result(request, code, text.c_str(), true);
        failed->set_exchange_status(stack_status, static_cast<int>(status));
        return failed;
    }
    const int http_status = static_cast<int>(status);
    if (log.is_active(Log::INFO)) {
        // Masked only to be shown: a log that does not show it spends nothing on it.
        const std::string shown = detail::CallFrame::mask_secrets(
            body, detail::known_secrets(request, call.client, call.settings));
        for (size_t i = 0; i < shown.size() || i == 0; i += 450) {
            log.puts(Log::INFO, "<<< RECV: %s", shown.substr(i, 450).c_str());
            if (shown.empty()) break;
        }
    }
    XmlDocument doc;
    std::string parse_error;
    XmlNode body_node;
    if (doc.parse(body, &parse_error)) body_node = legacy::find_body(doc);
    if (!body_node) {
        auto* result = new ResultInfo(request, RESULT_SUCCESS);
        result->get_soap_fault().set_fault_string(request.get_soap_method().c_str());
        result->set_result_code(RESULT_INVALID_RESPONSE, 2,
                                parse_error.empty() ? "Invalid Root node" : parse_error.c_str());
        result->set_exchange_status(parse_error.empty() ? SOAP_TAG_MISMATCH : SOAP_SYNTAX_ERROR,
                                    http_status);
        log.puts(Log::FINE, "%s::exec() NG", name());
        return result;
    }
    XmlNode first;
    for (XmlNode c = body_node.first_child(); c; c = c.next_sibling())
        if (c.is_element()) {
            first = c;
            break;
        }
    ResultInfo* result = nullptr;
    if (first && first.local_name() == "Fault") {
        log.puts(Log::WARN, "%s::exec() SOAP FAULT", name());
        result = new ResultInfo(request, RESULT_SOAP_ERROR);
        result->load_fault(first);
        log.puts(Log::INFO,
                 "%s::create_SoapFaultResult() - Fault(Code[%s]String[%s]) Detail(Code[%d]Msg[%s])",
                 name(), result->get_fault_code(), result->get_fault_string(),
                 result->get_error_code(), result->get_error_msg());
        const std::string code = result->get_fault_code();
        const bool receiver = code.find("Server") != std::string::npos ||
                              code.find("Receiver") != std::string::npos;
        result->set_exchange_status(receiver ? SOAP_SVR_FAULT : SOAP_CLI_FAULT, http_status);
    } else {
        result = ResultInfo::create_result_info(request);
        if (!result) {
            result = failure_result(request, RESULT_EXCEPTION, "No result class for this service",
                                    true);
        } else {
            result->load_xml(body_node);
        }
        result->set_exchange_status(SOAP_OK, http_status);
        const std::string text = ResultInfo::result_name(body_node);
        if (!text.empty() && text != "SUCCESS") {
            result->set_result_code(RESULT_SOAP_ERROR, 0, nullptr);
            SoapFault& f = result->get_soap_fault();
            f.set_fault_code("soapenv:Client");
            f.set_fault_string(request.get_soap_method().c_str());
            f.set_error_code(static_cast<int>(ResultInfo::result_code_type_is(text)));
            f.set_error_msg(text.c_str());
        }
    }
    if (result->get_result_code() != RESULT_SUCCESS && !*result->get_fault_string())
        result->get_soap_fault().set_fault_string(request.get_soap_method().c_str());
    log.puts(Log::FINE, "%s::exec() %s", name(),
             result->get_result_code() == RESULT_SUCCESS ? "OK" : "NG");
    return result;
}

ResultInfo* SoapWrapper_MsSoap2::exception_result(RequestInfo& request, const char* what,
                                                  bool platform_error) {
    LogManager::log().puts(platform_error ? Log::FATAL : Log::ERR,
                           "SoapWrapper::create_ExceptionResult(CException) COM-ERROR: %s", what);
    return failure_result(request, RESULT_EXCEPTION, what, false);
}

}  // namespace corvane
