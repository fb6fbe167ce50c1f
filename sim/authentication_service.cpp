// The authentication service on the device state: login with the protected password, logout,
// the authentication status, and the check of every other call's token while login is required.
#include <openssl/rand.h>

#include <cstdio>

#include "services/user/login_cipher.h"
#include "sim/service.h"
#include "wire/generated.h"

// The generated base declares its operations without defining them; the simulator's class
// overrides them all, so these are never reached.
int AuthenticationService::login_USCOREsystem(_qvauth__login_USCOREsystemRequest*, _qvauth__login_USCOREsystemResponse&) { return SOAP_NO_METHOD; }
int AuthenticationService::logout_USCOREsystem(_qvauth__logout_USCOREsystemRequest*, _qvauth__logout_USCOREsystemResponse&) { return SOAP_NO_METHOD; }
int AuthenticationService::get_USCOREauthentication_USCOREstatus(_qvauth__get_USCOREauthentication_USCOREstatusRequest*, _qvauth__get_USCOREauthentication_USCOREstatusResponse&) { return SOAP_NO_METHOD; }

namespace corvane {
namespace sim {
namespace {

using detail::AUTHENTICATION_TEXTS;
using detail::ENCODE_TEXTS;
using detail::RESULT_TEXTS;

// A fresh session token: 16 random bytes in hexadecimal, or empty when no randomness is at hand.
std::string new_token() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return std::string();
    std::string token;
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        token += hex;
    }
    return token;
}

// Whether the password of a login request is the user's: the empty text stands for an empty
// password, any other text must be the protected form of the user's password under the key
// texts the device shares.
bool password_matches(const DeviceState& state, const User& user, const std::string& given) {
    if (given.empty()) return user.password.empty();
    std::string password;
    return login::recover_password(user.login_name, given, state.login_key_text7,
                                   state.login_key_text8, password) &&
           password == user.password;
}

class AuthenticationSim : public AuthenticationService, public SoapService {
public:
    AuthenticationSim(struct soap* context, Exchange& exchange)
        : AuthenticationService(context), exchange_(exchange) {}

    int dispatch(struct soap* context) override {
        return AuthenticationService::dispatch(context);
    }

    void AuthenticationService_init(soap_mode imode, soap_mode omode) override {
        soap_imode(soap, imode);
        soap_omode(soap, omode);
        soap_set_namespaces(soap, exchange_.namespaces);
    }

    int login_USCOREsystem(_qvauth__login_USCOREsystemRequest* request,
                           _qvauth__login_USCOREsystemResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        if (!request) return answer(response.result, "INVALID_VALUE_ERROR");
        RequestCodes codes;
        codes(AUTHENTICATION_TEXTS, request->authentication_USCOREmethod);
        if (!codes.valid() ||
            (request->authentication_USCOREmethod &&
             detail::code_of_text(AUTHENTICATION_TEXTS,
                                  request->authentication_USCOREmethod->c_str()) < 0))
            return answer(response.result, "INVALID_AUTHENTICATION_TYPE_ERROR");
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        DeviceState& state = exchange_.state;
        const User* user = state.find_user(request->userid);
        if (!user || !password_matches(state, *user, request->password))
            return answer(response.result, "INVALID_PASSWORD_OR_USERID_ERROR");
        const std::string token = new_token();
        if (token.empty()) return answer(response.result, "INTERNAL_ERROR");
        state.tokens.insert(token);
        response.usertoken = soap_new_qvauth__USERTOKEN_USCOREENTRY(soap);
        response.usertoken->soap_default(soap);
        response.usertoken->encode = code_text(soap, ENCODE_TEXTS, 0);
        response.usertoken->token = token;
        return answer(response.result, "SUCCESS");
    }

    int logout_USCOREsystem(_qvauth__logout_USCOREsystemRequest* request,
                            _qvauth__logout_USCOREsystemResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        if (!request || !request->usertoken) return answer(response.result, "INVALID_VALUE_ERROR");
        RequestCodes codes;
        codes(ENCODE_TEXTS, request->usertoken->encode);
        if (!codes.valid()) return answer(response.result, "INVALID_VALUE_ERROR");
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        if (exchange_.state.tokens.erase(request->usertoken->token) == 0)
            return answer(response.result, "INVALID_TOKEN_ERROR");
        return answer(response.result, "SUCCESS");
    }

    int get_USCOREauthentication_USCOREstatus(
        _qvauth__get_USCOREauthentication_USCOREstatusRequest*,
        _qvauth__get_USCOREauthentication_USCOREstatusResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        response.authentication_USCOREmethod =
            soap_text(soap, exchange_.state.authentication_status);
        return answer(response.result, "SUCCESS");
    }

private:
    int answer(std::string*& result, const char* text) {
        result = code_text(soap, RESULT_TEXTS, result_code(text));
        return SOAP_OK;
    }

    Exchange& exchange_;
};

}  // namespace

std::unique_ptr<SoapService> make_authentication_service(struct soap* soap, Exchange& exchange) {
    return std::make_unique<AuthenticationSim>(soap, exchange);
}

const char* login_refusal(struct soap* soap, DeviceState& state, const std::string& operation) {
    if (operation == "login_systemRequest" || operation == "logout_systemRequest" ||
        operation == "get_authentication_statusRequest")
        return nullptr;
    const char* token = nullptr;
    if (soap->header && soap->header->wsse__Security &&
        soap->header->wsse__Security->UsernameToken)
        token = soap->header->wsse__Security->UsernameToken->Username;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.require_login) return nullptr;
    if (!token || !*token) return "ACCESS_ERROR";
    return state.tokens.count(token) ? nullptr : "OUT_OF_LOGIN_SESSION_ERROR";
}

}  // namespace sim
}  // namespace corvane
