#pragma once
// The operations of each answer target, by the index its inputs' first byte selects; the seed
// recorder writes the same indexes.
#include <corvane/request.h>
#include <corvane/soap_const.h>

#include <vector>

#include "core/operation.h"

namespace corvane_fuzz {

const corvane::SERVICE_ID BOX_OPERATIONS[] = {
    corvane::SID_GET_DETAIL_BOX_INFORMATION,    corvane::SID_ADD_BOX,
    corvane::SID_UPDATE_BOX_INFORMATION,        corvane::SID_UPDATE_POLLINGBOX_INFORMATION,
    corvane::SID_GET_POLLINGBOX_INFORMATION,    corvane::SID_DELETE_BOX,
    corvane::SID_CREATE_BOX_ENUMERATION,        corvane::SID_GET_BOX_INFORMATION,
    corvane::SID_DESTROY_BOX_ENUMERATION,       corvane::SID_GET_USER_BOX_MAXIMUM_QUOTA_SIZE,
};

const corvane::SERVICE_ID DOCUMENT_OPERATIONS[] = {
    corvane::SID_GET_DOCUMENT_INFORMATION,
    corvane::SID_GET_POLLINGBOX_DOCUMENT_INFORMATION,
    corvane::SID_CREATE_DOCUMENT_ENUMERATION,
    corvane::SID_CREATE_POLLINGBOX_DOCUMENT_ENUMERATION,
    corvane::SID_DESTROY_DOCUMENT_ENUMERATION,
    corvane::SID_DESTROY_POLLINGBOX_DOCUMENT_ENUMERATION,
};

const corvane::SERVICE_ID PICTURE_OPERATIONS[] = {
    corvane::SID_GET_DOCUMENT_THUMBNAIL,         corvane::SID_GET_POLLINGBOX_DOCUMENT_THUMBNAIL,
    corvane::SID_GET_DOCUMENT_PREVIEW,           corvane::SID_GET_POLLINGBOX_DOCUMENT_PREVIEW,
    corvane::SID_PREPARE_DOWNLOADING_DATA,       corvane::SID_START_DOWNLOADING_DATA,
    corvane::SID_CANCEL_DOWNLOADING_DATA,
};

/// The calls that change a box's documents: rename, move, remove and remove-all, of a user box
/// and of the polling box.
const corvane::SERVICE_ID DOCUMENT_CHANGE_OPERATIONS[] = {
    corvane::SID_UPDATE_DOCUMENT_INFORMATION,  corvane::SID_MOVE_DOCUMENT,
    corvane::SID_DELETE_DOCUMENT,              corvane::SID_DELETE_ALL_DOCUMENT,
    corvane::SID_DELETE_POLLINGBOX_DOCUMENT,   corvane::SID_DELETE_ALL_POLLINGBOX_DOCUMENT,
};

/// The user list: the enumeration's create, its chunks and its release.
const corvane::SERVICE_ID USER_OPERATIONS[] = {
    corvane::SID_CREATE_USER_INFORMATION_ENUMERATION,
    corvane::SID_GET_USER_INFORMATION_LIST,
    corvane::SID_DESTROY_USER_INFORMATION_ENUMERATION,
};

/// The session: login, logout and the authentication status.
const corvane::SERVICE_ID AUTH_OPERATIONS[] = {
    corvane::SID_LOGIN_SYSTEM,
    corvane::SID_LOGOUT_SYSTEM,
    corvane::SID_GET_AUTHENTICATION_STATUS,
};

/// The bulk registrations: boxes made and removed by the batch, users, people and groups.
const corvane::SERVICE_ID BULK_OPERATIONS[] = {
    corvane::SID_ADD_BOX_MAXTEST,        corvane::SID_DELETE_ALL_BOX,
    corvane::SID_ADD_USER_INFORMATION,   corvane::SID_ADD_PERSONAL_ADDRESS,
    corvane::SID_ADD_GROUP_ADDRESS,
};

/// The kept-connection target's operations: requests that only read (a box's details, a
/// listing page, the user list, the status), then requests that change the device.
const corvane::SERVICE_ID KEPT_OPERATIONS[] = {
    corvane::SID_GET_DETAIL_BOX_INFORMATION,  corvane::SID_GET_BOX_INFORMATION,
    corvane::SID_GET_USER_INFORMATION_LIST,   corvane::SID_GET_AUTHENTICATION_STATUS,
    corvane::SID_GET_DOCUMENT_INFORMATION,    corvane::SID_DELETE_BOX,
    corvane::SID_UPDATE_DOCUMENT_INFORMATION, corvane::SID_DELETE_DOCUMENT,
    corvane::SID_LOGIN_SYSTEM,                corvane::SID_CANCEL_DOWNLOADING_DATA,
    corvane::SID_ADD_USER_INFORMATION,
};

/// The parameters of a bulk registration as the client's calls send them, for its count: three
/// boxes from number 40, a box type, two users, two people, two groups. The exchange asks for
/// what the request holds, and reads the device's counts against it.
inline void fill_bulk_request(corvane::RequestInfo& r) {
    using namespace corvane;
    auto person = [&](const char* name, const char* mail, const char* fax) {
        SoapParam information("information");
        information.add_child("name", name, VT_BSTR);
        information.add_child("furigana", "", VT_BSTR);
        information.add_child("mail_address", mail, VT_BSTR);
        information.add_child("fax_number", fax, VT_BSTR);
        r.add_param(information);
    };
    auto user = [&](const char* login, const char* name) {
        SoapParam information("information");
        information.add_child("id", "", VT_BSTR);
        information.add_child("login_user_name", login, VT_BSTR);
        information.add_child("user_name", name, VT_BSTR);
        information.add_child("furigana", "", VT_BSTR);
        r.add_param(information);
    };
    auto group = [&](const char* name, unsigned a, unsigned b) {
        SoapParam information("information");
        information.add_child("name", name, VT_BSTR);
        information.add_child("member_id", a, VT_UI4);
        information.add_child("member_id", b, VT_UI4);
        r.add_param(information);
    };
    switch (r.get_service_id()) {
        case SID_ADD_BOX_MAXTEST:
            r.add_param("type", SoapConst::get_box_type_str(BOX_TYPE_USER), VT_BSTR);
            r.add_param("first", 40u, VT_UI4);
            r.add_param("count", 3u, VT_UI4);
            break;
        case SID_DELETE_ALL_BOX:
            r.add_param("type", SoapConst::get_box_type_str(BOX_TYPE_USER), VT_BSTR);
            break;
        case SID_ADD_USER_INFORMATION:
            user("bulk0", "Bulk user 0");
            user("alice", "Alice again");
            break;
        case SID_ADD_PERSONAL_ADDRESS:
            person("Person 0", "person0@example.invalid", "");
            person("Person 1", "", "0123456789");
            break;
        case SID_ADD_GROUP_ADDRESS:
            group("Sales", 1, 2);
            group("Nobody known", 2, 99);
            break;
        default:
            break;
    }
}

/// The legacy readers' operations: those with a result class, in the order of the table.
inline const std::vector<corvane::SERVICE_ID>& operations_with_results() {
    static const std::vector<corvane::SERVICE_ID> ids = [] {
        std::vector<corvane::SERVICE_ID> out;
        for (int id = 0; id <= corvane::SID_ADD_GROUP_ADDRESS; ++id)
            if (corvane::detail::operation(id).make_result)
                out.push_back(static_cast<corvane::SERVICE_ID>(id));
        return out;
    }();
    return ids;
}

}  // namespace corvane_fuzz
