#include "sim/service.h"

namespace corvane {
namespace sim {

bool scripted_answer(struct soap* soap, const Exchange& exchange, std::string*& result, int& rc) {
    const Fault* fault = exchange.fault;
    if (!fault) return false;
    if (fault->soap_fault) {
        const std::string text =
            fault->device_result.empty() ? "INTERNAL_ERROR" : fault->device_result;
        const std::string detail = "<mfp><errorcode>" + std::to_string(result_code(text)) +
                                   "</errorcode><errormsg>" + xml_escape(text) +
                                   "</errormsg></mfp>";
        rc = soap_receiver_fault(soap, soap_strdup(soap, text.c_str()),
                                 soap_strdup(soap, detail.c_str()));
        return true;
    }
    if (!fault->device_result.empty()) {
        result = soap_text(soap, fault->device_result);
        rc = SOAP_OK;
        return true;
    }
    if (fault->omit_expected_part) {
        result = code_text(soap, detail::RESULT_TEXTS, 0);
        rc = SOAP_OK;
        return true;
    }
    return false;
}

}  // namespace sim
}  // namespace corvane
