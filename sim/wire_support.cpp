#include "sim/wire_support.h"

#include "wire/generated.h"

namespace corvane {
namespace sim {
namespace {

// Prefix and path below /ws/qv-wsdl/ of every device service.
struct ServicePrefix {
    const char* prefix;
    const char* path;
};
constexpr ServicePrefix kServicePrefixes[] = {
    {"qvboxinfo", "setting/box_information"},
    {"qvsavedata", "job/stored_data_operation"},
    {"qvauth", "security/authentication_authorization"},
    {"qvuserlist", "setting/user_list"},
    {"qvaddrbook", "setting/address_book"},
};

}  // namespace

NamespaceTable::NamespaceTable(const std::string& vendor_base) : base_(vendor_base) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
    for (const ServicePrefix& service : kServicePrefixes)
        uris_.push_back(service_namespace(service.path));
    // SOAP 1.2 is written; the patterns accept the SOAP 1.1 namespaces on input.
    entries_.push_back({"SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope",
                        "http://schemas.xmlsoap.org/soap/envelope/", nullptr});
    entries_.push_back({"SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding",
                        "http://schemas.xmlsoap.org/soap/encoding/", nullptr});
    entries_.push_back({"xsi", "http://www.w3.org/2001/XMLSchema-instance",
                        "http://www.w3.org/*/XMLSchema-instance", nullptr});
    entries_.push_back({"xsd", "http://www.w3.org/2001/XMLSchema",
                        "http://www.w3.org/*/XMLSchema", nullptr});
    entries_.push_back({"wsse",
                        "http://docs.oasis-open.org/wss/2004/01/"
                        "oasis-200401-wss-wssecurity-secext-1.0.xsd",
                        nullptr, nullptr});
    for (size_t i = 0; i < uris_.size(); ++i)
        entries_.push_back({kServicePrefixes[i].prefix, uris_[i].c_str(), nullptr, nullptr});
    entries_.push_back({nullptr, nullptr, nullptr, nullptr});
}

std::string NamespaceTable::service_namespace(const std::string& service_path) const {
    return base_ + "/ws/qv-wsdl/" + service_path;
}

int result_code(const std::string& text) {
    int code = 0;
    return detail::read_result_text(text.c_str(), code) ? code
                                                        : detail::result_code_of_text("INTERNAL_ERROR");
}

std::string* soap_text(struct soap* soap, const std::string& text) {
    std::string* out = soap_new_std__string(soap);
    if (out) *out = text;
    return out;
}

std::string xml_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace sim
}  // namespace corvane
