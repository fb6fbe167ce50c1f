#pragma once
// What the facade's calls share: the checks of a box kind and a document name, and the box
// identification node their requests carry.
#include <corvane/box_records.h>
#include <corvane/request.h>
#include <corvane/soap_const.h>

#include <string>

namespace corvane {
namespace facade {

/// Most calls act on user and fax confidential-reception boxes only.
inline bool check_box_kind(std::string& msg, BOX_TYPE type) {
    if (type == BOX_TYPE_USER || type == BOX_TYPE_FAX_CONFIDENTIAL_RX) return true;
    msg = "[BoxType] -  value is invalid";
    return false;
}

/// A document name must be given and must not be empty; an empty one is refused with the null
/// check's message of the text it got.
inline bool check_doc_name(std::string& msg, const char* name) {
    if (!SoapParamChecker::check_str_is_null(msg, name)) return false;
    if (*name) return true;
    msg = "[] - Is Null.";
    return false;
}

/// The node `name` ("identification_information" mostly) naming a box by type, number and
/// password, its children of type `type`.
inline SoapParam box_identification(const BoxHandle& handle, VARENUM type,
                                    const char* name = "identification_information") {
    SoapParam id(name);
    id.add_child("type", handle.get_type_str(), type);
    id.add_child("number", handle.get_no(), type);
    id.add_child("password", handle.get_pass(), type);
    return id;
}

}  // namespace facade
}  // namespace corvane
