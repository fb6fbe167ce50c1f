#include <corvane/worker.h>

#include <cstdlib>
#include <cstring>

#include "engine/soap_engine.h"

namespace corvane {

SoapWrapper::~SoapWrapper() = default;

// The known methods always run through the compiled-in SOAP stack; the choice only selects
// how methods outside that list are written, or that there is no engine at all.
SoapWrapper* create_soap_wrapper(const char* toolkit) {
    std::string which = toolkit && *toolkit ? toolkit : "";
    if (which.empty()) {
        const char* env = std::getenv("CORVANE_SOAP_TOOLKIT");
        which = env && *env ? env : "3";
    }
    Log& log = LogManager::log();
    if (which == "2") {
        log.puts(Log::FINE, "Use MS-SOAP Toolkit2");
        return new SoapWrapper_MsSoap2;
    }
    if (which == "3") {
        log.puts(Log::FINE, "Use MS-SOAP Toolkit3.0");
        return new SoapWrapper_MsSoap3;
    }
    log.puts(Log::FATAL, "SOAP-Engine not found.");
    return nullptr;
}

}  // namespace corvane
