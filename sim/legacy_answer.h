#pragma once
// The body's request element, and the answers to methods in the older format, which no
// generated service knows.
#include <string>

#include "sim/simulator.h"

namespace corvane {
namespace sim {

struct BodyElement {
    bool found = false;
    std::string local_name;     // "get_detail_box_informationRequest", "finishDownload"
    std::string namespace_uri;  // resolved from the xmlns declarations in scope
};

/// The first element of the envelope's body; not found when the text is no SOAP envelope.
BodyElement body_element(const std::string& body);

/// The complete HTTP answer to a legacy method: a SOAP 1.1 envelope whose body holds
/// <NAMEResponse><result>TEXT</result></NAMEResponse>, or with a scripted SOAP fault a SOAP 1.1
/// Fault (HTTP 500) whose detail/mfp carries errorcode and errormsg.
std::string legacy_answer(const BodyElement& method, const Fault* fault);

}  // namespace sim
}  // namespace corvane
