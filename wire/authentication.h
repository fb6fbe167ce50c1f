// The authentication service: login, logout and the device's authentication status.

//gsoap qvauth schema namespace: http://www.corvane.example/ws/qv-wsdl/security/authentication_authorization
//gsoap qvauth schema elementForm: qualified
//gsoap qvauth service name: Authentication
//gsoap qvauth service namespace: http://www.corvane.example/ws/qv-wsdl/security/authentication_authorization
//gsoap qvauth service method-protocol: login_USCOREsystem SOAP1.2
//gsoap qvauth service method-style: login_USCOREsystem document
//gsoap qvauth service method-encoding: login_USCOREsystem literal
//gsoap qvauth service method-action: login_USCOREsystem http://www.corvane.example/ws/qv-wsdl/security/authentication_authorization/login_system
//gsoap qvauth service method-protocol: logout_USCOREsystem SOAP1.2
//gsoap qvauth service method-style: logout_USCOREsystem document
//gsoap qvauth service method-encoding: logout_USCOREsystem literal
//gsoap qvauth service method-action: logout_USCOREsystem http://www.corvane.example/ws/qv-wsdl/security/authentication_authorization/logout_system
//gsoap qvauth service method-protocol: get_USCOREauthentication_USCOREstatus SOAP1.2
//gsoap qvauth service method-style: get_USCOREauthentication_USCOREstatus document
//gsoap qvauth service method-encoding: get_USCOREauthentication_USCOREstatus literal
//gsoap qvauth service method-action: get_USCOREauthentication_USCOREstatus http://www.corvane.example/ws/qv-wsdl/security/authentication_authorization/get_authentication_status

// Enumerations travel as tokens read by the wire rule, as in the box information service, and
// are held by pointer so that a reader can tell a missing element from an empty one.
//gsoap qvauth schema type-documentation: AUTHENTICATION_USCORETYPE An authentication method's text, or its decimal code.
typedef xsd__token qvauth__AUTHENTICATION_USCORETYPE;
//gsoap qvauth schema type-documentation: AUTHENTICATION_USCORESTATUS_USCORETYPE The authentication the device uses, as a text.
typedef xsd__token qvauth__AUTHENTICATION_USCORESTATUS_USCORETYPE;
//gsoap qvauth schema type-documentation: ENCODE_USCORETYPE How a user token is encoded, or its decimal code.
typedef xsd__token qvauth__ENCODE_USCORETYPE;
//gsoap qvauth schema type-documentation: RESULT_USCORECODE_USCORETYPE A result text, or its decimal code.
typedef xsd__token qvauth__RESULT_USCORECODE_USCORETYPE;

class qvauth__USERTOKEN_USCOREENTRY {
public:
    qvauth__ENCODE_USCORETYPE* encode 1;
    std::string token 1;
    struct soap* soap;
};

// password: the protected form (Base64 of the cipher text), or empty.
class _qvauth__login_USCOREsystemRequest {
public:
    std::string userid 1;
    std::string password 1;
    qvauth__AUTHENTICATION_USCORETYPE* authentication_USCOREmethod 0;
    struct soap* soap;
};

class _qvauth__login_USCOREsystemResponse {
public:
    qvauth__RESULT_USCORECODE_USCORETYPE* result 1;
    qvauth__USERTOKEN_USCOREENTRY* usertoken 0;
    struct soap* soap;
};

class _qvauth__logout_USCOREsystemRequest {
public:
    qvauth__USERTOKEN_USCOREENTRY* usertoken 1;
    struct soap* soap;
};

class _qvauth__logout_USCOREsystemResponse {
public:
    qvauth__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class _qvauth__get_USCOREauthentication_USCOREstatusRequest {
public:
    struct soap* soap;
};

class _qvauth__get_USCOREauthentication_USCOREstatusResponse {
public:
    qvauth__RESULT_USCORECODE_USCORETYPE* result 1;
    qvauth__AUTHENTICATION_USCORESTATUS_USCORETYPE* authentication_USCOREmethod 0;
    struct soap* soap;
};

int __qvauth__login_USCOREsystem(_qvauth__login_USCOREsystemRequest* qvauth__login_USCOREsystemRequest, _qvauth__login_USCOREsystemResponse& qvauth__login_USCOREsystemResponse);
int __qvauth__logout_USCOREsystem(_qvauth__logout_USCOREsystemRequest* qvauth__logout_USCOREsystemRequest, _qvauth__logout_USCOREsystemResponse& qvauth__logout_USCOREsystemResponse);
int __qvauth__get_USCOREauthentication_USCOREstatus(_qvauth__get_USCOREauthentication_USCOREstatusRequest* qvauth__get_USCOREauthentication_USCOREstatusRequest, _qvauth__get_USCOREauthentication_USCOREstatusResponse& qvauth__get_USCOREauthentication_USCOREstatusResponse);
