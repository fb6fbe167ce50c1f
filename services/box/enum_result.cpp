// ResultInfo_Enum: the dispatch frame that the enumeration-like exchanges of every service
// share, and the box enumerations' create and destroy.
#include <corvane/box_results.h>
#include <corvane/log.h>

#include "core/client_state.h"
#include "services/box/box_exchange.h"
#include "services/box/box_wire.h"

namespace corvane {

ResultInfo_Enum::~ResultInfo_Enum() = default;

void ResultInfo_Enum::load_xml(XmlNode) {}

void ResultInfo_Enum::load_xml2(XmlNode element, RequestInfo& request) {
    if (element) return;
    LogManager::log().puts(Log::FINE, "Enumeration::loadXml2");
    // Each service adds its exchanges here as it is built; any other id does nothing.
    int status = 0;
    switch (request.get_service_id()) {
    case SID_CREATE_BOX_ENUMERATION: status = ReqRes_create_box_enumeration(request); break;
    case SID_DESTROY_BOX_ENUMERATION: status = ReqRes_destroy_box_enumeration(request); break;
    default: return;
    }
    detail::complete_exchange(*this, status);
}

int ResultInfo_Enum::ReqRes_create_box_enumeration(RequestInfo& request) {
    wire::BoxExchange x(request);
    _qvboxinfo__create_USCOREbox_USCOREenumerationRequest in;
    _qvboxinfo__create_USCOREbox_USCOREenumerationResponse out;
    const SoapParam* type = request.get_param("type");
    const std::string text = type ? type->value : std::string();
    // An empty type asks for both kinds: user boxes first, then fax boxes, by turns.
    bool& alternation = detail::current_state().box_enum_alternation;
    if (text.empty()) {
        in.type = alternation ? qvboxinfo__BOX_USCORETYPE__FAX_USCORECONFIDENTIAL_USCORERX
                              : qvboxinfo__BOX_USCORETYPE__USER;
        alternation = !alternation;
    } else {
        in.type = wire::box_type(text);
        alternation = false;
    }
    in.range = wire::unsigned_param(request, "range");
    const int status = x.call("create_box_enumeration", out,
                              [&](BoxInformationProxy& p, const char* url, const char* action) {
                                  return p.send_create_USCOREbox_USCOREenumeration(url, action, &in);
                              });
    // Without its handle the enumeration cannot be read: that is "no data", not success.
    if (x.accept(*this, status, wire::result_value(out.result), out.enumeration != nullptr))
        set_enumeration(static_cast<unsigned>(*out.enumeration));
    return status;
}

int ResultInfo_Enum::ReqRes_destroy_box_enumeration(RequestInfo& request) {
    wire::BoxExchange x(request);
    _qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest in;
    _qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse out;
    in.enumeration = wire::unsigned_param(request, "enumeration");
    const int status = x.call("destroy_box_enumeration", out,
                              [&](BoxInformationProxy& p, const char* url, const char* action) {
                                  return p.send_destroy_USCOREbox_USCOREenumeration(url, action, &in);
                              });
    x.accept(*this, status, wire::result_value(out.result));
    return status;
}

}  // namespace corvane
