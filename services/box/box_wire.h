#pragma once
// The box information service's exchange, and conversions between the library's texts and the
// service's wire enumerations.
#include <corvane/box_records.h>
#include <corvane/box_results.h>

#include <string>
#include <vector>

#include "engine/exchange.h"
#include "wire/generated.h"

namespace corvane {
namespace wire {

using BoxExchange = Exchange<BoxInformationProxy>;

/// The wire code of "USER" or "FAX_CONFIDENTIAL_RX", the only texts the calls' checks let
/// through.
inline qvboxinfo__BOX_USCORETYPE box_type(const std::string& text) {
    return text == "FAX_CONFIDENTIAL_RX" ? qvboxinfo__BOX_USCORETYPE__FAX_USCORECONFIDENTIAL_USCORERX
                                         : qvboxinfo__BOX_USCORETYPE__USER;
}

/// The library's text of a wire box type; other codes give an empty text.
inline std::string box_type_text(qvboxinfo__BOX_USCORETYPE t) {
    switch (t) {
    case qvboxinfo__BOX_USCORETYPE__USER: return "USER";
    case qvboxinfo__BOX_USCORETYPE__FAX_USCORECONFIDENTIAL_USCORERX: return "FAX_CONFIDENTIAL_RX";
    default: return "";
    }
}

inline std::string on_off_text(qvboxinfo__ON_USCOREOFF_USCORETYPE v) {
    return v == qvboxinfo__ON_USCOREOFF_USCORETYPE__ON ? "ON" : v == qvboxinfo__ON_USCOREOFF_USCORETYPE__OFF ? "OFF" : "";
}

inline qvboxinfo__ON_USCOREOFF_USCORETYPE on_off(const std::string& text) {
    return text == "ON" ? qvboxinfo__ON_USCOREOFF_USCORETYPE__ON : qvboxinfo__ON_USCOREOFF_USCORETYPE__OFF;
}

inline std::string owner_type_text(qvboxinfo__OWNER_USCORETYPE v) {
    switch (v) {
    case qvboxinfo__OWNER_USCORETYPE__LOCAL_USCOREUSER: return "LOCAL_USER";
    case qvboxinfo__OWNER_USCORETYPE__NETWORK_USCOREUSER: return "NETWORK_USER";
    default: return "";
    }
}

inline std::string permission_text(qvboxinfo__BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE v) {
    switch (v) {
    case qvboxinfo__BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE__PRIVATE: return "PRIVATE";
    case qvboxinfo__BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE__SHARED: return "SHARED";
    default: return "";
    }
}

/// The wire owner type of a library text; false for a text outside the table.
inline bool owner_type(const std::string& text, qvboxinfo__OWNER_USCORETYPE& out) {
    if (text == "LOCAL_USER") out = qvboxinfo__OWNER_USCORETYPE__LOCAL_USCOREUSER;
    else if (text == "NETWORK_USER") out = qvboxinfo__OWNER_USCORETYPE__NETWORK_USCOREUSER;
    else return false;
    return true;
}

/// The wire permission setting of a library text; false for a text outside the table.
inline bool permission(const std::string& text,
                       qvboxinfo__BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE& out) {
    if (text == "PRIVATE") out = qvboxinfo__BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE__PRIVATE;
    else if (text == "SHARED") out = qvboxinfo__BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE__SHARED;
    else return false;
    return true;
}

/// The device's result value as the library numbers it (the same numbering).
inline int result_value(qvboxinfo__RESULT_USCORECODE_USCORETYPE r) { return static_cast<int>(r); }

/// Appends one row per refused box, in order; an entry without its box ends the rows.
/// A box type other than the two the library names gives BOX_TYPE_UNKNOWN.
inline void append_box_id_errors(
    const std::vector<qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY>& entries,
    ResultInfo_RemovedBoxList& rows) {
    for (const auto& e : entries) {
        if (!e.box_USCOREid) break;
        BoxRemoveResult row;
        row.error_code = std::to_string(result_value(e.result));
        const std::string type = box_type_text(e.box_USCOREid->type);
        row.box_path.set_type(type == "USER"                  ? BOX_TYPE_USER
                              : type == "FAX_CONFIDENTIAL_RX" ? BOX_TYPE_FAX_CONFIDENTIAL_RX
                                                              : BOX_TYPE_UNKNOWN);
        row.box_path.set_no(std::to_string(e.box_USCOREid->number));
        rows.add_error_box(std::move(row));
    }
}

/// The removal of every box of a kind, for the bulk operations: "USER" or
/// "FAX_CONFIDENTIAL_RX". Its answer's rows read as those of delete_box.
inline _qvboxinfo__delete_USCOREall_USCOREboxRequest delete_all_box_request(const std::string& type) {
    _qvboxinfo__delete_USCOREall_USCOREboxRequest in;
    in.type = box_type(type);
    return in;
}

}  // namespace wire
}  // namespace corvane
