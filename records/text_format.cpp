#include "records/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace corvane {

std::string format_text(const char* format, ...) {
    // The texts are unbounded (names come from the host or the device), so measure first.
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (size > 0) {
        out.resize(static_cast<size_t>(size) + 1);
        std::vsnprintf(&out[0], out.size(), format, args);
        out.resize(static_cast<size_t>(size));
    }
    va_end(args);
    return out;
}

}  // namespace corvane
