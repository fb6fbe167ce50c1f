// The move of a document from one box to another; its result is a ResultInfo_Enum that carries
// nothing but the outcome.
#include <corvane/box_results.h>

#include "services/document/document_operations.h"
#include "services/document/document_wire.h"

namespace corvane {

namespace {

// One side of the move from its parameter: box type, document name, the box by its number
// and the box password, which is always sent (empty for a box without one).
qvboxinfo__DOCUMENT_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY side(
    wire::DocumentExchange& x, const SoapParam* p) {
    qvboxinfo__DOCUMENT_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY e;
    e.soap_default(x.soap());
    // The call checked the box types: "USER" or "FAX_CONFIDENTIAL_RX".
    e.box_USCOREtype = wire::box_type(x, wire::child_value(p, 0));
    e.document_USCOREname = wire::utf8_name(wire::child_value(p, 1));
    e.box_USCOREindicator = soap_new_qvboxinfo__BOX_USCOREINDICATOR_USCOREENTRY(x.soap());
    if (e.box_USCOREindicator) {
        e.box_USCOREindicator->soap_default(x.soap());
        e.box_USCOREindicator->box_USCOREnumber = x.value(wire::child_int(wire::child(p, 2), 0));
    }
    e.box_USCOREpassword = x.text(wire::child_value(p, 3));
    return e;
}

}  // namespace

int document::ReqRes_move_document(ResultInfo& result, RequestInfo& request, detail::Call& call) {
    wire::DocumentExchange x(request, call);
    _qvboxinfo__move_USCOREdocumentRequest in;
    _qvboxinfo__move_USCOREdocumentResponse out;
    in.source = side(x, request.get_param("Source"));
    in.target = side(x, request.get_param("target"));
    const SoapParam* over_write = request.get_param("over_write");
    in.over_USCOREwrite = wire::on_off(x, over_write ? over_write->value : std::string());
    const int sent = x.call("move_document", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_move_USCOREdocument(url, action, &in);
                            });
    return wire::accept_result(x, result, sent, "move_document", out);
}

}  // namespace corvane
