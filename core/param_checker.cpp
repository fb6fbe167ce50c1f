/*
 * Judges single arguments of a service call and words the reason when one is refused. A check
 * either answers true and leaves msg alone, or stores its reason in msg and answers false, which
 * lets checks be chained with && and run in order by run_param_checks. The range checks accept an
 * enum's UNKNOWN value; their stricter partners call them first and then refuse UNKNOWN as well.
 */
#include "core/param_checker.h"

#include <corvane/log.h>
#include <corvane/soap_const.h>

#include <cstring>

namespace corvane {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// White space as isspace sees it in the "C" locale, whatever locale the host has set.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Answers false so that a check can end in "condition || refuse(...)" as one expression.
bool refuse(std::string& msg, const char* reason) {
    msg = reason;
    return false;
}
}  // namespace

bool refuse_parameter(const std::string& reason) {
    LogManager::log().puts(Log::ERR, "Invalid parameter [%s]", reason.c_str());
    return false;
}

bool SoapParamChecker::check_str_is_null(std::string& msg, const char* text) {
    // Only a null text is refused, so the bracket always shows how printf prints one.
    return text != nullptr || refuse(msg, "[(null)] - Is Null.");
}

// Looks at the first len characters only: "12a" passes with len 2 and fails with len 3. A len of 0
// or less passes without touching the text, even a null one.
bool SoapParamChecker::check_str_to_num(const char* text, int len) {
    for (int i = 0; i < len; ++i)
        if (!text || !is_digit(text[i])) return false;  // the terminator stops a short text
    return true;
}

// Takes a plain int, so that a number outside the enum can be tested before it is used as one.
bool SoapParamChecker::check_box_type_range(std::string& msg, int type) {
    return (type >= BOX_TYPE_UNKNOWN && type <= BOX_TYPE_FAX_POLLING) ||
           refuse(msg, "[BoxType] - Not BOX_TYPE.");
}

bool SoapParamChecker::check_box_type(std::string& msg, int type) {
    return check_box_type_range(msg, type) &&
           (type != BOX_TYPE_UNKNOWN || refuse(msg, "[BoxType] - Invalid value."));
}

// The box type plays no part in the result. Blanks around the number are skipped for the check but
// stay in the caller's text: " 12 " passes, "1 2" is refused, and an empty or blank text passes.
bool SoapParamChecker::check_box_number(std::string& msg, BOX_TYPE, const char* number) {
    if (!check_str_is_null(msg, number)) return false;
    const char* begin = number;
    const char* end = number + std::strlen(number);
    while (begin < end && is_blank(*begin)) ++begin;
    while (end > begin && is_blank(end[-1])) --end;
    for (const char* p = begin; p < end; ++p)
        if (!is_digit(*p)) return refuse(msg, "[BoxNumber] - Includes not number charcter.");
    return true;
}

bool SoapParamChecker::check_box_security_mode_range(std::string& msg, int mode) {
    return (mode >= SECURITY_MODE_UNKNOWN && mode <= SECURITY_MODE_SHARED) ||
           refuse(msg, "[BoxType] - Not SECURITY_MODE.");
}

bool SoapParamChecker::check_box_security_mode(std::string& msg, SECURITY_MODE mode) {
    return check_box_security_mode_range(msg, mode) &&
           (mode != SECURITY_MODE_UNKNOWN || refuse(msg, "[BoxSecurity] - Invalid value."));
}

bool SoapParamChecker::check_box_owner_type_range(std::string& msg, int type) {
    return (type >= OWNER_TYPE_UNKNOWN && type <= OWNER_TYPE_NETWORK_USER) ||
           refuse(msg, "[BoxType] - Not OWNER_TYPE.");
}

bool SoapParamChecker::check_box_owner_type_mode(std::string& msg, OWNER_TYPE type) {
    return check_box_owner_type_range(msg, type) &&
           (type != OWNER_TYPE_UNKNOWN || refuse(msg, "[BoxOwnerType] ^ Invalid value."));
}

bool SoapParamChecker::check_doc_image_type_range(std::string& msg, int type) {
    return (type >= IMAGE_TYPE_UNKNOWN && type <= IMAGE_TYPE_PNG) ||
           refuse(msg, "[ImageType] - Not IMAGE_TYPE.");
}

bool SoapParamChecker::check_doc_image_type(std::string& msg, int type) {
    return check_doc_image_type_range(msg, type) &&
           (type != IMAGE_TYPE_UNKNOWN || refuse(msg, "[ImageType] - Invalid value."));
}

// Refuses null only; an empty user or password passes. It logs its own line, so a caller should
// not report the refusal again through refuse_parameter.
bool SoapParamChecker::check_param_user_account(const char* user, const char* pass) {
    std::string msg;
    if (check_str_is_null(msg, user) && check_str_is_null(msg, pass)) return true;
    LogManager::log().puts(Log::ERR, "Account invalid : %s", msg.c_str());
    return false;
}

}  // namespace corvane
