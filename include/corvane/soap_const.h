#pragma once
// Wire texts of the enumerations, the device's result messages, the SOAP stack's error texts,
// and the argument checks the service calls run before they queue a request.
#include <corvane/export.h>
#include <corvane/types.h>

#include <string>

namespace corvane {

class BoxHandle;
class BoxInfo;

/// Tables between the library's enumerations and their texts (all static).
class CORVANE_API SoapConst {
public:
    SoapConst() = delete;

    // Value to wire text. A value outside its enumeration gives the empty text.
    static const char* get_box_type_str(BOX_TYPE type);
    static const char* get_security_mode_str(SECURITY_MODE mode);
    static const char* get_owner_type_str(OWNER_TYPE type);
    static const char* get_image_type_str(IMAGE_TYPE type);
    static const char* get_file_separation_str(FILE_SEPARATION_TYPE type);
    static const char* get_digest_type(DIGEST_TYPE type);
    /// AUTHENTICATION_TYPE_UNSPECIFIED has no text: the empty text.
    static const char* get_authentication_type(AUTHENTICATION_TYPE type);
    static const char* get_encode_type(ENCODE_TYPE type);

    // Wire text to value: exact, case-sensitive; null, empty or unknown texts give value 0.
    static BOX_TYPE get_box_type(const char* text);
    static SECURITY_MODE get_security_mode(const char* text);
    static OWNER_TYPE get_owner_type(const char* text);
    static IMAGE_TYPE get_image_type(const char* text);
    /// Despite its name, text to value.
    static FILE_SEPARATION_TYPE get_file_separation_type_str(const char* text);

    /// The device's result message for the decimal value of `error_code` (a null or
    /// non-numeric text counts as 0, "SUCCESS"); null for a value outside 0 to 21.
    static const char* get_fault_msg(const char* error_code);

    /// "gSOAP Error:  28 SOAP_TCP_ERROR" for the stack's codes 0 to 46, "HTTP Error: 404 Not
    /// Found" for the HTTP/1.1 statuses, else the code's decimal text. The decimal text lives in
    /// a per-thread buffer that the next call on the same thread replaces.
    static const char* get_gsoap_ret_code_str(int code);
};

/// The argument checks of the service calls (all static). Each answers true when the argument
/// passes; on refusal it fills `msg` with the reason and answers false.
class CORVANE_API SoapParamChecker {
public:
    SoapParamChecker() = delete;

    static bool check_str_is_null(std::string& msg, const char* text);
    /// True when each of the first `len` characters is a decimal digit (0 characters pass).
    static bool check_str_to_num(const char* text, int len);

    static bool check_box_type_range(std::string& msg, int type);
    static bool check_box_type(std::string& msg, int type);
    /// Digits only once leading and trailing white space is removed; an empty number passes.
    static bool check_box_number(std::string& msg, BOX_TYPE type, const char* number);
    static bool check_box_security_mode_range(std::string& msg, int mode);
    static bool check_box_security_mode(std::string& msg, SECURITY_MODE mode);
    static bool check_box_owner_type_range(std::string& msg, int type);
    static bool check_box_owner_type_mode(std::string& msg, OWNER_TYPE type);
    /// Only 0 to 4: the service calls take no XPS or CODED_PDF image type.
    static bool check_doc_image_type_range(std::string& msg, int type);
    static bool check_doc_image_type(std::string& msg, int type);

    /// Type, then number.
    static bool check_box_handle(std::string& msg, const BoxHandle& handle);
    static bool check_box_handle(std::string& msg, const BoxHandle* handle);
    /// Type, number, security mode, owner type, in this order.
    static bool check_box_info(std::string& msg, const BoxInfo& info);
    static bool check_box_info(std::string& msg, const BoxInfo* info);

    /// The account check of the login and of the facade's set_account: a null user or password
    /// is refused with the ERR line "Account invalid : <reason>".
    static bool check_param_user_account(const char* user, const char* pass);
};

}  // namespace corvane
