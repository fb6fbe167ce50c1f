// The document calls of the facade.
#include <corvane/client.h>
#include <corvane/soap_const.h>

#include "core/param_checker.h"
#include "records/wire_texts.h"
#include "facade/facade_params.h"

namespace corvane {

namespace {

using facade::check_box_kind;
using facade::check_doc_name;

bool check_doc_names(std::string& msg, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!check_doc_name(msg, name.c_str())) return false;
    return true;
}

}  // namespace

int MfpSoapClient::service_create_doc_enum(const BoxHandle& handle, unsigned range) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            // The polling box has an enumeration of its own, without identification.
            [&](std::string& msg) { return check_box_kind(msg, handle.get_type()); });
    };
    return run_service("service_create_doc_enum", SID_CREATE_DOCUMENT_ENUMERATION, check,
                       [&](RequestInfo& r) {
                           r.add_param(facade::box_identification(handle, VT_BSTR));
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

int MfpSoapClient::service_doc_modify(const BoxHandle& handle, const char* now_name,
                                      const char* new_name) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) { return check_doc_name(msg, now_name); },
            [&](std::string& msg) { return check_doc_name(msg, new_name); },
            [&](std::string& msg) {
                return handle.get_type() == BOX_TYPE_FAX_POLLING ||
                       check_box_kind(msg, handle.get_type());
            });
    };
    // The polling box has a rename of its own, which names no box.
    const SERVICE_ID id = handle.get_type() == BOX_TYPE_FAX_POLLING
                              ? SID_UPDATE_POLLINGBOX_DOCUMENT_INFORMATION
                              : SID_UPDATE_DOCUMENT_INFORMATION;
    return run_service("service_doc_modify", id, check, [&](RequestInfo& r) {
        r.add_param(facade::box_identification(handle, VT_BSTR));
        SoapParam update("documentupdate_information");
        update.add_child("now", now_name, VT_BSTR);
        update.add_child("new", new_name, VT_BSTR);
        r.add_param(update);
    });
}

int MfpSoapClient::service_doc_move(const BoxHandle& source, const BoxHandle& target,
                                    bool over_write, const char* source_name,
                                    const char* target_name) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, source); },
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, target); },
            [&](std::string& msg) { return check_doc_name(msg, source_name); },
            [&](std::string& msg) { return check_doc_name(msg, target_name); },
            [&](std::string& msg) { return check_box_kind(msg, source.get_type()); },
            [&](std::string& msg) { return check_box_kind(msg, target.get_type()); });
    };
    auto side = [](const char* name, const BoxHandle& handle, const char* document) {
        SoapParam p(name);
        p.add_child("box_type", handle.get_type_str(), VT_EMPTY);
        p.add_child("document_name", document, VT_EMPTY);
        SoapParam indicator("box_indicator");
        indicator.add_child("box_number", handle.get_no(), VT_BSTR);
        p.add_child(indicator);
        p.add_child("box_password", handle.get_pass(), VT_EMPTY);
        return p;
    };
    return run_service("service_doc_move", SID_MOVE_DOCUMENT, check, [&](RequestInfo& r) {
        r.add_param(side("Source", source, source_name));
        r.add_param(side("target", target, target_name));
        r.add_param("over_write", detail::ON_OFF_TEXTS[over_write ? detail::WIRE_ON : detail::WIRE_OFF],
                    VT_BSTR);
    });
}

int MfpSoapClient::service_doc_remove(const BoxHandle& handle,
                                      const std::vector<std::string>& names) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) { return check_doc_names(msg, names); },
            [&](std::string& msg) { return check_box_kind(msg, handle.get_type()); });
    };
    return run_service("service_doc_remove", SID_DELETE_DOCUMENT, check, [&](RequestInfo& r) {
        r.add_param(facade::box_identification(handle, VT_EMPTY));
        for (const std::string& name : names) r.add_param("name", name.c_str(), VT_EMPTY);
    });
}

int MfpSoapClient::service_doc_remove_all(const BoxHandle& handle) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) { return check_box_kind(msg, handle.get_type()); });
    };
    return run_service("service_doc_remove_all", SID_DELETE_ALL_DOCUMENT, check,
                       [&](RequestInfo& r) { r.add_param(facade::box_identification(handle, VT_EMPTY)); });
}

int MfpSoapClient::service_delete_pollingbox_document(const std::vector<std::string>& names) {
    auto check = [&] {
        return run_param_checks([&](std::string& msg) { return check_doc_names(msg, names); });
    };
    return run_service("service_delete_pollingbox_document", SID_DELETE_POLLINGBOX_DOCUMENT, check,
                       [&](RequestInfo& r) {
                           for (const std::string& name : names)
                               r.add_param("name", name.c_str(), VT_EMPTY);
                       });
}

int MfpSoapClient::service_delete_all_pollingbox_document() {
    return run_service("service_delete_all_pollingbox_document",
                       SID_DELETE_ALL_POLLINGBOX_DOCUMENT, nullptr, nullptr);
}

}  // namespace corvane
