#pragma once
// The exchanges of the document operations, as the operation table names them. Each performs
// its SOAP call for the request and records the outcome in the result, which is of the class
// the table makes for that operation.
#include <corvane/request.h>
#include <corvane/result.h>

#include "core/client_context.h"

namespace corvane {
namespace document {

int ReqRes_create_document_enumeration(ResultInfo& result, RequestInfo& request,
                                       detail::Call& call);
int ReqRes_get_document_information(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_destroy_document_enumeration(ResultInfo& result, RequestInfo& request,
                                        detail::Call& call);
int ReqRes_create_pollingbox_document_enumeration(ResultInfo& result, RequestInfo& request,
                                                  detail::Call& call);
int ReqRes_get_pollingbox_document_information(ResultInfo& result, RequestInfo& request,
                                               detail::Call& call);
int ReqRes_destroy_pollingbox_document_enumeration(ResultInfo& result, RequestInfo& request,
                                                   detail::Call& call);

int ReqRes_update_document_information(ResultInfo& result, RequestInfo& request,
                                       detail::Call& call);
int ReqRes_update_pollingbox_document_information(ResultInfo& result, RequestInfo& request,
                                                  detail::Call& call);
int ReqRes_move_document(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_delete_document(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_delete_all_document(ResultInfo& result, RequestInfo& request, detail::Call& call);
int ReqRes_delete_pollingbox_document(ResultInfo& result, RequestInfo& request,
                                      detail::Call& call);
int ReqRes_delete_all_pollingbox_document(ResultInfo& result, RequestInfo& request,
                                          detail::Call& call);

}  // namespace document
}  // namespace corvane
