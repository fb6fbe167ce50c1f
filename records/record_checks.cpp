// The argument checks over box records; the checks of single values live with the constants.
#include <corvane/box_records.h>
#include <corvane/soap_const.h>

namespace corvane {

namespace {
bool refuse(std::string& msg, const char* reason) {
    msg = reason;
    return false;
}
}  // namespace

bool SoapParamChecker::check_box_handle(std::string& msg, const BoxHandle& handle) {
    return check_box_type(msg, handle.get_type()) &&
           check_box_number(msg, handle.get_type(), handle.get_no());
}

bool SoapParamChecker::check_box_handle(std::string& msg, const BoxHandle* handle) {
    return handle ? check_box_handle(msg, *handle) : refuse(msg, "BoxHandle is NULL");
}

bool SoapParamChecker::check_box_info(std::string& msg, const BoxInfo& info) {
    return check_box_type(msg, info.get_type()) &&
           check_box_number(msg, info.get_type(), info.get_no()) &&
           check_box_security_mode(msg, info.get_security_mode()) &&
           check_box_owner_type_mode(msg, info.get_owner_type());
}

bool SoapParamChecker::check_box_info(std::string& msg, const BoxInfo* info) {
    return info ? check_box_info(msg, *info) : refuse(msg, "BoxInfo is NULL");
}

}  // namespace corvane
