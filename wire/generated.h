#pragma once
// The generated SOAP code, for the library's exchanges and the simulator's services. soapcpp2
// puts the serialisers, proxies and services in namespace corvane_soap, so that none of their
// names meets those of a host's own generated code; the directive below lets the code that
// uses them keep writing them unqualified. The env module (the SOAP header and fault, global
// because the runtime calls them by name) comes first: the namespaced headers define
// WITH_NOGLOBAL, which would hide its types.
#include "envH.h"

#include "corvane_soapAddressBookProxy.h"
#include "corvane_soapAddressBookService.h"
#include "corvane_soapAuthenticationProxy.h"
#include "corvane_soapAuthenticationService.h"
#include "corvane_soapBoxInformationProxy.h"
#include "corvane_soapBoxInformationService.h"
#include "corvane_soapStoredDataOperationProxy.h"
#include "corvane_soapStoredDataOperationService.h"
#include "corvane_soapUserListProxy.h"
#include "corvane_soapUserListService.h"
#include "corvane_soapH.h"

using namespace corvane_soap;
