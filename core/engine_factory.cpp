#include <corvane/worker.h>

namespace corvane {

SoapWrapper::~SoapWrapper() = default;

// No SOAP engine is built into the library yet: every request then yields a result with
// code 8, delivered like any other. Hosts and tests can supply one per client through
// MfpSoapClient::set_engine_factory.
SoapWrapper* create_soap_wrapper() {
    LogManager::log().puts(Log::FATAL, "SOAP-Engine not found.");
    return nullptr;
}

}  // namespace corvane
