// The part of WS-Security 1.0 the device uses: a user name token that carries the session
// token of a login. Username is a char* because this module is generated into the global
// env module (env.h): a std::string member would bring global std::string serialisers whose
// names clash with those of namespace corvane_soap wherever wire/generated.h is included.

//gsoap wsse schema namespace: http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd
//gsoap wsse schema elementForm: qualified

class _wsse__UsernameToken {
public:
    char* Username 1;
};

class _wsse__Security {
public:
    _wsse__UsernameToken* UsernameToken 0;
};
