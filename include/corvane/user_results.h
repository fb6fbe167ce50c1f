#pragma once
// Results of the authentication and user services.
#include <corvane/export.h>
#include <corvane/result.h>
#include <corvane/types.h>

namespace corvane {

/// Which authentication the device uses. The legacy "finishDownload" answer shares the class
/// and carries only its result text.
class CORVANE_API ResultInfo_GetAuthenticationStatus : public ResultInfo {
public:
    ResultInfo_GetAuthenticationStatus(const RequestInfo& request, RESULT_CODE code)
        : ResultInfo(request, code) {}
    ResultInfo_GetAuthenticationStatus(const ResultInfo_GetAuthenticationStatus&) = default;
    ResultInfo_GetAuthenticationStatus& operator=(const ResultInfo_GetAuthenticationStatus&) = default;
    ~ResultInfo_GetAuthenticationStatus() override;

    /// Reads nothing from the older format: its result text is all the answer carries.
    void load_xml(XmlNode element) override;

    AUTHENTICATION_TYPE get_authentication_status_type() const { return status_; }
    void set_authentication_status_type(AUTHENTICATION_TYPE type) { status_ = type; }

private:
    AUTHENTICATION_TYPE status_ = AUTHENTICATION_TYPE_UNSPECIFIED;
};

}  // namespace corvane
