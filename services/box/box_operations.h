#pragma once
// The exchanges of the box information service, one per operation, as the operation table
// names them. Each performs its SOAP call for the request and records the outcome in the
// result, which is of the class the table makes for that operation.
#include <corvane/request.h>
#include <corvane/result.h>

#include "core/client_context.h"

namespace corvane {
namespace box {

int ReqRes_add_box(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_update_box_information(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_get_detail_box_information(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_update_pollingbox_information(ResultInfo& result, RequestInfo& request,
                                         detail::Call& call);
int ReqRes_get_pollingbox_information(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_delete_box(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_create_box_enumeration(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_get_box_information(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_destroy_box_enumeration(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_Maxsize(ResultInfo& result, RequestInfo& request, detail::Call& call);

}  // namespace box
}  // namespace corvane
