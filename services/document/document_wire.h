#pragma once
// The document messages of the box information service: their exchange (the box service's),
// and the conversions from the device's document entry to the library's record. The entry's
// enumerations come in as texts and are read by the wire rule (records/wire_texts.h).
#include <corvane/doc_records.h>

#include <cstdio>
#include <string>

#include "records/wire_texts.h"
#include "services/box/box_wire.h"

namespace corvane {
namespace wire {

using DocumentExchange = BoxExchange;

/// "%04d/%02d/%02d %02d:%02d:%02d" of a broken-down time (year from 1900, month from 0).
inline std::string timestamp_text(const qvboxinfo__DATE_USCORETIME_USCOREENTRY& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year + 1900, t.month + 1,
                  t.day, t.hour, t.minute, t.second);
    return text;
}

/// The device's name of a resolution code; a code outside the table reads as "MIXED".
inline const char* resolution_text(int code) {
    constexpr int count = static_cast<int>(sizeof detail::RESOLUTION_TEXTS /
                                           sizeof detail::RESOLUTION_TEXTS[0]);
    return detail::RESOLUTION_TEXTS[code >= 0 && code < count ? code : 0];
}

/// The colour mode of a form code; a code outside the table is COLOR_MODE_UNKNOWN.
inline COLOR_MODE color_mode(int form) {
    switch (form) {
    case detail::WIRE_FORM_COLOR: return COLOR_MODE_COLOR;
    case detail::WIRE_FORM_GRAY: return COLOR_MODE_GRAY;
    case detail::WIRE_FORM_MONOCHROME: return COLOR_MODE_MONOCHROME;
    case detail::WIRE_FORM_MIXED: return COLOR_MODE_MIXED;
    default: return COLOR_MODE_UNKNOWN;
    }
}

/// A count the device sent; a negative one (no count can be) reads as 0 rather than as four
/// thousand million.
inline unsigned count_value(int v) { return v < 0 ? 0u : static_cast<unsigned>(v); }

/// The codes of a document entry's enumerations, read by the wire rule. A missing element
/// reads as the first value (MIXED); a text that reads as no code makes the answer unreadable,
/// as for the box service's entries.
struct DocumentCodes {
    int resolution = 0;
    int form = 0;
};
bool read_document_codes(const qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY& entry,
                         const char* operation, DocumentCodes& codes);

/// A document name the device sent, in the host's code page. A name that cannot be converted
/// stays UTF-8 rather than being lost, with a warning.
std::string host_name(const std::string& utf8);
/// A document name the host gave, in UTF-8 for the wire. A name that cannot be converted goes
/// as the host gave it rather than as an empty name, with a warning.
std::string utf8_name(const std::string& host);
/// Whether a text is well-formed UTF-8 (no stray, overlong or surrogate sequences).
bool is_utf8(const std::string& text);

}  // namespace wire
}  // namespace corvane
