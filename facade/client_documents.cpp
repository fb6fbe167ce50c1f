// The document calls of the facade.
#include <corvane/client.h>
#include <corvane/soap_const.h>

#include "core/param_checker.h"

namespace corvane {

int MfpSoapClient::service_create_doc_enum(const BoxHandle& handle, unsigned range) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) {
                // The polling box has an enumeration of its own, without identification.
                if (handle.get_type() == BOX_TYPE_USER ||
                    handle.get_type() == BOX_TYPE_FAX_CONFIDENTIAL_RX)
                    return true;
                msg = "[BoxType] -  value is invalid";
                return false;
            });
    };
    return run_service("service_create_doc_enum", SID_CREATE_DOCUMENT_ENUMERATION, check,
                       [&](RequestInfo& r) {
                           SoapParam id("identification_information");
                           id.add_child("type", handle.get_type_str(), VT_BSTR);
                           id.add_child("number", handle.get_no(), VT_BSTR);
                           id.add_child("password", handle.get_pass(), VT_BSTR);
                           r.add_param(id);
                           r.add_param("range", range, VT_UI4);
                       });
}

int MfpSoapClient::service_get_doc_info_enum(unsigned enumeration) {
    return run_service("service_get_doc_info_enum", SID_GET_DOCUMENT_INFORMATION, nullptr,
                       [&](RequestInfo& r) { r.add_param("enumeration", enumeration, VT_UI4); });
}

int MfpSoapClient::service_destroy_doc_enum(unsigned enumeration) {
    return run_service("service_destroy_doc_enum", SID_DESTROY_DOCUMENT_ENUMERATION, nullptr,
                       [&](RequestInfo& r) { r.add_param("enumeration", enumeration, VT_UI4); });
}

int MfpSoapClient::service_create_pollingbox_doc_enum(unsigned range) {
    return run_service("service_create_pollingbox_doc_enum",
                       SID_CREATE_POLLINGBOX_DOCUMENT_ENUMERATION, nullptr,
                       [&](RequestInfo& r) { r.add_param("range", range, VT_UI4); });
}

int MfpSoapClient::service_get_pollingbox_doc_info(unsigned enumeration) {
    return run_service("service_get_pollingbox_doc_info", SID_GET_POLLINGBOX_DOCUMENT_INFORMATION,
                       nullptr,
                       [&](RequestInfo& r) { r.add_param("enumeration", enumeration, VT_UI4); });
}

int MfpSoapClient::service_destroy_pollingbox_doc_enum(unsigned enumeration) {
    return run_service("service_destroy_pollingbox_doc_enum",
                       SID_DESTROY_POLLINGBOX_DOCUMENT_ENUMERATION, nullptr,
                       [&](RequestInfo& r) { r.add_param("enumeration", enumeration, VT_UI4); });
}

}  // namespace corvane
