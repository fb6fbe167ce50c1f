// ResultInfo_RemovedBoxList: the removal of boxes, with one row per box the device refused.
#include <corvane/box_results.h>
#include <corvane/log.h>

#include "engine/call_frame.h"
#include "services/box/box_operations.h"
#include "services/box/box_wire.h"

namespace corvane {

ResultInfo_RemovedBoxList::~ResultInfo_RemovedBoxList() = default;

void ResultInfo_RemovedBoxList::load_xml(XmlNode) {}

BOX_TYPE ResultInfo_RemovedBoxList::get_box_type_at(int index) const {
    return rows_[static_cast<size_t>(index)].box_path.get_type();
}
const char* ResultInfo_RemovedBoxList::get_box_no_at(int index) const {
    return rows_[static_cast<size_t>(index)].box_path.get_no();
}
const char* ResultInfo_RemovedBoxList::get_result_code_at(int index) const {
    return rows_[static_cast<size_t>(index)].error_code.c_str();
}

void ResultInfo_RemovedBoxList::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int box::ReqRes_delete_box(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_RemovedBoxList&>(base);
    wire::BoxExchange x(request, call);
    _qvboxinfo__delete_USCOREboxRequest in;
    _qvboxinfo__delete_USCOREboxResponse out;
    for (int i = 0; i < request.get_param_count(); ++i) {
        const SoapParam& p = request.get_param(i);
        qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY id;
        id.soap_default(x.soap());
        id.type = wire::box_type(x, wire::child_value(&p, 0));
        id.number = wire::child_int(&p, 1);
        id.password = x.text(wire::child_value(&p, 2));
        in.identification_USCOREinformation.push_back(id);
    }
    result.set_has_error(false);
    const int sent = x.call("delete_box", out, [&](BoxInformationProxy& p, const char* url, const char* action) {
        return p.send_delete_USCOREbox(url, action, &in);
    });
    wire::BoxAnswerReader answer(x, sent, "delete_box");
    const int device_result = answer.result(out.result);
    for (auto& row : out.error_USCOREinformation) answer.read(row);
    const int status = answer.status();
    if (x.accept(result, status, device_result)) return status;
    if (status != SOAP_OK) return status;  // no answer: nothing was refused box by box
    result.set_has_error(true);
    if (device_result != INDIVIDUAL_ERROR) return status;
    wire::append_box_id_errors(out.error_USCOREinformation, result);
    return status;
}

}  // namespace corvane
