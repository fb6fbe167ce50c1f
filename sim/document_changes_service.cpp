// Renaming, moving and removing the documents of the device state, with one error row per
// document the device could not change.
#include <algorithm>
#include <utility>

#include "sim/box_documents.h"
#include "wire/generated.h"

// The generated base declares its operations without defining them; the simulator's class
// overrides them all, so these are never reached.
int BoxInformationService::update_USCOREdocument_USCOREinformation(_qvboxinfo__update_USCOREdocument_USCOREinformationRequest*, _qvboxinfo__update_USCOREdocument_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::update_USCOREpollingbox_USCOREdocument_USCOREinformation(_qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationRequest*, _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::move_USCOREdocument(_qvboxinfo__move_USCOREdocumentRequest*, _qvboxinfo__move_USCOREdocumentResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::delete_USCOREdocument(_qvboxinfo__delete_USCOREdocumentRequest*, _qvboxinfo__delete_USCOREdocumentResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::delete_USCOREall_USCOREdocument(_qvboxinfo__delete_USCOREall_USCOREdocumentRequest*, _qvboxinfo__delete_USCOREall_USCOREdocumentResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::delete_USCOREpollingbox_USCOREdocument(_qvboxinfo__delete_USCOREpollingbox_USCOREdocumentRequest*, _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::delete_USCOREall_USCOREpollingbox_USCOREdocument(_qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentRequest*, _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentResponse&) { return SOAP_NO_METHOD; }

namespace corvane {
namespace sim {
namespace {

using detail::BOX_TYPE_TEXTS;
using detail::ON_OFF_TEXTS;

}  // namespace

// Checks the type, then the box, then the password, and reports the first that fails through
// result with a null return. On success result is left unset, so the caller must fill it. The
// caller holds the state's mutex, and keeps it for as long as it uses the list.
DocumentList* DocumentDesk::open_box(
    const qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY& id, Result& result) {
    RequestCodes codes;
    const int type = codes(BOX_TYPE_TEXTS, id.type);
    // Validity is asked after the conversion, because it tells whether that conversion succeeded.
    if (!codes.valid() || type == detail::WIRE_BOX_EASY) {
        result = said("INVALID_VALUE_ERROR");
        return nullptr;
    }
    DeviceState& state = exchange_.state;
    const Box* box = state.find_box(type, id.number);
    if (!box) {
        result = said("BOX_NOT_FOUND_ERROR");
        return nullptr;
    }
    // A password guards only a box that has one.
    if (!box->password.empty() && (!id.password || *id.password != box->password)) {
        // A password left out counts as a wrong one. For a box with password "1111", both no
        // password and "2222" end here, while a box without one accepts whatever is sent.
        result = said("INVALID_PASSWORD_ERROR");
        return nullptr;
    }
    return state.documents_of(type, id.number);
}

void DocumentDesk::refuse(const std::string& name, const char* why, Errors& errors) {
    qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY row;
    // The defaults come first, as they would overwrite the name and result set below.
    row.soap_default(soap_);
    row.document_USCOREname = name;
    row.result = said(why);
    errors.push_back(row);
}

// Each rename on its own: a name not in the box, an empty new name and a new name another
// document has are refused, the others done.
void DocumentDesk::rename(DocumentList& documents, const Updates& updates, Result& result,
                          Errors& errors) {
    // The updates take effect in order, and each sees the ones before it. With documents A and B,
    // renaming A to C and then B to A succeeds, but in the opposite order B to A is refused
    // because A is still there.
    for (const auto& u : updates) {
        const size_t found = documents.position(u.now);
        if (found == DocumentList::npos) {
            refuse(u.now, "DOCUMENT_NOT_FOUND_ERROR", errors);
        } else if (u.new_.empty()) {
            refuse(u.now, "INVALID_VALUE_ERROR", errors);
        } else if (u.new_ != u.now && documents.find(u.new_)) {
            // A document renamed to its own name does not count as a clash; it passes and changes
            // nothing.
            refuse(u.now, "OVERLAPED_ID_ERROR", errors);
        } else {
            documents.rename(found, u.new_);
        }
    }
    // One refused row is enough for INDIVIDUAL_ERROR, although the other renames have been done
    // and are not rolled back.
    result = said(errors.empty() ? "SUCCESS" : "INDIVIDUAL_ERROR");
}

// Names are handled one by one, and a missing one does not stop the rest. With documents A and B,
// the names A, A remove A and then report the second A as not found.
void DocumentDesk::remove(DocumentList& documents, const std::vector<std::string>& names,
                          Result& result, Errors& errors) {
    for (const std::string& name : names) {
        // Looked up afresh for each name, since every erase shifts the documents behind it.
        const size_t found = documents.position(name);
        if (found == DocumentList::npos) refuse(name, "DOCUMENT_NOT_FOUND_ERROR", errors);
        else documents.erase_at(found);
    }
    result = said(errors.empty() ? "SUCCESS" : "INDIVIDUAL_ERROR");
}

// A box stores its document count apart from the list, so this must follow each direct change to a
// box's list. It does nothing when the box does not exist.
void DocumentDesk::recount(int type, int number) {
    DeviceState& state = exchange_.state;
    Box* box = state.find_box(type, number);
    const DocumentList* documents = state.documents_of(type, number);
    if (box && documents) box->document_count = static_cast<int>(documents->size());
}

// Opens the box that one side of a move names, with the same checks as open_box. type and number
// are filled for the later recount; they stay untouched when the request itself is incomplete, and
// mean nothing to the caller when null is returned.
DocumentList* DocumentDesk::open_side(
    const qvboxinfo__DOCUMENT_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY& side,
    Result& result, int& type, int& number) {
    // The simulator keeps no box paths: a box is named by its number.
    if (!side.box_USCOREindicator || !side.box_USCOREindicator->box_USCOREnumber ||
        side.box_USCOREindicator->path || side.document_USCOREname.empty()) {
        result = said("INVALID_VALUE_ERROR");
        return nullptr;
    }
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY id;
    // Clears the entry before the three fields are copied in.
    id.soap_default(soap_);
    id.type = side.box_USCOREtype;
    id.number = *side.box_USCOREindicator->box_USCOREnumber;
    id.password = side.box_USCOREpassword;
    DocumentList* documents = open_box(id, result);
    // open_box does not hand back the type code it worked out, so it is converted again here.
    RequestCodes codes;
    type = codes(BOX_TYPE_TEXTS, side.box_USCOREtype);
    number = id.number;
    return documents;
}

int DocumentDesk::answer(_qvboxinfo__update_USCOREdocument_USCOREinformationRequest* request,
                         _qvboxinfo__update_USCOREdocument_USCOREinformationResponse& response) {
    int rc = SOAP_OK;
    // A true return means the call is already settled: rc goes back as it is, and the device state
    // is neither locked nor read here.
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    if (!request || request->document_USCOREupdate_USCOREinformation.empty()) {
        // Refusals travel in the result text, while the SOAP call itself still returns SOAP_OK.
        response.result = said("INVALID_VALUE_ERROR");
        return SOAP_OK;
    }
    // Held until the return, because the list pointer leads into the shared state.
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    DocumentList* documents =
        open_box(request->identification_USCOREinformation, response.result);
    // When the box could not be opened, open_box has already written the reason into the result.
    if (documents)
        rename(*documents, request->document_USCOREupdate_USCOREinformation, response.result,
               response.error_USCOREinformation);
    return SOAP_OK;
}

// The polling box has no identification, password or stored count, so the shared list is renamed
// in place without open_box or recount.
int DocumentDesk::answer(
    _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationRequest* request,
    _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    if (!request || request->document_USCOREupdate_USCOREinformation.empty()) {
        response.result = said("INVALID_VALUE_ERROR");
        return SOAP_OK;
    }
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    rename(exchange_.state.polling_documents, request->document_USCOREupdate_USCOREinformation,
           response.result, response.error_USCOREinformation);
    return SOAP_OK;
}

// The document goes to the target box under the target name; a document of that name there
// is replaced only when over_write is ON, else the move is refused with OVER_WRITE_ERROR.
int DocumentDesk::answer(_qvboxinfo__move_USCOREdocumentRequest* request,
                         _qvboxinfo__move_USCOREdocumentResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    RequestCodes codes;
    // A null request skips the conversion and is caught by the next test. An unknown over_write
    // text is refused there too, rather than taken as OFF.
    const bool over_write = request && codes(ON_OFF_TEXTS, request->over_USCOREwrite) == detail::WIRE_ON;
    if (!request || !codes.valid()) {
        response.result = said("INVALID_VALUE_ERROR");
        return SOAP_OK;
    }
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    int source_type = 0, source_number = 0, target_type = 0, target_number = 0;
    // The source is opened first, so its error is the one reported when both sides are bad.
    // Nothing is changed until every check has passed.
    DocumentList* from = open_side(request->source, response.result, source_type, source_number);
    if (!from) return SOAP_OK;
    DocumentList* to = open_side(request->target, response.result, target_type, target_number);
    if (!to) return SOAP_OK;
    const size_t moved = from->position(request->source.document_USCOREname);
    if (moved == DocumentList::npos) {
        response.result = said("DOCUMENT_NOT_FOUND_ERROR");
        return SOAP_OK;
    }
    const std::string& target_name = request->target.document_USCOREname;
    size_t existing = to->position(target_name);
    // True when source and target are the very same document; moving it onto itself then needs no
    // over_write.
    const bool same = from == to && existing == moved;
    if (existing != DocumentList::npos && !same && !over_write) {
        response.result = said("OVER_WRITE_ERROR");
        return SOAP_OK;
    }
    // A copy is taken before the erase below destroys the original.
    Document document = (*from)[moved];
    document.name = target_name;
    if (same) {
        // The document keeps its position, where an erase and an append would send it to the end.
        from->replace(moved, std::move(document));
    } else {
        from->erase_at(moved);  // may move the target's entries when both are one box
        // The earlier position may be out of date. In one box with A, B, C, moving A onto C finds
        // C at 2; after the erase the list is B, C and C is at 1, so using 2 would run past the
        // end.
        existing = to->position(target_name);
        if (existing != DocumentList::npos) to->replace(existing, std::move(document));
        else to->push_back(std::move(document));
    }
    // Both boxes are counted again, since one may have lost a document and the other gained one.
    // When both are the same box, the second call just repeats the first.
    recount(source_type, source_number);
    recount(target_type, target_number);
    response.result = said("SUCCESS");
    return SOAP_OK;
}

int DocumentDesk::answer(_qvboxinfo__delete_USCOREdocumentRequest* request,
                         _qvboxinfo__delete_USCOREdocumentResponse& response) {
    // The lambda reads request without testing it, so it depends on in_box running it only when
    // there is a request.
    return in_box(request, response, [&](DocumentList& documents) {
        remove(documents, request->name, response.result, response.error_USCOREinformation);
        const auto& id = request->identification_USCOREinformation;
        RequestCodes codes;
        // The count follows the removal even when some names were refused, as the others are gone
        // by then.
        recount(codes(BOX_TYPE_TEXTS, id.type), id.number);
    });
}

int DocumentDesk::answer(_qvboxinfo__delete_USCOREall_USCOREdocumentRequest* request,
                         _qvboxinfo__delete_USCOREall_USCOREdocumentResponse& response) {
    return in_box(request, response, [&](DocumentList& documents) {
        // Clearing the list empties its name index with it. A box that was already empty also
        // answers SUCCESS.
        documents.clear();
        const auto& id = request->identification_USCOREinformation;
        RequestCodes codes;
        recount(codes(BOX_TYPE_TEXTS, id.type), id.number);
        response.result = said("SUCCESS");
    });
}

int DocumentDesk::answer(_qvboxinfo__delete_USCOREpollingbox_USCOREdocumentRequest* request,
                         _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentResponse& response) {
    // Works on the polling list directly, so there is no box to open and no count to update.
    return with_request(request, response, [&] {
        remove(exchange_.state.polling_documents, request->name, response.result,
               response.error_USCOREinformation);
    });
}

// The request carries nothing that is used, so it is not tested for null. The order is otherwise
// the same: the scripted answer first, then the lock, then the change.
int DocumentDesk::answer(_qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentRequest*,
                         _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    exchange_.state.polling_documents.clear();
    response.result = said("SUCCESS");
    return SOAP_OK;
}

}  // namespace sim
}  // namespace corvane
