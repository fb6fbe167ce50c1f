#pragma once
// Wire helpers shared by the simulator's services: the runtime namespace table and the
// device's result table.
#include <stdsoap2.h>

#include <string>
#include <vector>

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

/// Code of a result text in the device's result table (SUCCESS 0 ... ALL_GET_COMPLETE 13); a
/// decimal text gives its number, anything else INTERNAL_ERROR (3).
int result_code(const std::string& text);

/// Escapes &, <, >, " for XML text and attribute values.
std::string xml_escape(const std::string& text);

}  // namespace sim
}  // namespace corvane
