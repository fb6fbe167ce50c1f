// The operation table: every service operation of the device, one row per SERVICE_ID, in id
// order. A row names the request element (or the legacy method), the device service that
// answers it, the result class, the worker's route and the exchange that performs it.
#include <corvane/box_results.h>
#include <corvane/doc_results.h>
#include <corvane/image_results.h>
#include <corvane/user_results.h>

#include "core/operation.h"
#include "services/box/box_operations.h"
#include "services/document/document_operations.h"
#include "services/image/image_operations.h"
#include "services/user/authentication_operations.h"
#include "services/user/bulk_operations.h"
#include "services/user/user_list_operations.h"

namespace corvane {
namespace detail {

namespace {

const WireService BOX{"qvboxinfo", "/ws/qv-wsdl/setting/box_information"};
const WireService STORED{"qvsavedata", "/ws/qv-wsdl/job/stored_data_operation"};
const WireService USERS{"qvuserlist", "/ws/qv-wsdl/setting/user_list"};
const WireService ADDRESSES{"qvaddrbook", "/ws/qv-wsdl/setting/address_book"};
const WireService AUTH{"qvauth", "/ws/qv-wsdl/security/authentication_authorization"};

const WireService* const SERVICES[] = {&BOX, &STORED, &AUTH, &USERS, &ADDRESSES};

template <class Result>
ResultInfo* make(const RequestInfo& request) {
    return new Result(request, RESULT_SUCCESS);
}

// Writes a picture result's picture into the download directory.
void save_picture(ResultInfo& result, const char* dir) {
    if (auto* picture = dynamic_cast<ImageResult*>(&result)) ImageResult::save_into(*picture, dir);
}

constexpr Route S = Route::SIMPLE;
constexpr Route T = Route::THUMBNAIL;
constexpr Route D = Route::DOWNLOAD;

const char* const ENUMERATION = "Enumeration::loadXml2";
const char* const DOC_LIST = "ResultInfo_DocList::loadXml2()";
const char* const DOC_INFO = "ResultInfo_DocInfo::loadXml2()";
const char* const REMOVED_DOCS = "ResultInfo_RemovedDocList::loadXml2()";
const char* const THUMBNAIL = "ResultInfo_Thumbnail::loadXml2()";
const char* const DOWNLOAD_STATUS = "ResultInfo_DownloadStatus::loadXml2()";

// Ids 9 and 20 have no method; 1, 4, 8, 12, 16, 21 and 22 are legacy methods without an
// endpoint, served by the toolkit path. The action of 46 to 50 names no namespace.
const Operation OPERATIONS[] = {
    {SID_RESERVED_9, "", nullptr, false, nullptr, S, nullptr, nullptr, OP_NONE,
     nullptr},  // row 0: unused
    {SID_GET_BOX_LIST, "getBoxList", nullptr, false, nullptr, S, nullptr, nullptr, OP_NONE,
     nullptr},
    {SID_GET_DETAIL_BOX_INFORMATION, "get_detail_box_informationRequest", &BOX, true,
     make<ResultInfo_BoxInfo>, S, box::ReqRes_get_detail_box_information, nullptr, OP_READS,
     nullptr},
    {SID_ADD_BOX, "add_boxRequest", &BOX, true, make<ResultInfo_BoxInfo>, S, box::ReqRes_add_box,
     nullptr, OP_NONE, nullptr},
    {SID_GET_BOX_MIN_NO, "getBoxMinNo", nullptr, false, nullptr, S, nullptr, nullptr, OP_NONE,
     nullptr},
    {SID_UPDATE_BOX_INFORMATION, "update_box_informationRequest", &BOX, true,
     make<ResultInfo_BoxInfo>, S, box::ReqRes_update_box_information, nullptr, OP_NONE, nullptr},
    {SID_UPDATE_POLLINGBOX_INFORMATION, "update_pollingbox_informationRequest", &BOX, true,
     make<ResultInfo_BoxInfo>, S, box::ReqRes_update_pollingbox_information, nullptr,
     OP_POLLING_BOX, nullptr},
    {SID_DELETE_BOX, "delete_boxRequest", &BOX, true, make<ResultInfo_RemovedBoxList>, S,
     box::ReqRes_delete_box, "ResultInfo_RemovedBoxList::loadXml2()", OP_NONE, nullptr},
    {SID_GET_DOC_LIST, "getDocList", nullptr, false, nullptr, S, nullptr, nullptr, OP_NONE,
     nullptr},
    {SID_RESERVED_9, "", nullptr, false, nullptr, S, nullptr, nullptr, OP_NONE, nullptr},
    {SID_UPDATE_DOCUMENT_INFORMATION, "update_document_informationRequest", &BOX, true,
     make<ResultInfo_DocInfo>, S, document::ReqRes_update_document_information, DOC_INFO, OP_NONE,
     nullptr},
    {SID_UPDATE_POLLINGBOX_DOCUMENT_INFORMATION, "update_pollingbox_document_informationRequest",
     &BOX, true, make<ResultInfo_DocInfo>, S,
     document::ReqRes_update_pollingbox_document_information, DOC_INFO, OP_POLLING_BOX, nullptr},
    {SID_COPY_DOC, "copyDoc", nullptr, false, nullptr, S, nullptr, nullptr, OP_NONE, nullptr},
    {SID_MOVE_DOCUMENT, "move_documentRequest", &BOX, true, make<ResultInfo_Enum>, S,
     document::ReqRes_move_document, ENUMERATION, OP_NONE, nullptr},
    {SID_DELETE_DOCUMENT, "delete_documentRequest", &BOX, true, make<ResultInfo_RemovedDocList>, S,
     document::ReqRes_delete_document, REMOVED_DOCS, OP_NONE, nullptr},
    {SID_DELETE_ALL_DOCUMENT, "delete_all_documentRequest", &BOX, true,
     make<ResultInfo_RemovedDocList>, S, document::ReqRes_delete_all_document, REMOVED_DOCS,
     OP_NONE, nullptr},
    {SID_GET_USER_LIST, "getUserList", nullptr, false, nullptr, S, nullptr, nullptr, OP_NONE,
     nullptr},
    {SID_START_DOWNLOADING_DATA, "start_downloading_dataRequest", &STORED, true,
     make<ResultInfo_DownloadStatus>, T, image::ReqRes_start_downloading_data, DOWNLOAD_STATUS,
     OP_TRANSFER | OP_STORED_RESULTS, save_picture},
    {SID_GET_DOCUMENT_PREVIEW, "get_document_previewRequest", &BOX, true,
     make<ResultInfo_DownloadStatus>, D, image::ReqRes_get_document_preview, DOWNLOAD_STATUS,
     OP_TRANSFER | OP_READS, save_picture},
    {SID_GET_DOCUMENT_THUMBNAIL, "get_document_thumbnailRequest", &BOX, true,
     make<ResultInfo_Thumbnail>, T, image::ReqRes_get_document_thumbnail, THUMBNAIL,
     OP_TRANSFER | OP_READS, save_picture},
    {SID_RESERVED_20, "", nullptr, false, nullptr, S, nullptr, nullptr, OP_NONE, nullptr},
    {SID_GET_DOWNLOAD_STATUS, "getDownloadStatus", nullptr, false, nullptr, S, nullptr, nullptr,
     OP_NONE, nullptr},
    {SID_FINISH_DOWNLOAD, "finishDownload", nullptr, false,
     make<ResultInfo_GetAuthenticationStatus>, S, nullptr, nullptr, OP_NONE, nullptr},
    {SID_CREATE_BOX_ENUMERATION, "create_box_enumerationRequest", &BOX, true, make<ResultInfo_Enum>,
     S, box::ReqRes_create_box_enumeration, ENUMERATION, OP_BOTH_BOX_KINDS, nullptr},
    {SID_GET_BOX_INFORMATION, "get_box_informationRequest", &BOX, true, make<ResultInfo_BoxList>, S,
     box::ReqRes_get_box_information, "ResultInfo_BoxList::loadXml2()", OP_KEEP_REDIRECT | OP_READS,
     nullptr},
    {SID_DESTROY_BOX_ENUMERATION, "destroy_box_enumerationRequest", &BOX, true,
     make<ResultInfo_Enum>, S, box::ReqRes_destroy_box_enumeration, ENUMERATION, OP_NONE, nullptr},
    {SID_GET_USER_BOX_MAXIMUM_QUOTA_SIZE, "get_user_box_maximum_quota_sizeRequest", &BOX, true,
     make<ResultInfo_Maxsize>, S, box::ReqRes_Maxsize, "Maxsize::loadXml2()", OP_READS, nullptr},
    {SID_CREATE_DOCUMENT_ENUMERATION, "create_document_enumerationRequest", &BOX, true,
     make<ResultInfo_Enum>, S, document::ReqRes_create_document_enumeration, ENUMERATION, OP_NONE,
     nullptr},
    {SID_GET_DOCUMENT_INFORMATION, "get_document_informationRequest", &BOX, true,
     make<ResultInfo_DocList>, S, document::ReqRes_get_document_information, DOC_LIST, OP_READS,
     nullptr},
    {SID_DESTROY_DOCUMENT_ENUMERATION, "destroy_document_enumerationRequest", &BOX, true,
     make<ResultInfo_Enum>, S, document::ReqRes_destroy_document_enumeration, ENUMERATION, OP_NONE,
     nullptr},
    {SID_CREATE_POLLINGBOX_DOCUMENT_ENUMERATION, "create_pollingbox_document_enumerationRequest",
     &BOX, true, make<ResultInfo_Enum>, S, document::ReqRes_create_pollingbox_document_enumeration,
     ENUMERATION, OP_POLLING_BOX, nullptr},
    {SID_GET_POLLINGBOX_DOCUMENT_INFORMATION, "get_pollingbox_document_informationRequest", &BOX,
     true, make<ResultInfo_DocList>, S, document::ReqRes_get_pollingbox_document_information,
     DOC_LIST, OP_POLLING_BOX | OP_READS, nullptr},
    {SID_DESTROY_POLLINGBOX_DOCUMENT_ENUMERATION, "destroy_pollingbox_document_enumerationRequest",
     &BOX, true, make<ResultInfo_Enum>, S, document::ReqRes_destroy_pollingbox_document_enumeration,
     ENUMERATION, OP_POLLING_BOX, nullptr},
    {SID_PREPARE_DOWNLOADING_DATA, "prepare_downloading_dataRequest", &STORED, true,
     make<ResultInfo_DownloadPrepare>, S, image::ReqRes_prepare_downloading_data,
     "Prepare::loadXml2()", OP_STORED_RESULTS, nullptr},
    {SID_CANCEL_DOWNLOADING_DATA, "cancel_downloading_dataRequest", &STORED, true,
     make<ResultInfo_Enum>, S, image::ReqRes_cancel_downloading_data, ENUMERATION,
     OP_STORED_RESULTS, nullptr},
    {SID_CREATE_USER_INFORMATION_ENUMERATION, "create_user_information_enumerationRequest", &USERS,
     true, make<ResultInfo_Enum>, S, user::ReqRes_create_user_information_enumeration, ENUMERATION,
     OP_NONE, nullptr},
    {SID_GET_USER_INFORMATION_LIST, "get_user_information_listRequest", &USERS, true,
     make<ResultInfo_UserList>, S, user::ReqRes_get_user_information_list,
     "ResultInfo_UserList::loadXml2()", OP_KEEP_REDIRECT | OP_READS, nullptr},
    {SID_DESTROY_USER_INFORMATION_ENUMERATION, "destroy_user_information_enumerationRequest",
     &USERS, true, make<ResultInfo_Enum>, S, user::ReqRes_destroy_user_information_enumeration,
     ENUMERATION, OP_NONE, nullptr},
    {SID_GET_POLLINGBOX_INFORMATION, "get_pollingbox_informationRequest", &BOX, true,
     make<ResultInfo_BoxInfo>, S, box::ReqRes_get_pollingbox_information, nullptr,
     OP_POLLING_BOX | OP_READS, nullptr},
    {SID_DELETE_POLLINGBOX_DOCUMENT, "delete_pollingbox_documentRequest", &BOX, true,
     make<ResultInfo_RemovedDocList>, S, document::ReqRes_delete_pollingbox_document, REMOVED_DOCS,
     OP_POLLING_BOX, nullptr},
    {SID_DELETE_ALL_POLLINGBOX_DOCUMENT, "delete_all_pollingbox_documentRequest", &BOX, true,
     make<ResultInfo_RemovedDocList>, S, document::ReqRes_delete_all_pollingbox_document,
     REMOVED_DOCS, OP_POLLING_BOX, nullptr},
    {SID_GET_POLLINGBOX_DOCUMENT_THUMBNAIL, "get_pollingbox_document_thumbnailRequest", &BOX, true,
     make<ResultInfo_Thumbnail>, T, image::ReqRes_get_pollingbox_document_thumbnail, THUMBNAIL,
     OP_POLLING_BOX | OP_TRANSFER | OP_READS, save_picture},
    {SID_GET_POLLINGBOX_DOCUMENT_PREVIEW, "get_pollingbox_document_previewRequest", &BOX, true,
     make<ResultInfo_DownloadStatus>, D, image::ReqRes_get_pollingbox_document_preview,
     DOWNLOAD_STATUS, OP_POLLING_BOX | OP_TRANSFER | OP_READS, save_picture},
    {SID_LOGIN_SYSTEM, "login_systemRequest", &AUTH, true, make<ResultInfo_LoginSystem>, S,
     user::ReqRes_login_system, nullptr, OP_NONE, nullptr},
    {SID_LOGOUT_SYSTEM, "logout_systemRequest", &AUTH, true, make<ResultInfo_Enum>, S,
     user::ReqRes_logout_system, ENUMERATION, OP_NONE, nullptr},
    {SID_GET_AUTHENTICATION_STATUS, "get_authentication_statusRequest", &AUTH, true,
     make<ResultInfo_GetAuthenticationStatus>, S, user::ReqRes_get_authentication_status, nullptr,
     OP_READS, nullptr},
    {SID_ADD_BOX_MAXTEST, "add_boxRequest", &BOX, false, make<ResultInfo_Maxtest>, S,
     user::ReqRes_add_box_maxtest, nullptr, OP_NONE, nullptr},
    {SID_DELETE_ALL_BOX, "delete_all_boxRequest", &BOX, false, make<ResultInfo_Maxtest>, S,
     user::ReqRes_delete_all_box, nullptr, OP_NONE, nullptr},
    {SID_ADD_USER_INFORMATION, "add_user_informationRequest", &USERS, false,
     make<ResultInfo_Maxtest>, S, user::ReqRes_add_user_information, nullptr, OP_NONE, nullptr},
    {SID_ADD_PERSONAL_ADDRESS, "service_add_personal_addressRequest", &ADDRESSES, false,
     make<ResultInfo_Maxtest>, S, user::ReqRes_add_personal_address, nullptr, OP_NONE, nullptr},
    {SID_ADD_GROUP_ADDRESS, "service_add_group_addressRequest", &ADDRESSES, false,
     make<ResultInfo_Maxtest>, S, user::ReqRes_add_group_address, nullptr, OP_NONE, nullptr},
};
constexpr int OPERATION_COUNT = static_cast<int>(sizeof OPERATIONS / sizeof OPERATIONS[0]) - 1;
static_assert(OPERATION_COUNT == SID_ADD_GROUP_ADDRESS, "one row per service id");

}  // namespace

const Operation& operation(int id) {
    return id >= 1 && id <= OPERATION_COUNT ? OPERATIONS[id] : OPERATIONS[0];
}

WireServiceList wire_services() {
    return {SERVICES, static_cast<int>(sizeof SERVICES / sizeof SERVICES[0])};
}

}  // namespace detail
}  // namespace corvane
