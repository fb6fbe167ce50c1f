#include "records/wire_texts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace corvane {
namespace detail {

int code_of_text(const char* const* table, int count, const char* text) {
    if (!text) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(table[i], text) == 0) return i;
    return -1;
}

bool read_wire_code(const char* const* table, int count, const char* text, int& code) {
    const int known = code_of_text(table, count, text);
    if (known >= 0) {
        code = known;
        return true;
    }
    if (!text || !*text) return false;
    // An optional sign and digits only, within the int range, as xsd:int would read it.
    const char* p = text + (*text == '-' || *text == '+' ? 1 : 0);
    if (!*p) return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') return false;
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    code = static_cast<int>(v);
    return true;
}

std::string wire_text_of_code(const char* const* table, int count, int code) {
    if (code >= 0 && code < count) return table[code];
    return std::to_string(code);
}

}  // namespace detail
}  // namespace corvane
