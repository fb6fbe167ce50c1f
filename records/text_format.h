#pragma once
// Helpers of the records: printf-style text forms and the text of a legacy map key.
#include <corvane/xml_parse_util.h>

#include <string>

namespace corvane {

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline const char* bool_text(bool value) { return value ? "true" : "false"; }

/// The key's text, or the empty text (and find_tag's ERR line) when it is missing.
inline std::string map_text(const StringMap& map, const char* tag) {
    std::string value;
    XmlParseUtil::find_tag(map, tag, value);
    return value;
}

}  // namespace corvane
