#pragma once
// The document operations of the box information service on the device state: enumerations
// of the documents of a user or fax confidential-reception box and of the polling box.
#include "sim/service.h"
#include "wire/generated.h"

namespace corvane {
namespace sim {

class DocumentDesk {
public:
    DocumentDesk(struct soap* soap, Exchange& exchange) : soap_(soap), exchange_(exchange) {}

    int answer(_qvboxinfo__create_USCOREdocument_USCOREenumerationRequest* request,
               _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse& response);
    int answer(_qvboxinfo__get_USCOREdocument_USCOREinformationRequest* request,
               _qvboxinfo__get_USCOREdocument_USCOREinformationResponse& response);
    int answer(_qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest* request,
               _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse& response);
    int answer(_qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest* request,
               _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse& response);
    int answer(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest* request,
               _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse& response);
    int answer(_qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest* request,
               _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse& response);

private:
    using Result = std::string*;  // the answer's result element
    using Entries = std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY>;

    /// The result element of one of the device's result texts.
    Result said(const char* text) const { return soap_text(soap_, text); }

    int open(bool polling, int range, std::vector<Document> documents, Result& result,
             int*& enumeration);
    void read(bool polling, int enumeration, Result& result, Entries& entries);
    void close(bool polling, int enumeration, Result& result);

    struct soap* soap_;
    Exchange& exchange_;
};

}  // namespace sim
}  // namespace corvane
