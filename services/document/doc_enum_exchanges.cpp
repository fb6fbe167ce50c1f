// The document enumerations' create and destroy, for a user or fax confidential-reception box
// and for the polling box; their results are ResultInfo_Enum.
#include <corvane/box_results.h>

#include "services/document/document_operations.h"
#include "services/document/document_wire.h"

namespace corvane {

namespace {

// Without its handle the enumeration cannot be read: that is "no data", not success. Gives
// the exchange's status.
template <class Out>
int keep_enumeration(wire::DocumentExchange& x, ResultInfo& base, int sent, const char* operation,
                     Out& out) {
    auto& result = static_cast<ResultInfo_Enum&>(base);
    wire::AnswerReader answer(x, sent, operation);
    const int device_result = answer.result(out.result);
    if (x.accept(result, answer.status(), device_result, out.enumeration != nullptr))
        result.set_enumeration(static_cast<unsigned>(*out.enumeration));
    return answer.status();
}

}  // namespace

int document::ReqRes_create_document_enumeration(ResultInfo& result, RequestInfo& request,
                                                 detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__create_USCOREdocument_USCOREenumerationRequest in;
    _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse out;
    const SoapParam* id = request.get_param("identification_information");
    // The call checked the box type: "USER" or "FAX_CONFIDENTIAL_RX".
    in.identification_USCOREinformation.type = wire::box_type(x, wire::child_value(id, 0));
    in.identification_USCOREinformation.number = wire::child_int(id, 1);
    // Always sent, empty for a box without one.
    in.identification_USCOREinformation.password = x.text(wire::child_value(id, 2));
    in.range = wire::unsigned_param(request, "range");
    const int sent = x.call("create_document_enumeration", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_create_USCOREdocument_USCOREenumeration(url, action, &in);
                            });
    return keep_enumeration(x, result, sent, "create_document_enumeration", out);
}

int document::ReqRes_create_pollingbox_document_enumeration(ResultInfo& result,
                                                            RequestInfo& request,
                                                            detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest in;
    _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse out;
    in.range = wire::unsigned_param(request, "range");
    const int sent = x.call(
        "create_pollingbox_document_enumeration", out,
        [&](BoxInformationProxy& p, const char* url, const char* action) {
            return p.send_create_USCOREpollingbox_USCOREdocument_USCOREenumeration(url, action, &in);
        });
    return keep_enumeration(x, result, sent, "create_pollingbox_document_enumeration", out);
}

int document::ReqRes_destroy_document_enumeration(ResultInfo& result, RequestInfo& request,
                                                  detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest in;
    _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse out;
    in.enumeration = wire::unsigned_param(request, "enumeration");
    const int sent = x.call("destroy_document_enumeration", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_destroy_USCOREdocument_USCOREenumeration(url, action, &in);
                            });
    return wire::accept_result(x, result, sent, "destroy_document_enumeration", out);
}

int document::ReqRes_destroy_pollingbox_document_enumeration(ResultInfo& result,
                                                             RequestInfo& request,
                                                             detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest in;
    _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse out;
    in.enumeration = wire::unsigned_param(request, "enumeration");
    const int sent = x.call(
        "destroy_pollingbox_document_enumeration", out,
        [&](BoxInformationProxy& p, const char* url, const char* action) {
            return p.send_destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration(url, action, &in);
        });
    return wire::accept_result(x, result, sent, "destroy_pollingbox_document_enumeration", out);
}

}  // namespace corvane
