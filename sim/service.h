#pragma once
// What the simulator's SOAP services share: the request being served and the service table.
#include <stdsoap2.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "sim/wire_support.h"

namespace corvane {
namespace sim {

/// The request a service answers: the device state and the fault scripted for it, if any.
struct Exchange {
    DeviceState& state;
    const Fault* fault = nullptr;
    const Namespace* namespaces = nullptr;  // the table of the simulator's vendor base
};

/// One generated service bound to a served context. The generated classes install their
/// compile-time namespace table in every dispatch (through the virtual ..._init); each service
/// overrides that init to install Exchange::namespaces instead.
class SoapService {
public:
    virtual ~SoapService() = default;
    /// SOAP_NO_METHOD when the body's request element is none of this service's.
    virtual int dispatch(struct soap* soap) = 0;
};

struct ServiceEntry {
    const char* path;       // below /ws/qv-wsdl/, e.g. "setting/box_information"
    const char* wsdl_name;  // generated WSDL, e.g. "BoxInformation"
    std::unique_ptr<SoapService> (*make)(struct soap* soap, Exchange& exchange);
};

/// Every service the simulator serves, in dispatch order.
const std::vector<ServiceEntry>& service_table();

std::unique_ptr<SoapService> make_box_information_service(struct soap* soap, Exchange& exchange);
std::unique_ptr<SoapService> make_authentication_service(struct soap* soap, Exchange& exchange);
std::unique_ptr<SoapService> make_user_list_service(struct soap* soap, Exchange& exchange);
std::unique_ptr<SoapService> make_address_book_service(struct soap* soap, Exchange& exchange);
std::unique_ptr<SoapService> make_stored_data_service(struct soap* soap, Exchange& exchange);

/// While the device requires login: the result a call of `operation` (its request element)
/// is refused with for the token of the parsed security header, or null when it may proceed.
/// Login, logout and the status are always answered.
const char* login_refusal(struct soap* soap, DeviceState& state, const std::string& operation);

/// The WSDL of a service as generated from the schema, or null.
const std::string* generated_wsdl(const std::string& wsdl_name);

/// Scripted answers that replace an operation's own. True when the operation must return
/// `rc` at once: a SOAP fault, or only `result`: the scripted result text as it is (so that a
/// test can script any text a device may send, a decimal code or an unreadable one), or
/// SUCCESS without the operation's data.
bool scripted_answer(struct soap* soap, const Exchange& exchange, std::string*& result, int& rc);

}  // namespace sim
}  // namespace corvane
