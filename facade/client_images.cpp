// The picture and stored-data download calls of the facade.
#include <corvane/client.h>
#include <corvane/soap_const.h>

#include "core/client_context.h"
#include "core/param_checker.h"
#include "records/wire_texts.h"
#include "facade/facade_params.h"

namespace corvane {

namespace {

// Pictures are taken of the documents of user and fax confidential-reception boxes; the
// polling box has calls of its own.
using facade::check_box_kind;
using facade::check_doc_name;

}  // namespace

int MfpSoapClient::service_doc_get_thumbnail(const BoxHandle& handle) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) { return check_box_kind(msg, handle.get_type()); });
    };
    return run_service("service_doc_get_thumbnail", SID_GET_DOCUMENT_THUMBNAIL, check,
                       [&](RequestInfo& r) { r.add_param(facade::box_identification(handle, VT_BSTR)); });
}

int MfpSoapClient::service_doc_get_preview(const BoxHandle& handle, const char* doc_name,
                                           unsigned int page) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_handle(msg, handle); },
            [&](std::string& msg) { return check_doc_name(msg, doc_name); },
            [&](std::string& msg) { return check_box_kind(msg, handle.get_type()); });
    };
    return run_service("service_doc_get_preview", SID_GET_DOCUMENT_PREVIEW, check,
                       [&](RequestInfo& r) {
                           r.add_param(facade::box_identification(handle, VT_BSTR));
                           r.add_param("document_name", doc_name, VT_EMPTY);
                           r.add_param("page_number", page, VT_UI4);
                       });
}

int MfpSoapClient::service_get_pollingbox_document_thumbnail() {
    return run_service("service_get_pollingbox_document_thumbnail",
                       SID_GET_POLLINGBOX_DOCUMENT_THUMBNAIL, nullptr, [](RequestInfo&) {});
}

int MfpSoapClient::service_get_pollingbox_document_preview(const char* doc_name,
                                                           unsigned int page) {
    auto check = [&] {
        return run_param_checks([&](std::string& msg) { return check_doc_name(msg, doc_name); });
    };
    return run_service("service_get_pollingbox_document_preview",
                       SID_GET_POLLINGBOX_DOCUMENT_PREVIEW, check, [&](RequestInfo& r) {
                           r.add_param("document_name", doc_name, VT_EMPTY);
                           r.add_param("page_number", page, VT_UI4);
                       });
}

int MfpSoapClient::service_prepare_download(const BoxHandle& handle, IMAGE_TYPE image_type,
                                            const char* file_name, BOX_TYPE box_type,
                                            FILE_SEPARATION_TYPE separation,
                                            COLOR_SELECTION_TYPE color) {
    auto check = [&] {
        return run_param_checks(
            [&](std::string& msg) { return SoapParamChecker::check_box_type(msg, box_type); },
            [&](std::string& msg) {
                return SoapParamChecker::check_doc_image_type(msg, image_type);
            },
            [&](std::string& msg) {
                const BOX_TYPE t = handle.get_type();
                if (t == BOX_TYPE_USER || t == BOX_TYPE_FAX_CONFIDENTIAL_RX ||
                    t == BOX_TYPE_FAX_POLLING)
                    return true;
                msg = "[BoxType] -  value is invalid";
                return false;
            },
            [&](std::string& msg) {
                if (image_type == IMAGE_TYPE_TIFF || image_type == IMAGE_TYPE_PDF ||
                    image_type == IMAGE_TYPE_JPEG)
                    return true;
                msg = "[ImageType] -  value is invalid";
                return false;
            },
            // The request needs both treatments; a value outside them has no text to send.
            [&](std::string& msg) {
                if (separation == FILE_SEPARATION_OFF || separation == FILE_SEPARATION_EACH_PAGE)
                    return true;
                msg = "[FileSeparation] -  value is invalid";
                return false;
            },
            [&](std::string& msg) {
                if (color >= COLOR_SELECTION_FULL_COLOR && color <= COLOR_SELECTION_AUTO_GRAYSCALE)
                    return true;
                msg = "[ColorSelection] -  value is invalid";
                return false;
            },
            [&](std::string& msg) { return SoapParamChecker::check_str_is_null(msg, file_name); });
    };
    return run_service("service_prepare_download", SID_PREPARE_DOWNLOADING_DATA, check,
                       [&](RequestInfo& r) {
                           SoapParam id("identification_information");
                           id.add_child("type", handle.get_type_str(), VT_BSTR);
                           SoapParam indicator("indicator");
                           indicator.add_child("box_number", handle.get_no(), VT_BSTR);
                           id.add_child(indicator);
                           id.add_child("password", handle.get_pass(), VT_BSTR);
                           r.add_param(id);
                           r.add_param("file_name", file_name, VT_EMPTY);
                           r.add_param("type", SoapConst::get_image_type_str(image_type),
                                       VT_EMPTY);
                           r.add_param("type", SoapConst::get_file_separation_str(separation),
                                       VT_EMPTY);
                           r.add_param("type", detail::COLOR_SELECTION_TEXTS[color], VT_EMPTY);
                       });
}

int MfpSoapClient::service_start_download(unsigned int operation_id) {
    return run_service("service_start_download", SID_START_DOWNLOADING_DATA, nullptr,
                       [&](RequestInfo& r) { r.add_param("operation_id", operation_id, VT_UI4); });
}

int MfpSoapClient::service_cancel_download(unsigned int operation_id) {
    return run_service("service_cancel_download", SID_CANCEL_DOWNLOADING_DATA, nullptr,
                       [&](RequestInfo& r) { r.add_param("operation_id", operation_id, VT_UI4); });
}

void MfpSoapClient::set_transfer_limit(unsigned long long bytes) {
    LogManager::log().puts(Log::FINE, "MfpSoapClient::set_transfer_limit(%llu)", bytes);
    context_->update([&](detail::CallSettings& s) {
        s.transfer_limit_bytes = bytes ? bytes : detail::CallSettings().transfer_limit_bytes;
    });
}

}  // namespace corvane
