// The document enumerations' create and destroy, for a user or fax confidential-reception box
// and for the polling box; their results are ResultInfo_Enum.
#include <corvane/box_results.h>

#include "services/document/document_operations.h"
#include "services/document/document_wire.h"

namespace corvane {

namespace {

// The call checked the box type: "FAX_CONFIDENTIAL_RX" or "USER".
qvboxinfo__BOX_USCORETYPE box_type(const std::string& text) {
    return text == "FAX_CONFIDENTIAL_RX" ? qvboxinfo__BOX_USCORETYPE__FAX_USCORECONFIDENTIAL_USCORERX
                                         : qvboxinfo__BOX_USCORETYPE__USER;
}

// Without its handle the enumeration cannot be read: that is "no data", not success.
template <class Out>
void keep_enumeration(wire::DocumentExchange& x, ResultInfo& base, int status, const Out& out) {
    auto& result = static_cast<ResultInfo_Enum&>(base);
    if (x.accept(result, status, wire::device_result(out.result), out.enumeration != nullptr))
        result.set_enumeration(static_cast<unsigned>(*out.enumeration));
}

}  // namespace

int document::ReqRes_create_document_enumeration(ResultInfo& result, RequestInfo& request,
                                                 detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__create_USCOREdocument_USCOREenumerationRequest in;
    _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse out;
    const SoapParam* id = request.get_param("identification_information");
    in.identification_USCOREinformation.type = box_type(wire::child_value(id, 0));
    in.identification_USCOREinformation.number = wire::child_int(id, 1);
    // Always sent, empty for a box without one.
    in.identification_USCOREinformation.password = x.text(wire::child_value(id, 2));
    in.range = wire::unsigned_param(request, "range");
    const int status = x.call("create_document_enumeration", out,
                              [&](BoxInformationProxy& p, const char* url, const char* action) {
                                  return p.send_create_USCOREdocument_USCOREenumeration(url, action, &in);
                              });
    keep_enumeration(x, result, status, out);
    return status;
}

int document::ReqRes_create_pollingbox_document_enumeration(ResultInfo& result,
                                                            RequestInfo& request,
                                                            detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest in;
    _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse out;
    in.range = wire::unsigned_param(request, "range");
    const int status = x.call(
        "create_pollingbox_document_enumeration", out,
        [&](BoxInformationProxy& p, const char* url, const char* action) {
            return p.send_create_USCOREpollingbox_USCOREdocument_USCOREenumeration(url, action, &in);
        });
    keep_enumeration(x, result, status, out);
    return status;
}

int document::ReqRes_destroy_document_enumeration(ResultInfo& result, RequestInfo& request,
                                                  detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest in;
    _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse out;
    in.enumeration = wire::unsigned_param(request, "enumeration");
    const int status = x.call("destroy_document_enumeration", out,
                              [&](BoxInformationProxy& p, const char* url, const char* action) {
                                  return p.send_destroy_USCOREdocument_USCOREenumeration(url, action, &in);
                              });
    x.accept(result, status, wire::device_result(out.result));
    return status;
}

int document::ReqRes_destroy_pollingbox_document_enumeration(ResultInfo& result,
                                                             RequestInfo& request,
                                                             detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest in;
    _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse out;
    in.enumeration = wire::unsigned_param(request, "enumeration");
    const int status = x.call(
        "destroy_pollingbox_document_enumeration", out,
        [&](BoxInformationProxy& p, const char* url, const char* action) {
            return p.send_destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration(url, action, &in);
        });
    x.accept(result, status, wire::device_result(out.result));
    return status;
}

}  // namespace corvane
