// The SOAP runtime refers to one global namespace table. Every context the library or the
// simulator creates replaces it with a table built for its vendor namespace base, so this one
// stays empty.
#include "stdsoap2.h"

struct Namespace namespaces[] = {{nullptr, nullptr, nullptr, nullptr}};
