#pragma once
// The device's result texts, the one table that the results, the exchanges, the constants and
// the simulator read, and the wire rule shared by every enumeration: a text outside the table
// that is a decimal number is taken as its code, any other text is a format error; a code
// outside the table is written as its decimal number.
#include <string>

namespace corvane {
namespace detail {

/// The texts of the device's result enumeration, in the order of RESULT_CODE_TYPE.
extern const char* const RESULT_TEXTS[];
extern const int RESULT_TEXT_COUNT;

/// The code of a text of `table`, or -1.
int code_of_text(const char* const* table, int count, const char* text);
/// Reads a wire text of an enumeration by the rule above; false for a format error.
bool read_wire_code(const char* const* table, int count, const char* text, int& code);
/// The wire text of a code by the rule above.
std::string wire_text_of_code(const char* const* table, int count, int code);

inline int result_code_of_text(const char* text) {
    return code_of_text(RESULT_TEXTS, RESULT_TEXT_COUNT, text);
}
inline bool read_result_text(const char* text, int& code) {
    return read_wire_code(RESULT_TEXTS, RESULT_TEXT_COUNT, text, code);
}
inline std::string result_wire_text(int code) {
    return wire_text_of_code(RESULT_TEXTS, RESULT_TEXT_COUNT, code);
}

}  // namespace detail
}  // namespace corvane
