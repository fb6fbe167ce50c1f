// The authentication service: login, logout and the device's authentication status. A login
// makes its token the client's current user token, which the call frame then puts in the
// security header of every later call; a logout empties it.
#include <corvane/user_results.h>

#include "records/wire_texts.h"
#include "engine/answer_reader.h"
#include "engine/call_frame.h"
#include "services/user/authentication_operations.h"

namespace corvane {

ResultInfo_LoginSystem::~ResultInfo_LoginSystem() = default;

void ResultInfo_LoginSystem::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

ResultInfo_GetAuthenticationStatus::~ResultInfo_GetAuthenticationStatus() = default;

void ResultInfo_GetAuthenticationStatus::load_xml(XmlNode) {}

void ResultInfo_GetAuthenticationStatus::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

namespace {

using AuthExchange = wire::Exchange<AuthenticationProxy>;

const std::string& param_value(const RequestInfo& request, const char* name) {
    static const std::string empty;
    const SoapParam* p = request.get_param(name);
    return p ? p->value : empty;
}

}  // namespace

int user::ReqRes_login_system(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_LoginSystem&>(base);
    AuthExchange x(request, call);
    _qvauth__login_USCOREsystemRequest in;
    _qvauth__login_USCOREsystemResponse out;
    in.soap_default(x.soap());
    in.userid = param_value(request, "userid");
    in.password = param_value(request, "password");
    // Only the two known methods go out; any other text (the unspecified method's empty one)
    // leaves the element out, and the device uses its own.
    const std::string& method = param_value(request, "authentication_method");
    if (detail::code_of_text(detail::AUTHENTICATION_TEXTS, method.c_str()) >= 0)
        in.authentication_USCOREmethod = x.text(method);
    const int sent = x.call("login_system", out,
                            [&](AuthenticationProxy& p, const char* url, const char* action) {
                                return p.send_login_USCOREsystem(url, action, &in);
                            });
    wire::AnswerReader answer(x, sent, "login_system");
    const int device_result = answer.result(out.result);
    const int encode = out.usertoken ? answer.element(detail::ENCODE_TEXTS, out.usertoken->encode,
                                                      true, "usertoken/encode")
                                     : 0;
    // A token of an encoding outside the table could not be sent back in a logout.
    const bool token = out.usertoken && !out.usertoken->token.empty() &&
                       encode >= 0 && encode <= ENCODE_TYPE_BASE64;
    if (x.accept(result, answer.status(), device_result, token)) {
        result.set_token(out.usertoken->token.c_str());
        result.set_encode_type(static_cast<ENCODE_TYPE>(encode));
        call.client.user_token = out.usertoken->token;
    }
    return answer.status();
}

int user::ReqRes_logout_system(ResultInfo& result, RequestInfo& request, detail::Call& call) {
    AuthExchange x(request, call);
    _qvauth__logout_USCOREsystemRequest in;
    _qvauth__logout_USCOREsystemResponse out;
    in.soap_default(x.soap());
    const SoapParam* token = request.get_param("usertoken");
    in.usertoken = soap_new_qvauth__USERTOKEN_USCOREENTRY(x.soap());
    if (in.usertoken) {
        in.usertoken->soap_default(x.soap());
        const std::string& encode = wire::child_value(token, 0);
        const int code = detail::code_of_text(detail::ENCODE_TEXTS, encode.c_str());
        in.usertoken->encode = x.text(detail::ENCODE_TEXTS[code < 0 ? ENCODE_TYPE_HEX : code]);
        in.usertoken->token = wire::child_value(token, 1);
    }
    const int sent = x.call("logout_system", out,
                            [&](AuthenticationProxy& p, const char* url, const char* action) {
                                return p.send_logout_USCOREsystem(url, action, &in);
                            });
    const int status = wire::accept_result(x, result, sent, "logout_system", out);
    // Ending another session (an older login's) leaves the current one alone.
    if (result.get_result_code() == RESULT_SUCCESS && in.usertoken &&
        in.usertoken->token == call.client.user_token)
        call.client.user_token.clear();
    return status;
}

int user::ReqRes_get_authentication_status(ResultInfo& base, RequestInfo& request,
                                           detail::Call& call) {
    auto& result = static_cast<ResultInfo_GetAuthenticationStatus&>(base);
    AuthExchange x(request, call);
    _qvauth__get_USCOREauthentication_USCOREstatusRequest in;
    _qvauth__get_USCOREauthentication_USCOREstatusResponse out;
    in.soap_default(x.soap());
    const int sent = x.call("get_authentication_status", out,
                            [&](AuthenticationProxy& p, const char* url, const char* action) {
                                return p.send_get_USCOREauthentication_USCOREstatus(url, action,
                                                                                   &in);
                            });
    wire::AnswerReader answer(x, sent, "get_authentication_status");
    const int device_result = answer.result(out.result);
    if (x.accept(result, answer.status(), device_result)) {
        // The status is read by its text alone: another text, a code or a missing element
        // leaves the method unspecified.
        const int code = out.authentication_USCOREmethod
                             ? detail::code_of_text(detail::AUTHENTICATION_TEXTS,
                                                    out.authentication_USCOREmethod->c_str())
                             : -1;
        result.set_authentication_status_type(code < 0 ? AUTHENTICATION_TYPE_UNSPECIFIED
                                                       : static_cast<AUTHENTICATION_TYPE>(code));
    }
    return answer.status();
}

}  // namespace corvane
