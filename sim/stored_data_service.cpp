// The stored data operation service of the simulator.
#include "sim/service.h"
#include "wire/generated.h"

int StoredDataOperationService::prepare_USCOREdownloading_USCOREdata(_qvsavedata__prepare_USCOREdownloading_USCOREdataRequest*, _qvsavedata__prepare_USCOREdownloading_USCOREdataResponse&) { return SOAP_NO_METHOD; }
int StoredDataOperationService::start_USCOREdownloading_USCOREdata(_qvsavedata__start_USCOREdownloading_USCOREdataRequest*, _qvsavedata__start_USCOREdownloading_USCOREdataResponse&) { return SOAP_NO_METHOD; }
int StoredDataOperationService::cancel_USCOREdownloading_USCOREdata(_qvsavedata__cancel_USCOREdownloading_USCOREdataRequest*, _qvsavedata__cancel_USCOREdownloading_USCOREdataResponse&) { return SOAP_NO_METHOD; }
