// ResultInfo_Enum: the dispatch frame that the enumeration-like exchanges of every service
// share, and the box enumerations' create and destroy.
#include <corvane/box_results.h>
#include <corvane/log.h>

#include "engine/call_frame.h"
#include "services/box/box_operations.h"
#include "services/box/box_wire.h"

namespace corvane {

ResultInfo_Enum::~ResultInfo_Enum() = default;

void ResultInfo_Enum::load_xml(XmlNode) {}

// Every service's enumeration-like operations share this class; the operation table names the
// exchange of each, and an operation without one does nothing.
void ResultInfo_Enum::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int box::ReqRes_create_box_enumeration(ResultInfo& base, RequestInfo& request,
                                       detail::Call& call) {
    auto& result = static_cast<ResultInfo_Enum&>(base);
    wire::BoxExchange x(request, call);
    _qvboxinfo__create_USCOREbox_USCOREenumerationRequest in;
    _qvboxinfo__create_USCOREbox_USCOREenumerationResponse out;
    const SoapParam* type = request.get_param("type");
    const std::string text = type ? type->value : std::string();
    // An empty type asks for both kinds: the request's first exchange for the user boxes,
    // its second for the fax boxes.
    if (text.empty()) {
        in.type = wire::code_text(x, detail::BOX_TYPE_TEXTS,
                                  call.fax_boxes_turn ? detail::WIRE_BOX_FAX_CONFIDENTIAL_RX
                                                      : detail::WIRE_BOX_USER);
        call.fax_boxes_turn = !call.fax_boxes_turn;
    } else {
        in.type = wire::box_type(x, text);
    }
    in.range = wire::unsigned_param(request, "range");
    const int sent = x.call("create_box_enumeration", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_create_USCOREbox_USCOREenumeration(url, action, &in);
                            });
    wire::BoxAnswerReader answer(x, sent, "create_box_enumeration");
    const int device_result = answer.result(out.result);
    // Without its handle the enumeration cannot be read: that is "no data", not success.
    if (x.accept(result, answer.status(), device_result, out.enumeration != nullptr))
        result.set_enumeration(static_cast<unsigned>(*out.enumeration));
    return answer.status();
}

int box::ReqRes_destroy_box_enumeration(ResultInfo& result, RequestInfo& request,
                                        detail::Call& call) {
    wire::BoxExchange x(request, call);
    _qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest in;
    _qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse out;
    in.enumeration = wire::unsigned_param(request, "enumeration");
    const int sent = x.call("destroy_box_enumeration", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_destroy_USCOREbox_USCOREenumeration(url, action, &in);
                            });
    return wire::accept_result(x, result, sent, "destroy_box_enumeration", out);
}

}  // namespace corvane
