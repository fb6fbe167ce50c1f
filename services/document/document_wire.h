#pragma once
// The document messages of the box information service: their exchange, and the conversions
// from the device's document entry to the library's record.
#include <corvane/doc_records.h>

#include <cstdio>
#include <string>

#include "engine/exchange.h"
#include "wire/generated.h"

namespace corvane {
namespace wire {

using DocumentExchange = Exchange<BoxInformationProxy>;

/// The device's result value as the library numbers it (the same numbering).
inline int device_result(qvboxinfo__RESULT_USCORECODE_USCORETYPE r) { return static_cast<int>(r); }

/// "%04d/%02d/%02d %02d:%02d:%02d" of a broken-down time (year from 1900, month from 0).
inline std::string timestamp_text(const qvboxinfo__DATE_USCORETIME_USCOREENTRY& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year + 1900, t.month + 1,
                  t.day, t.hour, t.minute, t.second);
    return text;
}

/// The device's name of a resolution; a code outside the schema's table reads as "MIXED".
inline const char* resolution_text(struct soap* soap, qvboxinfo__BOX_USCORERESOLUTION_USCORETYPE r) {
    if (r < qvboxinfo__BOX_USCORERESOLUTION_USCORETYPE__MIXED ||
        r > qvboxinfo__BOX_USCORERESOLUTION_USCORETYPE__RESOLUTION_USCORE600X600)
        r = qvboxinfo__BOX_USCORERESOLUTION_USCORETYPE__MIXED;
    return soap_qvboxinfo__BOX_USCORERESOLUTION_USCORETYPE2s(soap, r);
}

inline COLOR_MODE color_mode(qvboxinfo__BOX_USCOREDOCUMENT_USCOREFORM_USCORETYPE form) {
    switch (form) {
    case qvboxinfo__BOX_USCOREDOCUMENT_USCOREFORM_USCORETYPE__COLOR: return COLOR_MODE_COLOR;
    case qvboxinfo__BOX_USCOREDOCUMENT_USCOREFORM_USCORETYPE__GRAY: return COLOR_MODE_GRAY;
    case qvboxinfo__BOX_USCOREDOCUMENT_USCOREFORM_USCORETYPE__MONOCHROME: return COLOR_MODE_MONOCHROME;
    case qvboxinfo__BOX_USCOREDOCUMENT_USCOREFORM_USCORETYPE__MIXED: return COLOR_MODE_MIXED;
    default: return COLOR_MODE_UNKNOWN;
    }
}

/// A count the device sent; a negative one (no count can be) reads as 0 rather than as four
/// thousand million.
inline unsigned count_value(int v) { return v < 0 ? 0u : static_cast<unsigned>(v); }

}  // namespace wire
}  // namespace corvane
