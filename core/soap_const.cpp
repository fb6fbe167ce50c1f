#include <corvane/soap_const.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records/wire_texts.h"

namespace corvane {

namespace {

// The library's values of the device's enumerations, by value: the device's texts, taken from
// its tables, beside values of the library's own ("unknown", the reserved box type whose text is
// empty, the polling box, which has no box type on the wire).
constexpr const char* BOX_TYPE_VALUE_TEXTS[] = {
    "unknown", "", detail::BOX_TYPE_TEXTS[detail::WIRE_BOX_USER],
    detail::BOX_TYPE_TEXTS[detail::WIRE_BOX_FAX_CONFIDENTIAL_RX], "FAX_POLLING"};
constexpr const char* SECURITY_MODE_VALUE_TEXTS[] = {
    "unknown", detail::PERMISSION_SETTING_TEXTS[0], detail::PERMISSION_SETTING_TEXTS[1]};
constexpr const char* OWNER_TYPE_VALUE_TEXTS[] = {"unknown", detail::OWNER_TYPE_TEXTS[0],
                                                  detail::OWNER_TYPE_TEXTS[1]};

template <size_t N>
constexpr size_t count_of(const char* const (&)[N]) {
    return N;
}
static_assert(count_of(BOX_TYPE_VALUE_TEXTS) == BOX_TYPE_FAX_POLLING + 1 && BOX_TYPE_USER == 2 &&
                  BOX_TYPE_FAX_CONFIDENTIAL_RX == 3,
              "one text per BOX_TYPE, in the order of its values");
static_assert(count_of(detail::PERMISSION_SETTING_TEXTS) == 2 && SECURITY_MODE_PRIVATE == 1 &&
                  count_of(detail::OWNER_TYPE_TEXTS) == 2 && OWNER_TYPE_LOCAL_USER == 1,
              "the library's values from 1 on are the device's codes, in their order");

const char* const IMAGE_TYPE_TEXTS[] = {"unknown", "TIFF", "PDF", "JPEG", "PNG", "XPS", "CODED_PDF"};
const char* const FILE_SEPARATION_TEXTS[] = {"OFF", "EACH_PAGE"};
const char* const DIGEST_TYPE_TEXTS[] = {"DIGEST", "NORMAL"};
const char* const AUTHENTICATION_TYPE_TEXTS[] = {detail::AUTHENTICATION_TEXTS[0],
                                                 detail::AUTHENTICATION_TEXTS[1], ""};
const char* const ENCODE_TYPE_TEXTS[] = {detail::ENCODE_TEXTS[0], detail::ENCODE_TEXTS[1]};

// The device's result messages are its result texts, but for code 16, whose message names the
// cancelled job ("JOB_CANCELED_ERROR") where the result enumeration says "CANCEL_OPERATION".
constexpr long JOB_CANCELED_CODE = 16;

// The stack's codes 0 to 43 carry two blanks after the colon, 44 to 46 one.
const char* const GSOAP_ERRORS[] = {
    "gSOAP Error:  0 SOAP_OK",
    "gSOAP Error:  1 SOAP_CLI_FAULT",
    "gSOAP Error:  2 SOAP_SVR_FAULT",
    "gSOAP Error:  3 SOAP_TAG_MISMATCH",
    "gSOAP Error:  4 SOAP_TYPE",
    "gSOAP Error:  5 SOAP_SYNTAX_ERROR",
    "gSOAP Error:  6 SOAP_NO_TAG",
    "gSOAP Error:  7 SOAP_IOB",
    "gSOAP Error:  8 SOAP_MUSTUNDERSTAND",
    "gSOAP Error:  9 SOAP_NAMESPACE",
    "gSOAP Error:  10 SOAP_USER_ERROR",
    "gSOAP Error:  11 SOAP_FATAL_ERROR",
    "gSOAP Error:  12 SOAP_FAULT",
    "gSOAP Error:  13 SOAP_NO_METHOD",
    "gSOAP Error:  14 SOAP_NO_DATA",
    "gSOAP Error:  15 SOAP_GET_METHOD",
    "gSOAP Error:  16 SOAP_PUT_METHOD",
    "gSOAP Error:  17 SOAP_DEL_METHOD",
    "gSOAP Error:  18 SOAP_HEAD_METHOD",
    "gSOAP Error:  19 SOAP_HTTP_METHOD",
    "gSOAP Error:  20 SOAP_EOM",
    "gSOAP Error:  21 SOAP_MOE",
    "gSOAP Error:  22 SOAP_HDR",
    "gSOAP Error:  23 SOAP_NULL",
    "gSOAP Error:  24 SOAP_DUPLICATE_ID",
    "gSOAP Error:  25 SOAP_MISSING_ID",
    "gSOAP Error:  26 SOAP_HREF",
    "gSOAP Error:  27 SOAP_UDP_ERROR",
    "gSOAP Error:  28 SOAP_TCP_ERROR",
    "gSOAP Error:  29 SOAP_HTTP_ERROR",
    "gSOAP Error:  30 SOAP_SSL_ERROR",
    "gSOAP Error:  31 SOAP_ZLIB_ERROR",
    "gSOAP Error:  32 SOAP_DIME_ERROR",
    "gSOAP Error:  33 SOAP_DIME_HREF",
    "gSOAP Error:  34 SOAP_DIME_MISMATCH",
    "gSOAP Error:  35 SOAP_DIME_END",
    "gSOAP Error:  36 SOAP_MIME_ERROR",
    "gSOAP Error:  37 SOAP_MIME_HREF",
    "gSOAP Error:  38 SOAP_MIME_END",
    "gSOAP Error:  39 SOAP_VERSIONMISMATCH",
    "gSOAP Error:  40 SOAP_PLUGIN_ERROR",
    "gSOAP Error:  41 SOAP_DATAENCODINGUNKNOWN",
    "gSOAP Error:  42 SOAP_REQUIRED",
    "gSOAP Error:  43 SOAP_PROHIBITED",
    "gSOAP Error: 44 SOAP_OCCURS",
    "gSOAP Error: 45 SOAP_LENGTH",
    "gSOAP Error: 46 SOAP_FD_EXCEEDED",
};

// The status codes and reason phrases of HTTP/1.1 (RFC 2616), letter for letter.
struct HttpStatus {
    int code;
    const char* text;
};
const HttpStatus HTTP_STATUSES[] = {
    {200, "HTTP Error: 200 OK"},
    {201, "HTTP Error: 201 Created"},
    {202, "HTTP Error: 202 Accepted"},
    {203, "HTTP Error: 203 Non-Authoritative Information"},
    {204, "HTTP Error: 204 No Content"},
    {205, "HTTP Error: 205 Reset Content"},
    {206, "HTTP Error: 206 Partial Content"},
    {300, "HTTP Error: 300 Multiple Choices"},
    {301, "HTTP Error: 301 Moved Permanently"},
    {302, "HTTP Error: 302 Found"},
    {303, "HTTP Error: 303 See Other"},
    {304, "HTTP Error: 304 Not Modified"},
    {305, "HTTP Error: 305 Use Proxy"},
    {307, "HTTP Error: 307 Temporary Redirect"},
    {400, "HTTP Error: 400 Bad Request"},
    {401, "HTTP Error: 401 Unauthorized"},
    {402, "HTTP Error: 402 Payment Required"},
    {403, "HTTP Error: 403 Forbidden"},
    {404, "HTTP Error: 404 Not Found"},
    {405, "HTTP Error: 405 Method Not Allowed"},
    {406, "HTTP Error: 406 Not Acceptable"},
    {407, "HTTP Error: 407 Proxy Authentication Required"},
    {408, "HTTP Error: 408 Request Time-out"},
    {409, "HTTP Error: 409 Conflict"},
    {410, "HTTP Error: 410 Gone"},
    {411, "HTTP Error: 411 Length Required"},
    {412, "HTTP Error: 412 Precondition Failed"},
    {413, "HTTP Error: 413 Request Entity Too Large"},
    {414, "HTTP Error: 414 Request-URI Too Large"},
    {415, "HTTP Error: 415 Unsupported Media Type"},
    {416, "HTTP Error: 416 Requested range not satisfiable"},
    {417, "HTTP Error: 417 Expectation Failed"},
    {500, "HTTP Error: 500 Internal Server Error"},
    {501, "HTTP Error: 501 Not Implemented"},
    {502, "HTTP Error: 502 Bad Gateway"},
    {503, "HTTP Error: 503 Service Unavailable"},
    {504, "HTTP Error: 504 Gateway Time-out"},
    {505, "HTTP Error: 505 HTTP Version not supported"},
};

// Records store enumerations unchecked, so a value from outside the table must not index it.
template <size_t N>
const char* text_of(const char* const (&table)[N], int value) {
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : "";
}

// Index of the exact text, or 0; an empty text never matches (BOX_TYPE_RESERVED's text is empty).
template <size_t N>
int value_of(const char* const (&table)[N], const char* text) {
    if (!text || !*text) return 0;
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(table[i], text) == 0) return static_cast<int>(i);
    return 0;
}

}  // namespace

