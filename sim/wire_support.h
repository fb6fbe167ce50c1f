#pragma once
// Wire helpers shared by the simulator's services: the runtime namespace table, and the
// enumerations read and written through the library's tables.
#include <stdsoap2.h>

#include <cstddef>
#include <string>
#include <vector>

#include "records/wire_texts.h"

namespace corvane {
namespace sim {

/// The namespace table for one vendor namespace base; it owns the strings the entries point to,
/// so it must outlive every context it is set on.
class NamespaceTable {
public:
    explicit NamespaceTable(const std::string& vendor_base);
    NamespaceTable(const NamespaceTable&) = delete;
    NamespaceTable& operator=(const NamespaceTable&) = delete;

    const Namespace* table() const { return entries_.data(); }
    /// The namespace URI of a service path below /ws/qv-wsdl/ ("setting/box_information").
    std::string service_namespace(const std::string& service_path) const;
    const std::string& vendor_base() const { return base_; }

private:
    std::string base_;
    std::vector<std::string> uris_;
    std::vector<Namespace> entries_;
};

/// The code of a result text read by the wire rule, through the library's result table; a text
/// that reads as no code gives INTERNAL_ERROR (3).
int result_code(const std::string& text);

/// A text allocated in the context, so that soap_end frees it.
std::string* soap_text(struct soap* soap, const std::string& text);

/// The element of a code of one of the library's enumeration tables, as the device writes it.
template <size_t N>
std::string* code_text(struct soap* soap, const char* const (&table)[N], int code) {
    return soap_text(soap, detail::wire_text_of_code(table, code));
}

/// Reads the enumeration elements of one request by the wire rule: a missing element gives the
/// first value, and a text that reads as no code makes the request invalid.
class RequestCodes {
public:
    template <size_t N>
    int operator()(const char* const (&table)[N], const std::string* text) {
        int code = 0;
        if (text && !detail::read_wire_code(table, text->c_str(), code)) valid_ = false;
        return code;
    }
    bool valid() const { return valid_; }

private:
    bool valid_ = true;
};

/// Escapes &, <, >, " for XML text and attribute values.
std::string xml_escape(const std::string& text);

}  // namespace sim
}  // namespace corvane
