// Message schema of the device's SOAP services. soapcpp2 generates the client proxies of the
// library and the services of the simulator from this file at build time, in namespace
// corvane_soap; the SOAP header, which the runtime reaches by global names, is in env.h.
//
// Conventions: a pointer member marked 0 is an optional element (written only when set), a
// std::vector member marked 0 is a list, every other member is required. Element order is
// member order. "_USCORE" stands for an underscore in an XML name.

#import "stlvector.h"

// Enumeration texts: a string whose surrounding white space a reader drops.
typedef std::string xsd__token;

// Binary data: base64 text inside the element, or an MTOM or MIME attachment the element
// refers to, which the stack reads into the same buffer. id, type and options name an
// attachment that is sent as one.
class xsd__base64Binary {
public:
    unsigned char* __ptr;
    int __size;
    char* id;
    char* type;
    char* options;
};

// Namespace URIs carry the default vendor namespace base; the library and the simulator
// replace the base at run time (set_vendor_namespace_base).
#import "box_information.h"
#import "box_documents.h"
#import "authentication.h"
#import "user_list.h"
#import "address_book.h"
#import "document_changes.h"
#import "box_images.h"
#import "stored_data.h"