const char* SoapConst::get_box_type_str(BOX_TYPE type) {
    return text_of(BOX_TYPE_VALUE_TEXTS, type);
}
const char* SoapConst::get_security_mode_str(SECURITY_MODE mode) {
    return text_of(SECURITY_MODE_VALUE_TEXTS, mode);
}
const char* SoapConst::get_owner_type_str(OWNER_TYPE type) {
    return text_of(OWNER_TYPE_VALUE_TEXTS, type);
}
const char* SoapConst::get_image_type_str(IMAGE_TYPE type) {
    return text_of(IMAGE_TYPE_TEXTS, type);
}
const char* SoapConst::get_file_separation_str(FILE_SEPARATION_TYPE type) {
    return text_of(FILE_SEPARATION_TEXTS, type);
}
const char* SoapConst::get_digest_type(DIGEST_TYPE type) {
    return text_of(DIGEST_TYPE_TEXTS, type);
}
const char* SoapConst::get_authentication_type(AUTHENTICATION_TYPE type) {
    return text_of(AUTHENTICATION_TYPE_TEXTS, type);
}
const char* SoapConst::get_encode_type(ENCODE_TYPE type) {
    return text_of(ENCODE_TYPE_TEXTS, type);
}

BOX_TYPE SoapConst::get_box_type(const char* text) {
    return static_cast<BOX_TYPE>(value_of(BOX_TYPE_VALUE_TEXTS, text));
}
SECURITY_MODE SoapConst::get_security_mode(const char* text) {
    return static_cast<SECURITY_MODE>(value_of(SECURITY_MODE_VALUE_TEXTS, text));
}
OWNER_TYPE SoapConst::get_owner_type(const char* text) {
    return static_cast<OWNER_TYPE>(value_of(OWNER_TYPE_VALUE_TEXTS, text));
}
IMAGE_TYPE SoapConst::get_image_type(const char* text) {
    return static_cast<IMAGE_TYPE>(value_of(IMAGE_TYPE_TEXTS, text));
}
FILE_SEPARATION_TYPE SoapConst::get_file_separation_type_str(const char* text) {
    return static_cast<FILE_SEPARATION_TYPE>(value_of(FILE_SEPARATION_TEXTS, text));
}

