#pragma once
// The exchanges of the authentication service, as the operation table names them.
#include <corvane/request.h>
#include <corvane/result.h>

#include "core/client_context.h"

namespace corvane {
namespace user {

int ReqRes_login_system(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_logout_system(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_get_authentication_status(ResultInfo& result, RequestInfo& request,
                                     detail::Call& call);

}  // namespace user
}  // namespace corvane
