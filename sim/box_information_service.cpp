// The box information service on the device state: the box-level operations.
#include <algorithm>
#include <new>
#include <type_traits>

#include "sim/box_documents.h"
#include "sim/service.h"
#include "wire/generated.h"

// The generated base declares its operations without defining them; the simulator's class
// overrides them all, so these are never reached.
int BoxInformationService::add_USCOREbox(_qvboxinfo__add_USCOREboxRequest*, _qvboxinfo__add_USCOREboxResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::update_USCOREbox_USCOREinformation(_qvboxinfo__update_USCOREbox_USCOREinformationRequest*, _qvboxinfo__update_USCOREbox_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREdetail_USCOREbox_USCOREinformation(_qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest*, _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::update_USCOREpollingbox_USCOREinformation(_qvboxinfo__update_USCOREpollingbox_USCOREinformationRequest*, _qvboxinfo__update_USCOREpollingbox_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREpollingbox_USCOREinformation(_qvboxinfo__get_USCOREpollingbox_USCOREinformationRequest*, _qvboxinfo__get_USCOREpollingbox_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::create_USCOREbox_USCOREenumeration(_qvboxinfo__create_USCOREbox_USCOREenumerationRequest*, _qvboxinfo__create_USCOREbox_USCOREenumerationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREbox_USCOREinformation(_qvboxinfo__get_USCOREbox_USCOREinformationRequest*, _qvboxinfo__get_USCOREbox_USCOREinformationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::destroy_USCOREbox_USCOREenumeration(_qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest*, _qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsize(_qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeRequest*, _qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::delete_USCOREbox(_qvboxinfo__delete_USCOREboxRequest*, _qvboxinfo__delete_USCOREboxResponse&) { return SOAP_NO_METHOD; }
int BoxInformationService::delete_USCOREall_USCOREbox(_qvboxinfo__delete_USCOREall_USCOREboxRequest*, _qvboxinfo__delete_USCOREall_USCOREboxResponse&) { return SOAP_NO_METHOD; }

namespace corvane {
namespace sim {
namespace {

using Identification = qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY;
using Information = qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY;
using Common = qvboxinfo__BOX_USCORECOMMON_USCOREENTRY;

using detail::ACCESS_PERMISSION_TEXTS;
using detail::BOX_TYPE_TEXTS;
using detail::ON_OFF_TEXTS;
using detail::OWNER_TYPE_TEXTS;
using detail::PERMISSION_SETTING_TEXTS;
using detail::RESULT_TEXTS;

// The device's own results are codes, written by the wire rule.
const int kSuccess = result_code("SUCCESS");

std::string* result_text(struct soap* soap, int code) {
    return code_text(soap, RESULT_TEXTS, code);
}

// An optional element's value, allocated in the context so that soap_end frees it.
template <class T>
T* optional_value(struct soap* soap, T value) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    void* memory = soap_malloc(soap, sizeof(T));
    return memory ? new (memory) T(value) : nullptr;
}

std::string* on_off(struct soap* soap, bool on) {
    return code_text(soap, ON_OFF_TEXTS, on ? detail::WIRE_ON : detail::WIRE_OFF);
}

// A password only guards a box that has one; the device never reveals it, so answers omit it.
bool password_matches(const Box& box, const std::string* given) {
    return box.password.empty() || (given && *given == box.password);
}

void fill_common(struct soap* soap, const Box& box, Common& common) {
    common.number = optional_value(soap, box.number);
    common.name = box.name;
    common.owner = soap_text(soap, box.owner);
    common.owner_USCOREtype = code_text(soap, OWNER_TYPE_TEXTS, box.owner_type);
    common.permission_USCOREsetting =
        code_text(soap, PERMISSION_SETTING_TEXTS, box.permission_setting);
    common.type = code_text(soap, BOX_TYPE_TEXTS, box.type);
}

void fill_information(struct soap* soap, const Box& box, Information& info) {
    fill_common(soap, box, info.common);
    info.quota_USCOREsize = optional_value(soap, box.quota_size);
    info.auto_USCOREdocument_USCOREdelete = on_off(soap, box.auto_document_delete);
    info.storage_USCOREperiod = optional_value(soap, box.storage_period);
    info.over_USCOREwrite = on_off(soap, box.over_write);
    info.document_USCOREcount = optional_value(soap, box.document_count);
    info.used_USCOREsize = optional_value(soap, box.used_size);
}

// Applies the settings of an information entry that are present; the type and number stay.
void apply_information(const Information& info, RequestCodes& codes, Box& box) {
    box.name = info.common.name;
    if (info.common.owner) box.owner = *info.common.owner;
    if (info.common.owner_USCOREtype)
        box.owner_type = codes(OWNER_TYPE_TEXTS, info.common.owner_USCOREtype);
    if (info.common.permission_USCOREsetting)
        box.permission_setting =
            codes(PERMISSION_SETTING_TEXTS, info.common.permission_USCOREsetting);
    if (info.quota_USCOREsize) box.quota_size = *info.quota_USCOREsize;
    if (info.auto_USCOREdocument_USCOREdelete)
        box.auto_document_delete =
            codes(ON_OFF_TEXTS, info.auto_USCOREdocument_USCOREdelete) == detail::WIRE_ON;
    if (info.storage_USCOREperiod) box.storage_period = *info.storage_USCOREperiod;
    if (info.over_USCOREwrite)
        box.over_write = codes(ON_OFF_TEXTS, info.over_USCOREwrite) == detail::WIRE_ON;
    if (info.password) box.password = *info.password;
}

class BoxInformationSim : public BoxInformationService, public SoapService {
public:
    BoxInformationSim(struct soap* context, Exchange& exchange)
        : BoxInformationService(context), exchange_(exchange) {}

    int dispatch(struct soap* context) override { return BoxInformationService::dispatch(context); }

    // Called by every dispatch: keeps the vendor base's table where the generated code would
    // put the compile-time one (which would unbind the request's namespaces).
    void BoxInformationService_init(soap_mode imode, soap_mode omode) override {
        soap_imode(soap, imode);
        soap_omode(soap, omode);
        soap_set_namespaces(soap, exchange_.namespaces);
    }

    int get_USCOREdetail_USCOREbox_USCOREinformation(
        _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest* request,
        _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        RequestCodes codes;
        const std::vector<int> types =
            request ? box_types(request->identification_USCOREinformation, codes)
                    : std::vector<int>();
        if (types.empty() || !codes.valid()) return answer(response.result, "INVALID_VALUE_ERROR");
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        int result = kSuccess;
        for (size_t i = 0; i < types.size(); ++i) {
            const Identification& asked = request->identification_USCOREinformation[i];
            const Box* box = open_box(exchange_.state, types[i], asked, result,
                                      response.error_USCOREinformation);
            if (!box) continue;
            Information info;
            info.soap_default(soap);
            fill_information(soap, *box, info);
            response.detail_USCOREinformation.push_back(info);
        }
        if (result != kSuccess) response.detail_USCOREinformation.clear();
        response.result = result_text(soap, result);
        return SOAP_OK;
    }

    int add_USCOREbox(_qvboxinfo__add_USCOREboxRequest* request,
                      _qvboxinfo__add_USCOREboxResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        if (!request || request->information.empty())
            return answer(response.result, "INVALID_VALUE_ERROR");
        RequestCodes codes;
        const int type = codes(BOX_TYPE_TEXTS, request->type);
        std::vector<Box> asked(request->information.size());
        for (size_t i = 0; i < asked.size(); ++i) {
            asked[i].type = type;
            apply_information(request->information[i], codes, asked[i]);
        }
        // Boxes are of the two kinds only.
        if (!codes.valid() ||
            (type != detail::WIRE_BOX_USER && type != detail::WIRE_BOX_FAX_CONFIDENTIAL_RX))
            return answer(response.result, "INVALID_VALUE_ERROR");
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        if (asked.size() > state.max_entries_per_request)
            return answer(response.result, "INVALID_VALUE_ERROR");
        int result = kSuccess;
        for (size_t i = 0; i < asked.size(); ++i) {
            const Information& info = request->information[i];
            int failure = kSuccess;
            int number = info.common.number ? *info.common.number : 0;
            if (static_cast<int>(state.boxes.size()) >= state.max_boxes)
                failure = result_code("MAXIMUM_BOX_ERROR");
            else if (number < 0 ||
                     (info.quota_USCOREsize && *info.quota_USCOREsize > state.max_quota))
                failure = result_code("INVALID_VALUE_ERROR");
            else if (number > 0 && state.find_box(type, number))
                failure = result_code("OVERLAPED_ID_ERROR");
            if (failure != kSuccess) {
                if (result == kSuccess) result = failure;
                qvboxinfo__BOX_USCORECOMMON_USCOREERROR_USCOREINFORMATION_USCOREENTRY row;
                row.soap_default(soap);
                row.box_USCOREinformation = info.common;
                row.result = result_text(soap, failure);
                response.error_USCOREinformation.push_back(row);
                continue;
            }
            if (number == 0) {  // no number asked: the lowest free one
                number = 1;
                while (state.find_box(type, number)) ++number;
            }
            asked[i].number = number;
            state.boxes.push_back(asked[i]);
        }
        response.result = result_text(soap, result);
        return SOAP_OK;
    }

    int update_USCOREbox_USCOREinformation(
        _qvboxinfo__update_USCOREbox_USCOREinformationRequest* request,
        _qvboxinfo__update_USCOREbox_USCOREinformationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        if (!request || request->information.empty())
            return answer(response.result, "INVALID_VALUE_ERROR");
        RequestCodes codes;
        std::vector<int> types;
        for (const auto& update : request->information) {
            types.push_back(codes(BOX_TYPE_TEXTS, update.identification.type));
            Box unused;
            apply_information(update.information, codes, unused);  // reads the texts only
        }
        if (!codes.valid()) return answer(response.result, "INVALID_VALUE_ERROR");
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        int result = kSuccess;
        for (size_t i = 0; i < types.size(); ++i) {
            const auto& update = request->information[i];
            Box* box = state.find_box(types[i], update.identification.number);
            int failure = kSuccess;
            if (!box)
                failure = result_code("BOX_NOT_FOUND_ERROR");
            else if (!password_matches(*box, update.identification.password))
                failure = result_code("INVALID_PASSWORD_ERROR");
            else if (update.information.quota_USCOREsize &&
                     *update.information.quota_USCOREsize > state.max_quota)
                failure = result_code("INVALID_VALUE_ERROR");
            if (failure != kSuccess) {
                if (result == kSuccess) result = failure;
                qvboxinfo__BOX_USCORECOMMON_USCOREERROR_USCOREINFORMATION_USCOREENTRY row;
                row.soap_default(soap);
                row.box_USCOREinformation = update.information.common;
                row.result = result_text(soap, failure);
                response.error_USCOREinformation.push_back(row);
                continue;
            }
            apply_information(update.information, codes, *box);
        }
        response.result = result_text(soap, result);
        return SOAP_OK;
    }

    int get_USCOREpollingbox_USCOREinformation(
        _qvboxinfo__get_USCOREpollingbox_USCOREinformationRequest*,
        _qvboxinfo__get_USCOREpollingbox_USCOREinformationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        response.result = result_text(soap, kSuccess);
        response.information = soap_new_qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY(soap);
        if (response.information) {
            response.information->delete_USCOREsetting =
                on_off(soap, exchange_.state.polling.delete_setting);
            response.information->over_USCOREwrite =
                on_off(soap, exchange_.state.polling.over_write);
        }
        return SOAP_OK;
    }

    int update_USCOREpollingbox_USCOREinformation(
        _qvboxinfo__update_USCOREpollingbox_USCOREinformationRequest* request,
        _qvboxinfo__update_USCOREpollingbox_USCOREinformationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        if (!request || !request->information)
            return answer(response.result, "INVALID_VALUE_ERROR");
        RequestCodes codes;
        const bool delete_setting =
            codes(ON_OFF_TEXTS, request->information->delete_USCOREsetting) == detail::WIRE_ON;
        const bool over_write =
            codes(ON_OFF_TEXTS, request->information->over_USCOREwrite) == detail::WIRE_ON;
        if (!codes.valid()) return answer(response.result, "INVALID_VALUE_ERROR");
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        PollingBox& polling = exchange_.state.polling;
        polling.delete_setting = delete_setting;
        if (request->information->over_USCOREwrite) polling.over_write = over_write;
        response.result = result_text(soap, kSuccess);
        return SOAP_OK;
    }

    int create_USCOREbox_USCOREenumeration(
        _qvboxinfo__create_USCOREbox_USCOREenumerationRequest* request,
        _qvboxinfo__create_USCOREbox_USCOREenumerationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        RequestCodes codes;
        const int type = request ? codes(BOX_TYPE_TEXTS, request->type) : 0;
        if (!request || request->range < 0 || !codes.valid())
            return answer(response.result, "INVALID_VALUE_ERROR");
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        BoxEnumeration enumeration;
        enumeration.type = type;
        enumeration.range = request->range;
        enumeration.preparing = state.preparing_answers;
        for (const Box& box : state.boxes)
            if (box.type == type) enumeration.numbers.push_back(box.number);
        std::sort(enumeration.numbers.begin(), enumeration.numbers.end());
        const int id = state.next_enumeration++;
        state.box_enumerations[id] = enumeration;
        response.result = result_text(soap, kSuccess);
        response.enumeration = optional_value(soap, id);
        return SOAP_OK;
    }

    // Chunks of `range` boxes: SUCCESS while more follow, ALL_GET_COMPLETE with the last one.
    int get_USCOREbox_USCOREinformation(
        _qvboxinfo__get_USCOREbox_USCOREinformationRequest* request,
        _qvboxinfo__get_USCOREbox_USCOREinformationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        auto found = request ? state.box_enumerations.find(request->enumeration)
                             : state.box_enumerations.end();
        if (found == state.box_enumerations.end())
            return answer(response.result, "INVALID_VALUE_ERROR");
        BoxEnumeration& enumeration = found->second;
        if (enumeration.preparing > 0) {  // still gathering the boxes
            --enumeration.preparing;
            return answer(response.result, "PREPARING_NOW");
        }
        const size_t range = enumeration.range > 0 ? static_cast<size_t>(enumeration.range)
                                                   : enumeration.numbers.size();
        while (enumeration.next < enumeration.numbers.size() &&
               response.information.size() < range) {
            const Box* box =
                state.find_box(enumeration.type, enumeration.numbers[enumeration.next++]);
            if (!box) continue;  // removed since the enumeration was made
            qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY row;
            row.soap_default(soap);
            fill_common(soap, *box, row.common);
            row.access_USCOREpermission = code_text(
                soap, ACCESS_PERMISSION_TEXTS,
                box->password.empty() ? detail::WIRE_ACCESS_FREE : detail::WIRE_ACCESS_PASSWORD);
            response.information.push_back(row);
        }
        return answer(response.result, enumeration.next < enumeration.numbers.size()
                                           ? "SUCCESS"
                                           : "ALL_GET_COMPLETE");
    }

    int destroy_USCOREbox_USCOREenumeration(
        _qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest* request,
        _qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        const bool erased =
            request && exchange_.state.box_enumerations.erase(request->enumeration) > 0;
        return answer(response.result, erased ? "SUCCESS" : "INVALID_VALUE_ERROR");
    }

    int get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsize(
        _qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeRequest*,
        _qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeResponse& response)
        override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        response.result = result_text(soap, kSuccess);
        response.size = optional_value(soap, exchange_.state.max_quota);
        return SOAP_OK;
    }

    int delete_USCOREbox(_qvboxinfo__delete_USCOREboxRequest* request,
                         _qvboxinfo__delete_USCOREboxResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        RequestCodes codes;
        const std::vector<int> types =
            request ? box_types(request->identification_USCOREinformation, codes)
                    : std::vector<int>();
        if (types.empty() || !codes.valid()) return answer(response.result, "INVALID_VALUE_ERROR");
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        int result = kSuccess;
        for (size_t i = 0; i < types.size(); ++i) {
            const Identification& asked = request->identification_USCOREinformation[i];
            const Box* box =
                open_box(state, types[i], asked, result, response.error_USCOREinformation);
            if (!box) continue;
            if (box->document_count > 0) {  // a box is removed only when it is empty
                refuse(types[i], asked, result_code("REMAINING_DOCUMENT_ERROR"), result,
                       response.error_USCOREinformation);
                continue;
            }
            state.boxes.erase_box(types[i], asked.number);
        }
        // Box by box: the rows tell which ones stayed.
        if (!response.error_USCOREinformation.empty()) result = result_code("INDIVIDUAL_ERROR");
        response.result = result_text(soap, result);
        return SOAP_OK;
    }

    int delete_USCOREall_USCOREbox(
        _qvboxinfo__delete_USCOREall_USCOREboxRequest* request,
        _qvboxinfo__delete_USCOREall_USCOREboxResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        RequestCodes codes;
        const int type = request ? codes(BOX_TYPE_TEXTS, request->type) : 0;
        if (!request || !codes.valid()) return answer(response.result, "INVALID_VALUE_ERROR");
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        // A box that still holds documents stays, as with delete_box, with an error row.
        int result = kSuccess;
        for (const Box& b : state.boxes) {
            if (b.type != type || b.document_count == 0) continue;
            qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY row;
            row.soap_default(soap);
            row.box_USCOREid = soap_new_qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY(soap);
            row.box_USCOREid->soap_default(soap);
            row.box_USCOREid->type = code_text(soap, BOX_TYPE_TEXTS, b.type);
            row.box_USCOREid->number = b.number;
            row.result = result_text(soap, result_code("REMAINING_DOCUMENT_ERROR"));
            response.error_USCOREinformation.push_back(row);
            result = result_code("REMAINING_DOCUMENT_ERROR");
        }
        state.boxes.remove_if(
            [&](const Box& b) { return b.type == type && b.document_count == 0; });
        response.result = result_text(soap, result);
        return SOAP_OK;
    }

    // The document operations are answered with the documents (box_documents_service.cpp).
    int create_USCOREdocument_USCOREenumeration(_qvboxinfo__create_USCOREdocument_USCOREenumerationRequest* request,
            _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int get_USCOREdocument_USCOREinformation(_qvboxinfo__get_USCOREdocument_USCOREinformationRequest* request,
            _qvboxinfo__get_USCOREdocument_USCOREinformationResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int destroy_USCOREdocument_USCOREenumeration(_qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest* request,
            _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int create_USCOREpollingbox_USCOREdocument_USCOREenumeration(_qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest* request,
            _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int get_USCOREpollingbox_USCOREdocument_USCOREinformation(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest* request,
            _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration(_qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest* request,
            _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }

    // The pictures of documents (document_pictures_service.cpp).
    int get_USCOREdocument_USCOREthumbnail(_qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest* request,
            _qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int get_USCOREpollingbox_USCOREdocument_USCOREthumbnail(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailRequest* request,
            _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int get_USCOREdocument_USCOREpreview(_qvboxinfo__get_USCOREdocument_USCOREpreviewRequest* request,
            _qvboxinfo__get_USCOREdocument_USCOREpreviewResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int get_USCOREpollingbox_USCOREdocument_USCOREpreview(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewRequest* request,
            _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }

    // Renaming, moving and removal of documents (document_changes_service.cpp).
    int update_USCOREdocument_USCOREinformation(_qvboxinfo__update_USCOREdocument_USCOREinformationRequest* request,
            _qvboxinfo__update_USCOREdocument_USCOREinformationResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int update_USCOREpollingbox_USCOREdocument_USCOREinformation(_qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationRequest* request,
            _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int move_USCOREdocument(_qvboxinfo__move_USCOREdocumentRequest* request,
            _qvboxinfo__move_USCOREdocumentResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int delete_USCOREdocument(_qvboxinfo__delete_USCOREdocumentRequest* request,
            _qvboxinfo__delete_USCOREdocumentResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int delete_USCOREall_USCOREdocument(_qvboxinfo__delete_USCOREall_USCOREdocumentRequest* request,
            _qvboxinfo__delete_USCOREall_USCOREdocumentResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int delete_USCOREpollingbox_USCOREdocument(_qvboxinfo__delete_USCOREpollingbox_USCOREdocumentRequest* request,
            _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }
    int delete_USCOREall_USCOREpollingbox_USCOREdocument(_qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentRequest* request,
            _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentResponse& response) override {
        return DocumentDesk(soap, exchange_).answer(request, response);
    }

private:
    using IdErrors = std::vector<qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY>;

    // Answers only a result, one of the device's own.
    int answer(std::string*& result, const char* text) {
        result = result_text(soap, result_code(text));
        return SOAP_OK;
    }

    // The box type of each identification, in order.
    static std::vector<int> box_types(const std::vector<Identification>& ids, RequestCodes& codes) {
        std::vector<int> types;
        for (const Identification& id : ids) types.push_back(codes(BOX_TYPE_TEXTS, id.type));
        return types;
    }

    // The box an identification names when its password opens it; otherwise null, with an
    // error row for it and, for the first failure, the answer's result.
    Box* open_box(DeviceState& state, int type, const Identification& asked, int& result,
                  IdErrors& errors) {
        Box* box = state.find_box(type, asked.number);
        int failure = kSuccess;
        if (!box)
            failure = result_code("BOX_NOT_FOUND_ERROR");
        else if (!password_matches(*box, asked.password))
            failure = result_code("INVALID_PASSWORD_ERROR");
        if (failure == kSuccess) return box;
        refuse(type, asked, failure, result, errors);
        return nullptr;
    }

    // An error row for a refused box; the first refusal becomes the answer's result.
    void refuse(int type, const Identification& asked, int failure, int& result, IdErrors& errors) {
        if (result == kSuccess) result = failure;
        qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY row;
        row.soap_default(soap);
        row.box_USCOREid =
            soap_new_qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY(soap);
        if (row.box_USCOREid) {
            row.box_USCOREid->soap_default(soap);
            row.box_USCOREid->type = code_text(soap, BOX_TYPE_TEXTS, type);
            row.box_USCOREid->number = asked.number;
        }
        row.result = result_text(soap, failure);
        errors.push_back(row);
    }

    Exchange& exchange_;
};

}  // namespace

std::unique_ptr<SoapService> make_box_information_service(struct soap* soap, Exchange& exchange) {
    return std::make_unique<BoxInformationSim>(soap, exchange);
}

}  // namespace sim
}  // namespace corvane
