#include "legacy/soap_toolkit.h"

#include <curl/curl.h>

#include <corvane/platform.h>

#include "core/client_context.h"
#include "net/curl_global.h"
#include "platform/sys.h"
#include "stdsoap2.h"

namespace corvane {
namespace legacy {

namespace {

const char* const WSA_NAMESPACE = "http://www.w3.org/2005/08/addressing";
const char* const SOAP11_ENVELOPE = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const SOAP12_ENCODING = "http://www.w3.org/2003/05/soap-encoding";
constexpr long TOOLKIT_TIMEOUT_SEC = 30;

std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Host texts go out in UTF-8, converted as every other request converts them.
std::string to_utf8(const std::string& host_text) {
    std::string out;
    platform::host_to_utf8(host_text, out);
    return out;
}

void write_param(const SoapParam& p, std::string& out) {
    out += "<" + p.name + ">";
    out += escape(to_utf8(p.value));
    for (const SoapParam& c : p.get_array()) write_param(c, out);
    out += "</" + p.name + ">";
}

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* slot = static_cast<detail::AbortSlot*>(user);
    return slot && slot->aborted() ? 1 : 0;  // non-zero ends the transfer
}

}  // namespace

const std::string& SoapToolkitClient::property(const std::string& name) const {
    static const std::string empty;
    auto it = props_.find(name);
    return it == props_.end() ? empty : it->second;
}

std::string SoapToolkitClient::build_envelope(const std::string& action,
                                              const std::string& method_namespace,
                                              const RequestInfo& request) const {
    const std::string style =
        version_ >= 3 ? std::string(" SOAP-ENV:encodingStyle=\"") + SOAP12_ENCODING + "\"" : "";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + SOAP11_ENVELOPE + "\"" + style + ">";
    out += "<SOAP-ENV:Header" + style + ">";
    out += std::string("<wsa:Action xmlns:wsa=\"") + WSA_NAMESPACE + "\"" + style + ">" +
           escape(action) + "</wsa:Action>";
    out += "</SOAP-ENV:Header><SOAP-ENV:Body>";
    const std::string& method = request.get_soap_method();
    out += "<ns1:" + method + " xmlns:ns1=\"" + escape(method_namespace) + "\">";
    for (int i = 0; i < request.get_param_count(); ++i) write_param(request.get_param(i), out);
    out += "</ns1:" + method + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return out;
}

bool SoapToolkitClient::post(const std::string& envelope, long& status, std::string& body,
                             ToolkitFailure& failure, std::string& failure_text,
                             int& stack_status) const {
    status = 0;
    stack_status = SOAP_EOF;
    body.clear();
    failure = ToolkitFailure::NONE;
    net::ensure_curl_global();
    CURL* curl = curl_easy_init();
    if (!curl) {
        failure = ToolkitFailure::OTHER;
        failure_text = "cannot create the HTTP connection";
        return false;
    }
    struct curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, ("SOAPAction: \"" + property("SoapAction") + "\"").c_str());
    for (const std::string& h : headers_) headers = curl_slist_append(headers, h.c_str());
    struct curl_slist* proxy_headers = nullptr;
    for (const std::string& h : proxy_headers_)
        proxy_headers = curl_slist_append(proxy_headers, h.c_str());
    char error[CURL_ERROR_SIZE] = {0};
    const std::string& url = property("EndPointURL");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    curl_easy_setopt(curl, CURLOPT_PROXYHEADER, proxy_headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TOOLKIT_TIMEOUT_SEC);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The device's certificate and host name are always verified.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!ca_file_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
    if (!ca_dir_.empty()) curl_easy_setopt(curl, CURLOPT_CAPATH, ca_dir_.c_str());
    if (property("UseProxy") == "1" || property("UseProxy") == "true") {
        std::string proxy = property("ProxyServer");
        if (!property("ProxyPort").empty() && proxy.find(':') == std::string::npos)
            proxy += ":" + property("ProxyPort");
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        if (!property("ProxyUser").empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, property("ProxyUser").c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, property("ProxyPassword").c_str());
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");  // never the environment's proxy
    }
    if (abort_) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort_);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    curl_slist_free_all(proxy_headers);
    if (rc == CURLE_OK && status == 503) {
        failure = ToolkitFailure::BUSY;
        failure_text = "MFP is busy";
        stack_status = static_cast<int>(status);
        return false;
    }
    if (rc == CURLE_OK) {
        stack_status = SOAP_OK;
        return true;
    }
    failure_text = error[0] ? error : curl_easy_strerror(rc);
    switch (rc) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        stack_status = SOAP_SSL_ERROR;
        failure = ToolkitFailure::TIMEOUT_OR_TLS;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        failure = ToolkitFailure::TIMEOUT_OR_TLS;
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        stack_status = SOAP_TCP_ERROR;
        failure = ToolkitFailure::OTHER;
        break;
    default:
        failure = ToolkitFailure::OTHER;
    }
    return false;
}

XmlNode find_body(const XmlDocument& doc) {
    XmlNode env = doc.document_element();
    if (!env || env.local_name() != "Envelope") return XmlNode();
    return env.child("Body");
}

}  // namespace legacy
}  // namespace corvane
