// The part of WS-Security 1.0 the device uses: a user name token that carries the session
// token of a login.

//gsoap wsse schema namespace: http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd
//gsoap wsse schema elementForm: qualified

class _wsse__UsernameToken {
public:
    std::string Username 1;
};

class _wsse__Security {
public:
    _wsse__UsernameToken* UsernameToken 0;
};
