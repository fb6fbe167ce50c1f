#pragma once
// The argument check of a service call: SoapParamChecker checks run in order, and the first
// refusal is logged as the call's "Invalid parameter [...]" line.
#include <corvane/soap_const.h>

#include <string>

namespace corvane {

/// Logs ERR "Invalid parameter [<reason>]" and answers false, for the refusal of a service call.
bool refuse_parameter(const std::string& reason);

/// Runs `checks` (each `bool(std::string& msg)`) in order until one refuses; that refusal is
/// logged by refuse_parameter. For the `check` step of MfpSoapClient::run_service.
template <typename... Checks>
bool run_param_checks(const Checks&... checks) {
    std::string msg;
    return (... && checks(msg)) || refuse_parameter(msg);
}

}  // namespace corvane
