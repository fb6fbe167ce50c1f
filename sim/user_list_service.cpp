// The user list service on the device state: enumerations of the users, in chunks.
#include <new>
#include <string>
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

bool id_taken(const DeviceState& state, const std::string& id) {
    for (const User& user : state.users)
        if (user.id == id) return true;
    return false;
}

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

    // Registers each user it can; a refused one gets an error row, and the answer's result is
    // the first refusal's. Login names are unique; an id not given is the lowest free number.
    int add_USCOREuser_USCOREinformation(
        _qvuserlist__add_USCOREuser_USCOREinformationRequest* request,
        _qvuserlist__add_USCOREuser_USCOREinformationResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!request || request->information.empty() ||
            request->information.size() > state.max_entries_per_request)
            return answer(response.result, "INVALID_VALUE_ERROR");
        const char* result = "SUCCESS";
        for (qvuserlist__USER_USCOREINFORMATION_USCOREENTRY& entry : request->information) {
            const char* failure = nullptr;
            if (entry.login_USCOREuser_USCOREname.empty() || entry.user_USCOREname.empty())
                failure = "INVALID_VALUE_ERROR";
            else if (state.find_user(entry.login_USCOREuser_USCOREname) ||
                     (entry.id && id_taken(state, *entry.id)))
                failure = "OVERLAPED_ID_ERROR";
            if (failure) {
                if (std::string(result) == "SUCCESS") result = failure;
                qvuserlist__USER_USCOREERROR_USCOREINFORMATION_USCOREENTRY row;
                row.soap_default(soap);
                row.user_USCOREinformation = &entry;
                row.result = code_text(soap, RESULT_TEXTS, result_code(failure));
                response.error_USCOREinformation.push_back(row);
                continue;
            }
            User user;
            if (entry.id && !entry.id->empty()) {
                user.id = *entry.id;
            } else {
                int id = 1;
                while (id_taken(state, std::to_string(id))) ++id;
                user.id = std::to_string(id);
            }
            user.login_name = entry.login_USCOREuser_USCOREname;
            user.user_name = entry.user_USCOREname;
            if (entry.furigana) user.furigana = *entry.furigana;
            state.users.push_back(user);
        }
        return answer(response.result, result);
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
