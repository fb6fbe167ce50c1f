// The user list service on the device state: enumerations of the users, in chunks.
#include <new>
#include <type_traits>

#include "sim/service.h"
#include "wire/generated.h"

// The generated base declares its operations without defining them; the simulator's class
// overrides them all, so these are never reached.
int UserListService::create_USCOREuser_USCOREinformation_USCOREenumeration(_qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationRequest*, _qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationResponse&) { return SOAP_NO_METHOD; }
int UserListService::get_USCOREuser_USCOREinformation_USCORElist(_qvuserlist__get_USCOREuser_USCOREinformation_USCORElistRequest*, _qvuserlist__get_USCOREuser_USCOREinformation_USCORElistResponse&) { return SOAP_NO_METHOD; }
int UserListService::destroy_USCOREuser_USCOREinformation_USCOREenumeration(_qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationRequest*, _qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationResponse&) { return SOAP_NO_METHOD; }
int UserListService::add_USCOREuser_USCOREinformation(_qvuserlist__add_USCOREuser_USCOREinformationRequest*, _qvuserlist__add_USCOREuser_USCOREinformationResponse&) { return SOAP_NO_METHOD; }

namespace corvane {
namespace sim {
namespace {

using detail::RESULT_TEXTS;

class UserListSim : public UserListService, public SoapService {
public:
    UserListSim(struct soap* context, Exchange& exchange)
        : UserListService(context), exchange_(exchange) {}

    int dispatch(struct soap* context) override { return UserListService::dispatch(context); }

    void UserListService_init(soap_mode imode, soap_mode omode) override {
        soap_imode(soap, imode);
        soap_omode(soap, omode);
        soap_set_namespaces(soap, exchange_.namespaces);
    }

    int create_USCOREuser_USCOREinformation_USCOREenumeration(
        _qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationRequest* request,
        _qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationResponse& response)
        override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        if (!request || request->range < 0) return answer(response.result, "INVALID_VALUE_ERROR");
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        UserEnumeration enumeration;
        enumeration.range = request->range;
        enumeration.preparing = state.preparing_answers;
        for (const User& user : state.users) enumeration.login_names.push_back(user.login_name);
        const int id = state.next_enumeration++;
        state.user_enumerations[id] = enumeration;
        void* memory = soap_malloc(soap, sizeof(int));
        response.enumeration = memory ? new (memory) int(id) : nullptr;
        return answer(response.result, "SUCCESS");
    }

    // Chunks of `range` users: SUCCESS while more follow, ALL_GET_COMPLETE with the last one.
    int get_USCOREuser_USCOREinformation_USCORElist(
        _qvuserlist__get_USCOREuser_USCOREinformation_USCORElistRequest* request,
        _qvuserlist__get_USCOREuser_USCOREinformation_USCORElistResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        auto found = request ? state.user_enumerations.find(request->enumeration)
                             : state.user_enumerations.end();
        if (found == state.user_enumerations.end())
            return answer(response.result, "INVALID_VALUE_ERROR");
        UserEnumeration& enumeration = found->second;
        if (enumeration.preparing > 0) {  // still gathering the users
            --enumeration.preparing;
            return answer(response.result, "PREPARING_NOW");
        }
        const size_t range = enumeration.range > 0 ? static_cast<size_t>(enumeration.range)
                                                   : enumeration.login_names.size();
        while (enumeration.next < enumeration.login_names.size() &&
               response.information.size() < range) {
            const User* user = state.find_user(enumeration.login_names[enumeration.next++]);
            if (!user) continue;  // removed since the enumeration was made
            qvuserlist__USER_USCOREINFORMATION_USCOREENTRY row;
            row.soap_default(soap);
            row.id = soap_text(soap, user->id);
            row.login_USCOREuser_USCOREname = user->login_name;
            row.user_USCOREname = user->user_name;
            row.furigana = soap_text(soap, user->furigana);
            response.information.push_back(row);
        }
        return answer(response.result, enumeration.next < enumeration.login_names.size()
                                           ? "SUCCESS"
                                           : "ALL_GET_COMPLETE");
    }

    int destroy_USCOREuser_USCOREinformation_USCOREenumeration(
        _qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationRequest* request,
        _qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationResponse& response)
        override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        const bool erased =
            request && exchange_.state.user_enumerations.erase(request->enumeration) > 0;
        return answer(response.result, erased ? "SUCCESS" : "INVALID_VALUE_ERROR");
    }

    // Registration in bulk is not served yet: the device refuses it as an invalid operation.
    int add_USCOREuser_USCOREinformation(
        _qvuserlist__add_USCOREuser_USCOREinformationRequest*,
        _qvuserlist__add_USCOREuser_USCOREinformationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        return answer(response.result, "INVALID_OPERATION_ID_ERROR");
    }

private:
    int answer(std::string*& result, const char* text) {
        result = code_text(soap, RESULT_TEXTS, result_code(text));
        return SOAP_OK;
    }

    Exchange& exchange_;
};

}  // namespace

std::unique_ptr<SoapService> make_user_list_service(struct soap* soap, Exchange& exchange) {
    return std::make_unique<UserListSim>(soap, exchange);
}

}  // namespace sim
}  // namespace corvane
