#pragma once
// The exchanges of the user list service, as the operation table names them.
#include <corvane/request.h>
#include <corvane/result.h>

#include "core/client_context.h"

namespace corvane {
namespace user {

int ReqRes_create_user_information_enumeration(ResultInfo& result, RequestInfo& request,
                                               detail::Call& call);
int ReqRes_get_user_information_list(ResultInfo& result, RequestInfo& request,
                                     detail::Call& call);
int ReqRes_destroy_user_information_enumeration(ResultInfo& result, RequestInfo& request,
                                                detail::Call& call);

}  // namespace user
}  // namespace corvane
