#pragma once
// The exchanges of bulk registration, as the operation table names them.
#include <corvane/request.h>
#include <corvane/result.h>

#include "core/client_context.h"

namespace corvane {
namespace user {

int ReqRes_add_box_maxtest(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_delete_all_box(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_add_user_information(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_add_personal_address(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_add_group_address(ResultInfo& result, RequestInfo& request, detail::Call& call);

}  // namespace user
}  // namespace corvane
