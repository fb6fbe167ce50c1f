#include <corvane/user_results.h>

namespace corvane {

ResultInfo_GetAuthenticationStatus::~ResultInfo_GetAuthenticationStatus() = default;

void ResultInfo_GetAuthenticationStatus::load_xml(XmlNode) {}

}  // namespace corvane
