#pragma once
// The document operations of the box information service on the device state: enumerations
// of the documents of a user or fax confidential-reception box and of the polling box, and
// their renaming, moving and removal.
#include <mutex>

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

    // Renaming, moving and removal (document_changes_service.cpp).
    int answer(_qvboxinfo__update_USCOREdocument_USCOREinformationRequest* request,
               _qvboxinfo__update_USCOREdocument_USCOREinformationResponse& response);
    int answer(_qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationRequest* request,
               _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationResponse& response);
    int answer(_qvboxinfo__move_USCOREdocumentRequest* request,
               _qvboxinfo__move_USCOREdocumentResponse& response);
    int answer(_qvboxinfo__delete_USCOREdocumentRequest* request,
               _qvboxinfo__delete_USCOREdocumentResponse& response);
    int answer(_qvboxinfo__delete_USCOREall_USCOREdocumentRequest* request,
               _qvboxinfo__delete_USCOREall_USCOREdocumentResponse& response);
    int answer(_qvboxinfo__delete_USCOREpollingbox_USCOREdocumentRequest* request,
               _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentResponse& response);
    int answer(_qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentRequest* request,
               _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentResponse& response);

    // Thumbnails and previews (document_pictures_service.cpp).
    int answer(_qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest* request,
               _qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse& response);
    int answer(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailRequest* request,
               _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse& response);
    int answer(_qvboxinfo__get_USCOREdocument_USCOREpreviewRequest* request,
               _qvboxinfo__get_USCOREdocument_USCOREpreviewResponse& response);
    int answer(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewRequest* request,
               _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse& response);

private:
    using Result = std::string*;  // the answer's result element
    using Entries = std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY>;
    using Errors = std::vector<qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY>;
    using Updates =
        std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY>;

    /// The result element of one of the device's result texts.
    Result said(const char* text) const { return soap_text(soap_, text); }

    int open(bool polling, int range, std::vector<Document> documents, Result& result,
             int*& enumeration);
    void read(bool polling, int enumeration, Result& result, Entries& entries);
    void close(bool polling, int enumeration, Result& result);

    /// The documents of the box an identification opens, or null with the answer's result
    /// saying why; the caller holds the state's lock.
    DocumentList* open_box(
        const qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY& id,
        Result& result);
    /// The frame of a call with a request: the scripted answer, if any; INVALID_VALUE_ERROR
    /// without a request; else `body()` under the state's lock.
    template <class Request, class Response, class Body>
    int with_request(Request* request, Response& response, Body&& body) {
        int rc = SOAP_OK;
        if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
        if (!request) {
            response.result = said("INVALID_VALUE_ERROR");
            return SOAP_OK;
        }
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        body();
        return SOAP_OK;
    }
    /// The same for a call on the documents of one box: `body(documents)` once the request's
    /// identification opened the box (its result says why it did not).
    template <class Request, class Response, class Body>
    int in_box(Request* request, Response& response, Body&& body) {
        return with_request(request, response, [&] {
            DocumentList* documents =
                open_box(request->identification_USCOREinformation, response.result);
            if (documents) body(*documents);
        });
    }
    /// Renames documents of `documents` and answers per document.
    void rename(DocumentList& documents, const Updates& updates, Result& result,
                Errors& errors);
    /// Removes the named documents of `documents` and answers per document.
    void remove(DocumentList& documents, const std::vector<std::string>& names,
                Result& result, Errors& errors);
    /// An error row for one document.
    void refuse(const std::string& name, const char* why, Errors& errors);
    /// The document list of a move's source or target, opened with its password; null with
    /// the answer's result when it does not open. `number` gets the box number.
    DocumentList* open_side(
        const qvboxinfo__DOCUMENT_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY& side,
        Result& result, int& type, int& number);
    /// Counts a box's documents again after a change.
    void recount(int type, int number);

    struct soap* soap_;
    Exchange& exchange_;
};

}  // namespace sim
}  // namespace corvane