BOX_TYPE detail::box_type_of_wire_text(const char* text) {
    // The library's other texts ("FAX_POLLING", the reserved type's empty one) are no box type
    // of the device's.
    return code_of_text(BOX_TYPE_TEXTS, text) >= 0 ? SoapConst::get_box_type(text)
                                                   : BOX_TYPE_UNKNOWN;
}

const char* SoapConst::get_fault_msg(const char* error_code) {
    // Read as atoi would, without its undefined overflow: out-of-range numbers find no row.
    errno = 0;
    const long value = error_code ? std::strtol(error_code, nullptr, 10) : 0;
    if (errno == ERANGE || value < 0 || value >= detail::RESULT_TEXT_COUNT) return nullptr;
    if (value == JOB_CANCELED_CODE) return "JOB_CANCELED_ERROR";
    return detail::RESULT_TEXTS[value];
}

const char* SoapConst::get_gsoap_ret_code_str(int code) {
    if (code >= 0 && static_cast<size_t>(code) < sizeof GSOAP_ERRORS / sizeof GSOAP_ERRORS[0])
        return GSOAP_ERRORS[code];
    for (const HttpStatus& s : HTTP_STATUSES)
        if (s.code == code) return s.text;
    thread_local std::string decimal;
    decimal = std::to_string(code);
    return decimal.c_str();
}

}  // namespace corvane
