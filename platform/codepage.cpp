#include <corvane/platform.h>

#include <mutex>
#include <set>
#include <string>

namespace corvane {
namespace platform {

namespace {
// Names handed out by get_host_code_page stay valid for the life of the process.
struct CodePageSetting {
    std::mutex mutex;
    std::set<std::string> names;
    const char* current = nullptr;
};
CodePageSetting& setting() {
    static CodePageSetting* s = [] {
        auto* p = new CodePageSetting;  // never destroyed: worker threads may read it at exit
        p->current = p->names.insert("CP932").first->c_str();
        return p;
    }();
    return *s;
}
}  // namespace

void set_host_code_page(const char* name) {
    auto& s = setting();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.current = s.names.insert(name && *name ? name : "CP932").first->c_str();
}

const char* get_host_code_page() {
    auto& s = setting();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.current;
}

}  // namespace platform
}  // namespace corvane
