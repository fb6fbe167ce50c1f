#pragma once
// Conversions between the library's texts and the box service's wire enumerations.
#include <string>

#include "soapH.h"

namespace corvane {
namespace wire {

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

}  // namespace wire
}  // namespace corvane
