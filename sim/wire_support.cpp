#include "sim/wire_support.h"

#include <cstdlib>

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

constexpr const char* kResultTexts[] = {
    "SUCCESS",
    "INDIVIDUAL_ERROR",
    "ACCESS_ERROR",
    "INTERNAL_ERROR",
    "INVALID_VALUE_ERROR",
    "INVALID_PASSWORD_ERROR",
    "BOX_NOT_FOUND_ERROR",
    "DOCUMENT_NOT_FOUND_ERROR",
    "REMAINING_DOCUMENT_ERROR",
    "OVERLAPED_ID_ERROR",
    "OVER_WRITE_ERROR",
    "MAXIMUM_BOX_ERROR",
    "PREPARING_NOW",
    "ALL_GET_COMPLETE",
};
constexpr int kResultCount = static_cast<int>(sizeof kResultTexts / sizeof kResultTexts[0]);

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
    for (int code = 0; code < kResultCount; ++code)
        if (text == kResultTexts[code]) return code;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return std::atoi(text.c_str());
    return 3;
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
