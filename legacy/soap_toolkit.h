#pragma once
// A small SOAP toolkit for methods outside the SOAP stack's known list: it writes the
// envelope from a request's parameter tree, posts it over HTTP and reads the reply into a DOM.
#include <corvane/request.h>
#include <corvane/xml.h>

#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace detail {
class AbortSlot;
}
namespace legacy {

/// How a post ended when it did not bring a reply.
enum class ToolkitFailure { NONE, TIMEOUT_OR_TLS, BUSY, OTHER };

class SoapToolkitClient {
public:
    /// `version` 2 or 3: 3 marks the envelope with the SOAP 1.2 encoding style.
    explicit SoapToolkitClient(int version) : version_(version) {}

    /// Connector properties: "EndPointURL", "SoapAction", "UseProxy", "ProxyServer",
    /// "ProxyPort", "ProxyUser", "ProxyPassword", "WinHTTPAuthScheme".
    void set_property(const std::string& name, const std::string& value) { props_[name] = value; }
    const std::string& property(const std::string& name) const;
    void add_header(const std::string& header) { headers_.push_back(header); }
    /// A header for the proxy only: it never reaches the device, not even inside a tunnel.
    void add_proxy_header(const std::string& header) { proxy_headers_.push_back(header); }
    void set_ca(const std::string& file, const std::string& dir) {
        ca_file_ = file;
        ca_dir_ = dir;
    }
    void set_abort_slot(detail::AbortSlot* slot) { abort_ = slot; }

    /// The envelope: a "wsa:Action" header with `action`, and the method element in
    /// `method_namespace` holding each parameter as an element (texts converted to UTF-8).
    std::string build_envelope(const std::string& action, const std::string& method_namespace,
                               const RequestInfo& request) const;

    /// Posts the envelope to EndPointURL. On a reply (any HTTP status with a body) true, with
    /// the status and body; otherwise false with the failure and its text.
    /// `stack_status` tells a failure as the SOAP stack would: SOAP_TCP_ERROR for a connection
    /// that could not be made, SOAP_SSL_ERROR for TLS, SOAP_EOF for an answer cut short or
    /// never sent, the HTTP status for a busy device; 0 once an answer arrived whole.
    bool post(const std::string& envelope, long& status, std::string& body, ToolkitFailure& failure,
              std::string& failure_text, int& stack_status) const;

private:
    int version_;
    std::map<std::string, std::string> props_;
    std::vector<std::string> headers_;
    std::vector<std::string> proxy_headers_;
    std::string ca_file_, ca_dir_;
    detail::AbortSlot* abort_ = nullptr;
};

/// The Body element of a parsed reply envelope, or null.
XmlNode find_body(const XmlDocument& doc);

}  // namespace legacy
}  // namespace corvane
