// The SOAP header and fault of every message, generated apart (soapcpp2 -penv) in the global
// namespace. The services and proxies live in namespace corvane_soap, but the SOAP runtime
// calls the header and fault serialisers by their global names, so they cannot move with them.

#import "wsse_lite.h"

struct SOAP_ENV__Header {
    _wsse__Security* wsse__Security 0;
};
