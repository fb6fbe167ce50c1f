// The document enumerations of the box information service on the device state.
#include "sim/box_documents.h"

#include <algorithm>
#include <new>
#include <utility>

#include "wire/generated.h"

// The generated base declares its operations without defining them; the simulator's class
// overrides them all, so these are never reached.
int BoxInformationService::create_USCOREdocument_USCOREenumeration(_qvboxinfo__create_USCOREdocument_USCOREenumerationRequest*, _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREdocument_USCOREinformation(_qvboxinfo__get_USCOREdocument_USCOREinformationRequest*, _qvboxinfo__get_USCOREdocument_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::destroy_USCOREdocument_USCOREenumeration(_qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest*, _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::create_USCOREpollingbox_USCOREdocument_USCOREenumeration(_qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest*, _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREpollingbox_USCOREdocument_USCOREinformation(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest*, _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration(_qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest*, _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse&) { return SOAP_NO_METHOD; }

namespace corvane {
namespace sim {
namespace {

using detail::BOX_TYPE_TEXTS;
using detail::DOCUMENT_FORM_TEXTS;
using detail::RESOLUTION_TEXTS;

int* enumeration_value(struct soap* soap, int id) {
    void* memory = soap_malloc(soap, sizeof(int));
    return memory ? new (memory) int(id) : nullptr;
}

qvboxinfo__DATE_USCORETIME_USCOREENTRY date_entry(const DateTime& t) {
    qvboxinfo__DATE_USCORETIME_USCOREENTRY e;
    e.second = t.second;
    e.minute = t.minute;
    e.hour = t.hour;
    e.day = t.day;
    e.month = t.month;
    e.year = t.year;
    e.wday = t.wday;
    e.yday = t.yday;
    e.is_USCOREdst = t.is_dst;
    e.time_USCOREzone = t.time_zone;
    return e;
}

qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY document_entry(struct soap* soap, const Document& d) {
    qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY e;
    e.soap_default(soap);
    e.common.name = d.name;
    e.common.page_USCOREcount = d.page_count;
    e.common.resolution = d.resolution_text.empty() ? code_text(soap, RESOLUTION_TEXTS, d.resolution)
                                                    : soap_text(soap, d.resolution_text);
    e.common.paper_USCOREsize = d.paper_size;
    e.common.register_USCOREdate = date_entry(d.register_date);
    e.data_USCOREsize = d.data_size;
    e.form = code_text(soap, DOCUMENT_FORM_TEXTS, d.form);
    e.final_USCOREmodify_USCOREdate = date_entry(d.final_modify_date);
    return e;
}

}  // namespace

int DocumentDesk::open(bool polling, int range, std::vector<Document> documents, Result& result,
                       int*& enumeration) {
    DeviceState& state = exchange_.state;
    DocumentEnumeration e;
    e.polling = polling;
    e.range = range;
    e.documents = std::move(documents);
    e.preparing = state.document_preparing_answers;
    const int id = state.next_enumeration++;
    state.document_enumerations[id] = std::move(e);
    result = said("SUCCESS");
    enumeration = enumeration_value(soap_, id);
    return SOAP_OK;
}

// Pages of `range` documents: SUCCESS while more follow, ALL_GET_COMPLETE with the last one.
// A handle of the other kind of box is not this kind's.
void DocumentDesk::read(bool polling, int enumeration, Result& result, Entries& entries) {
    DeviceState& state = exchange_.state;
    auto found = state.document_enumerations.find(enumeration);
    if (found == state.document_enumerations.end() || found->second.polling != polling) {
        result = said("INVALID_VALUE_ERROR");
        return;
    }
    DocumentEnumeration& e = found->second;
    if (e.preparing > 0) {
        --e.preparing;
        result = said("PREPARING_NOW");
        return;
    }
    const size_t left = e.documents.size() - e.next;
    const size_t count = e.range > 0 ? std::min(left, static_cast<size_t>(e.range)) : left;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) entries.push_back(document_entry(soap_, e.documents[e.next++]));
    result = said(e.next < e.documents.size() ? "SUCCESS" : "ALL_GET_COMPLETE");
}

void DocumentDesk::close(bool polling, int enumeration, Result& result) {
    DeviceState& state = exchange_.state;
    auto found = state.document_enumerations.find(enumeration);
    if (found == state.document_enumerations.end() || found->second.polling != polling) {
        result = said("INVALID_VALUE_ERROR");
        return;
    }
    state.document_enumerations.erase(found);
    result = said("SUCCESS");
}

int DocumentDesk::answer(_qvboxinfo__create_USCOREdocument_USCOREenumerationRequest* request,
                         _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    const auto* id = request ? &request->identification_USCOREinformation : nullptr;
    RequestCodes codes;
    const int type = id ? codes(BOX_TYPE_TEXTS, id->type) : 0;
    if (!id || request->range < 0 || !codes.valid() || type == detail::WIRE_BOX_EASY) {
        response.result = said("INVALID_VALUE_ERROR");
        return SOAP_OK;
    }
    DeviceState& state = exchange_.state;
    std::lock_guard<std::mutex> lock(state.mutex);
    const Box* box = state.find_box(type, id->number);
    if (!box) {
        response.result = said("BOX_NOT_FOUND_ERROR");
        return SOAP_OK;
    }
    // A password guards only a box that has one.
    if (!box->password.empty() && (!id->password || *id->password != box->password)) {
        response.result = said("INVALID_PASSWORD_ERROR");
        return SOAP_OK;
    }
    return open(false, request->range, *state.documents_of(type, id->number),
                response.result, response.enumeration);
}

int DocumentDesk::answer(_qvboxinfo__get_USCOREdocument_USCOREinformationRequest* request,
                         _qvboxinfo__get_USCOREdocument_USCOREinformationResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    read(false, request ? request->enumeration : 0, response.result,
         response.document_USCOREinformation);
    return SOAP_OK;
}

int DocumentDesk::answer(_qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest* request,
                         _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    close(false, request ? request->enumeration : 0, response.result);
    return SOAP_OK;
}

int DocumentDesk::answer(
    _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest* request,
    _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    if (!request || request->range < 0) {
        response.result = said("INVALID_VALUE_ERROR");
        return SOAP_OK;
    }
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    return open(true, request->range, exchange_.state.polling_documents, response.result,
                response.enumeration);
}

int DocumentDesk::answer(
    _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest* request,
    _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    read(true, request ? request->enumeration : 0, response.result,
         response.document_USCOREinformation);
    return SOAP_OK;
}

int DocumentDesk::answer(
    _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest* request,
    _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse& response) {
    int rc = SOAP_OK;
    if (scripted_answer(soap_, exchange_, response.result, rc)) return rc;
    std::lock_guard<std::mutex> lock(exchange_.state.mutex);
    close(true, request ? request->enumeration : 0, response.result);
    return SOAP_OK;
}

}  // namespace sim
}  // namespace corvane
