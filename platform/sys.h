#pragma once
// Small operating-system helpers behind the log and the code page conversions.
#include <string>

namespace corvane {
namespace platform {

/// The calling thread's id as the kernel numbers it.
int current_thread_id();

struct LocalTime {
    int month, day, hour, minute, second, millisecond;
};
LocalTime local_time_now();

/// Converts `in` from one iconv encoding to another. Characters that cannot be converted
/// become '?' (as the desktop conversion functions do). False when the encodings are unknown.
bool convert_encoding(const char* from, const char* to, const std::string& in, std::string& out);

/// Host code page texts to UTF-8 and back; a host code page that is UTF-8 copies the text.
/// False, with `out` empty, when the conversion is impossible.
bool host_to_utf8(const std::string& in, std::string& out);
bool utf8_to_host(const std::string& in, std::string& out);

/// UTF-16 in the machine's byte order, as iconv names it.
const char* utf16_native_name();

}  // namespace platform
}  // namespace corvane
