#pragma once
// The operations of each answer target, by the index its inputs' first byte selects; the seed
// recorder writes the same indexes.
#include <corvane/request.h>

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
