#pragma once
// The device's enumerations, one text table each, which the results, the records, the
// exchanges, the constants and the simulator all read, and the wire rule shared by every
// enumeration: a text outside the table that is a decimal number is taken as its code, any
// other text is a format error; a code outside the table is written as its decimal number.
//
// A table lists its enumeration's texts in the order of their codes. The library's own
// enumerations of the same things (BOX_TYPE, OWNER_TYPE, SECURITY_MODE) take these texts from
// here (core/soap_const.cpp); the wire schema reads and writes every enumeration as its text,
// converted through these tables.
#include <cstddef>
#include <string>

namespace corvane {

enum BOX_TYPE : int;  // <corvane/types.h>

namespace detail {

/// The device's box types; the library names the first two.
inline constexpr const char* BOX_TYPE_TEXTS[] = {"USER", "FAX_CONFIDENTIAL_RX", "EASY"};
enum WireBoxType : int { WIRE_BOX_USER, WIRE_BOX_FAX_CONFIDENTIAL_RX, WIRE_BOX_EASY };

inline constexpr const char* OWNER_TYPE_TEXTS[] = {"LOCAL_USER", "NETWORK_USER"};

inline constexpr const char* PERMISSION_SETTING_TEXTS[] = {"PRIVATE", "SHARED"};

inline constexpr const char* ON_OFF_TEXTS[] = {"OFF", "ON"};
enum WireOnOff : int { WIRE_OFF, WIRE_ON };

inline constexpr const char* ACCESS_PERMISSION_TEXTS[] = {"FREE", "PASSWORD"};
enum WireAccessPermission : int { WIRE_ACCESS_FREE, WIRE_ACCESS_PASSWORD };

/// The device's resolutions of a stored document.
inline constexpr const char* RESOLUTION_TEXTS[] = {
    "MIXED",              "RESOLUTION_200X100", "RESOLUTION_200X200", "RESOLUTION_200X400",
    "RESOLUTION_300X300", "RESOLUTION_400X400", "RESOLUTION_600X600"};

/// The device's forms of a stored document; not the order of COLOR_MODE.
inline constexpr const char* DOCUMENT_FORM_TEXTS[] = {"MIXED", "COLOR", "MONOCHROME", "GRAY"};
enum WireDocumentForm : int { WIRE_FORM_MIXED, WIRE_FORM_COLOR, WIRE_FORM_MONOCHROME, WIRE_FORM_GRAY };

/// The authentication methods of a login and of the device's status, in the order of
/// AUTHENTICATION_TYPE; its third value, "unspecified", has no text on the wire.
inline constexpr const char* AUTHENTICATION_TEXTS[] = {"LOCAL_AUTHENTICATION",
                                                       "NETWORK_AUTHENTICATION"};

/// How a user token is encoded, in the order of ENCODE_TYPE.
inline constexpr const char* ENCODE_TEXTS[] = {"HEX", "BASE64"};

/// The texts of the device's result enumeration, in the order of RESULT_CODE_TYPE.
inline constexpr const char* RESULT_TEXTS[] = {
    "SUCCESS", "INDIVIDUAL_ERROR", "ACCESS_ERROR", "INTERNAL_ERROR", "INVALID_VALUE_ERROR",
    "INVALID_PASSWORD_ERROR", "BOX_NOT_FOUND_ERROR", "DOCUMENT_NOT_FOUND_ERROR",
    "REMAINING_DOCUMENT_ERROR", "OVERLAPED_ID_ERROR", "OVER_WRITE_ERROR", "MAXIMUM_BOX_ERROR",
    "PREPARING_NOW", "ALL_GET_COMPLETE", "INVALID_OPERATION_ID_ERROR", "FILE_NOT_FOUND_ERROR",
    "CANCEL_OPERATION", "OUT_OF_LOGIN_SESSION_ERROR", "INVALID_PASSWORD_OR_USERID_ERROR",
    "INVALID_USERID_ERROR", "INVALID_AUTHENTICATION_TYPE_ERROR", "INVALID_TOKEN_ERROR"};
inline constexpr int RESULT_TEXT_COUNT =
    static_cast<int>(sizeof RESULT_TEXTS / sizeof RESULT_TEXTS[0]);

/// The kinds of picture of the box service.
inline constexpr const char* FILE_TYPE_TEXTS[] = {"JPEG", "TIFF", "PDF", "XPS", "CODED_PDF", "PNG"};

// The stored data operation service has tables of its own; its results are numbered
// differently from the box service's.
inline constexpr const char* STORED_BOX_TYPE_TEXTS[] = {"USER", "FAX_CONFIDENTIAL_RX",
                                                        "FAX_POLLING", "EASY"};
inline constexpr const char* STORED_FILE_TYPE_TEXTS[] = {"JPEG", "TIFF", "PDF", "XPS",
                                                         "CODED_PDF"};
inline constexpr const char* COLOR_SELECTION_TEXTS[] = {
    "FULL_COLOR", "GRAYSCALE", "BLACK_AND_WHITE", "AUTO", "AUTO_BLACK_AND_WHITE",
    "AUTO_GRAYSCALE"};
inline constexpr const char* FILE_SEPARATION_TEXTS[] = {"OFF", "EACH_PAGE"};
inline constexpr const char* STORED_RESULT_TEXTS[] = {
    "SUCCESS", "INTERNAL_ERROR", "INVALID_VALUE_ERROR", "INVALID_OPERATION_ID_ERROR",
    "INVALID_PASSWORD_ERROR", "BOX_NOT_FOUND_ERROR", "FILE_NOT_FOUND_ERROR",
    "JOB_CANCELED_ERROR", "PREPARING_NOW", "ALL_GET_COMPLETE"};

/// The code of a text of `table`, or -1.
int code_of_text(const char* const* table, int count, const char* text);
/// Reads a wire text of an enumeration by the rule above; false for a format error.
bool read_wire_code(const char* const* table, int count, const char* text, int& code);
/// The wire text of a code by the rule above.
std::string wire_text_of_code(const char* const* table, int count, int code);

// The same over one of the tables above.
template <size_t N>
int code_of_text(const char* const (&table)[N], const char* text) {
    return code_of_text(table, static_cast<int>(N), text);
}
template <size_t N>
bool read_wire_code(const char* const (&table)[N], const char* text, int& code) {
    return read_wire_code(table, static_cast<int>(N), text, code);
}
template <size_t N>
std::string wire_text_of_code(const char* const (&table)[N], int code) {
    return wire_text_of_code(table, static_cast<int>(N), code);
}

/// The library's box type of a device box type text: BOX_TYPE_UNKNOWN for EASY, which the
/// library does not name, and for any text outside the device's table (core/soap_const.cpp).
BOX_TYPE box_type_of_wire_text(const char* text);

inline int result_code_of_text(const char* text) { return code_of_text(RESULT_TEXTS, text); }
inline bool read_result_text(const char* text, int& code) {
    return read_wire_code(RESULT_TEXTS, text, code);
}
inline std::string result_wire_text(int code) { return wire_text_of_code(RESULT_TEXTS, code); }

}  // namespace detail
}  // namespace corvane
