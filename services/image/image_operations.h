#pragma once
// The exchanges of the picture and download operations, as the operation table names them.
#include <corvane/request.h>
#include <corvane/result.h>

#include "core/client_context.h"

namespace corvane {
namespace image {

int ReqRes_get_document_thumbnail(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_get_pollingbox_document_thumbnail(ResultInfo& result, RequestInfo& request,
                                             detail::Call& call);
int ReqRes_get_document_preview(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_get_pollingbox_document_preview(ResultInfo& result, RequestInfo& request,
                                           detail::Call& call);

int ReqRes_prepare_downloading_data(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_start_downloading_data(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_cancel_downloading_data(ResultInfo& result, RequestInfo& request, detail::Call& call);

}  // namespace image
}  // namespace corvane
