// The pictures of stored documents: a thumbnail of every document of a box in one answer, and
// the preview of one page, in the transfer form of DeviceState::binary_mode.
#include <algorithm>
#include <string>
#include <vector>

#include "sim/binary_data.h"
#include "sim/box_documents.h"
#include "sim/pictures.h"
#include "wire/generated.h"

// The generated base declares its operations without defining them; the simulator's class
// overrides them all, so these are never reached.
int BoxInformationService::get_USCOREdocument_USCOREthumbnail(_qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest*, _qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREpollingbox_USCOREdocument_USCOREthumbnail(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailRequest*, _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREdocument_USCOREpreview(_qvboxinfo__get_USCOREdocument_USCOREpreviewRequest*, _qvboxinfo__get_USCOREdocument_USCOREpreviewResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREpollingbox_USCOREdocument_USCOREpreview(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewRequest*, _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse&) { return SOAP_NO_METHOD; }

namespace corvane {
namespace sim {
namespace {

using Entry = qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY;

// One picture entry of a document; without binary_data when the state says its picture is
// missing.
bool picture_entry(struct soap* soap, const DeviceState& state, const Document& d,
                   const std::string& bytes, int picture_type, const std::string& content_id,
                   Entry& entry) {
    entry.soap_default(soap);
    entry.data_USCOREsize = d.data_size;
    entry.document_USCOREname = d.name;
    entry.file_USCOREtype = code_text(soap, detail::FILE_TYPE_TEXTS, picture_type);
    if (state.pictures_missing.count(d.name)) return true;
    entry.binary_USCOREdata = soap_new_xsd__base64Binary(soap);
    if (!entry.binary_USCOREdata) return false;
    entry.binary_USCOREdata->soap_default(soap);
    return put_binary(soap, state.binary_mode, bytes, picture_mime_type(picture_type), content_id,
                      *entry.binary_USCOREdata);
}

void thumbnails(struct soap* soap, const DeviceState& state, const DocumentList& documents,
                std::vector<Entry>& entries) {
    entries.reserve(documents.size());
    for (size_t i = 0; i < documents.size(); ++i) {
        Entry entry;
        picture_entry(soap, state, documents[i], thumbnail_of(documents[i]), 0,
                      "thumbnail-" + std::to_string(i + 1) + "@corvane-sim", entry);
        entries.push_back(entry);
    }
}

// The preview of a page of a named document, or the result that refuses it.
const char* preview(struct soap* soap, const DeviceState& state,
                    const DocumentList& documents, const std::string& name, int page,
                    Entry*& out) {
    const Document* found = documents.find(name);
    if (!found) return "DOCUMENT_NOT_FOUND_ERROR";
    if (page < 1 || page > found->page_count) return "INVALID_VALUE_ERROR";
    out = soap_new_qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY(soap);
    if (!out || !picture_entry(soap, state, *found, preview_of(*found, page), found->picture_type,
                               "preview-" + std::to_string(page) + "@corvane-sim", *out))
        return "INTERNAL_ERROR";
    return "SUCCESS";
}

}  // namespace

int DocumentDesk::answer(_qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest* request,
                         _qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse& response) {
    return in_box(request, response, [&](const DocumentList& documents) {
        thumbnails(soap_, exchange_.state, documents, response.thumbnail_USCOREdata);
        response.result = said("SUCCESS");
    });
}

int DocumentDesk::answer(
    _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailRequest*,
    _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    thumbnails(soap_, exchange_.state, exchange_.state.polling_documents,
               response.thumbnail_USCOREdata);
    response.result = said("SUCCESS");
    return SOAP_OK;
}

int DocumentDesk::answer(_qvboxinfo__get_USCOREdocument_USCOREpreviewRequest* request,
                         _qvboxinfo__get_USCOREdocument_USCOREpreviewResponse& response) {
    return in_box(request, response, [&](const DocumentList& documents) {
        response.result = said(preview(soap_, exchange_.state, documents,
                                       request->document_USCOREname, request->page_USCOREnumber,
                                       response.preview_USCOREdata));
    });
}

int DocumentDesk::answer(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewRequest* request,
                         _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse& response) {
    return with_request(request, response, [&] {
        response.result = said(preview(soap_, exchange_.state, exchange_.state.polling_documents,
                                       request->document_USCOREname, request->page_USCOREnumber,
                                       response.preview_USCOREdata));
    });
}

}  // namespace sim
}  // namespace corvane
