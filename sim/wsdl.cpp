// The generated WSDL files, embedded at build time.
#include <cstddef>
#include <cstring>
#include <map>

#include "sim/service.h"

namespace corvane {
namespace sim {

struct EmbeddedWsdl {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
// The array has no count: an entry with a null name must end it, because the loop in
// generated_wsdl stops only there.
extern const EmbeddedWsdl kEmbeddedWsdl[];

// Looks the name up by exact match and gives null for an unknown one. The pointer refers into the
// static map, so the caller must not free it.
const std::string* generated_wsdl(const std::string& wsdl_name) {
    // Built once, on first use; read-only afterwards.
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> out;
        // The explicit size keeps any zero bytes and needs no terminator; if a name occurs twice,
        // the later entry's bytes replace the earlier ones.
        for (const EmbeddedWsdl* file = kEmbeddedWsdl; file->name; ++file)
            out[file->name].assign(reinterpret_cast<const char*>(file->data), file->size);
        return out;
    }();
    auto found = files.find(wsdl_name);
    return found == files.end() ? nullptr : &found->second;
}

// Rows hold the factories' addresses only; building the table calls none of them.
const std::vector<ServiceEntry>& service_table() {
    // Adding a service is one line here.
    static const std::vector<ServiceEntry> table = {
        {"setting/box_information", "BoxInformation", &make_box_information_service},
        {"security/authentication_authorization", "Authentication", &make_authentication_service},
        {"setting/user_list", "UserList", &make_user_list_service},
        {"setting/address_book", "AddressBook", &make_address_book_service},
        {"job/stored_data_operation", "StoredDataOperation", &make_stored_data_service},
    };
    return table;
}

}  // namespace sim
}  // namespace corvane
