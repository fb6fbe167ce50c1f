// The address book service on the device state: people and groups registered in bulk.
#include <algorithm>
#include <string>

#include "sim/service.h"
#include "wire/generated.h"

// The generated base declares its operations without defining them; the simulator's class
// overrides them all, so these are never reached.
int AddressBookService::add_USCOREpersonal_USCOREaddress(_qvaddrbook__add_USCOREpersonal_USCOREaddressRequest*, _qvaddrbook__add_USCOREpersonal_USCOREaddressResponse&) { return SOAP_NO_METHOD; }
int AddressBookService::add_USCOREgroup_USCOREaddress(_qvaddrbook__add_USCOREgroup_USCOREaddressRequest*, _qvaddrbook__add_USCOREgroup_USCOREaddressResponse&) { return SOAP_NO_METHOD; }

namespace corvane {
namespace sim {
namespace {

using detail::RESULT_TEXTS;

int next_id(const DeviceState& state) {
    int id = 0;
    for (const Address& a : state.addresses) id = std::max(id, a.id);
    return id + 1;
}

const Address* find_address(const DeviceState& state, int id) {
    for (const Address& a : state.addresses)
        if (a.id == id) return &a;
    return nullptr;
}

std::string text_of(const std::string* text) { return text ? *text : std::string(); }

class AddressBookSim : public AddressBookService, public SoapService {
public:
    AddressBookSim(struct soap* context, Exchange& exchange)
        : AddressBookService(context), exchange_(exchange) {}

    int dispatch(struct soap* context) override { return AddressBookService::dispatch(context); }

    void AddressBookService_init(soap_mode imode, soap_mode omode) override {
        soap_imode(soap, imode);
        soap_omode(soap, omode);
        soap_set_namespaces(soap, exchange_.namespaces);
    }

    // A person needs a name and a way to reach them; the same person twice (name, e-mail and
    // fax alike) is refused as OVERLAPED_ID_ERROR.
    int add_USCOREpersonal_USCOREaddress(
        _qvaddrbook__add_USCOREpersonal_USCOREaddressRequest* request,
        _qvaddrbook__add_USCOREpersonal_USCOREaddressResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!request || request->information.empty() ||
            request->information.size() > state.max_entries_per_request)
            return answer(response.result, "INVALID_VALUE_ERROR");
        std::string result = "SUCCESS";
        for (auto& entry : request->information) {
            Address address;
            address.name = entry.name;
            address.furigana = text_of(entry.furigana);
            address.mail_address = text_of(entry.mail_USCOREaddress);
            address.fax_number = text_of(entry.fax_USCOREnumber);
            const char* failure = nullptr;
            if (address.name.empty() || (address.mail_address.empty() && address.fax_number.empty()))
                failure = "INVALID_VALUE_ERROR";
            for (const Address& a : state.addresses)
                if (!failure && !a.group && a.name == address.name &&
                    a.mail_address == address.mail_address && a.fax_number == address.fax_number)
                    failure = "OVERLAPED_ID_ERROR";
            if (failure) {
                if (result == "SUCCESS") result = failure;
                qvaddrbook__PERSONAL_USCOREADDRESS_USCOREERROR_USCOREINFORMATION_USCOREENTRY row;
                row.soap_default(soap);
                row.address_USCOREinformation = &entry;
                row.result = code_text(soap, RESULT_TEXTS, result_code(failure));
                response.error_USCOREinformation.push_back(row);
                continue;
            }
            address.id = next_id(state);
            state.addresses.push_back(address);
        }
        return answer(response.result, result.c_str());
    }

    // A group needs a name not taken by another group, and members that are entries already.
    int add_USCOREgroup_USCOREaddress(
        _qvaddrbook__add_USCOREgroup_USCOREaddressRequest* request,
        _qvaddrbook__add_USCOREgroup_USCOREaddressResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!request || request->information.empty() ||
            request->information.size() > state.max_entries_per_request)
            return answer(response.result, "INVALID_VALUE_ERROR");
        std::string result = "SUCCESS";
        for (auto& entry : request->information) {
            const char* failure = nullptr;
            if (entry.name.empty() || entry.member_USCOREid.empty()) failure = "INVALID_VALUE_ERROR";
            for (int member : entry.member_USCOREid)
                if (!failure && !find_address(state, member)) failure = "INVALID_VALUE_ERROR";
            for (const Address& a : state.addresses)
                if (!failure && a.group && a.name == entry.name) failure = "OVERLAPED_ID_ERROR";
            if (failure) {
                if (result == "SUCCESS") result = failure;
                qvaddrbook__GROUP_USCOREADDRESS_USCOREERROR_USCOREINFORMATION_USCOREENTRY row;
                row.soap_default(soap);
                row.address_USCOREinformation = &entry;
                row.result = code_text(soap, RESULT_TEXTS, result_code(failure));
                response.error_USCOREinformation.push_back(row);
                continue;
            }
            Address group;
            group.id = next_id(state);
            group.name = entry.name;
            group.members = entry.member_USCOREid;
            group.group = true;
            state.addresses.push_back(group);
        }
        return answer(response.result, result.c_str());
    }

private:
    int answer(std::string*& result, const char* text) {
        result = code_text(soap, RESULT_TEXTS, result_code(text));
        return SOAP_OK;
    }

    Exchange& exchange_;
};

}  // namespace

std::unique_ptr<SoapService> make_address_book_service(struct soap* soap, Exchange& exchange) {
    return std::make_unique<AddressBookSim>(soap, exchange);
}

}  // namespace sim
}  // namespace corvane
