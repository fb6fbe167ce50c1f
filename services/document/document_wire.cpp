#include "services/document/document_wire.h"

#include <corvane/log.h>
#include <corvane/platform.h>

#include "platform/sys.h"

namespace corvane {
namespace wire {

std::string host_name(const std::string& utf8) {
    std::string out;
    if (utf8.empty() || platform::utf8_to_host(utf8, out)) return out;
    LogManager::log().puts(Log::WARN, "document name kept in UTF-8: no conversion to [%s]",
                           platform::get_host_code_page());
    return utf8;
}

std::string utf8_name(const std::string& host) {
    std::string out;
    if (host.empty() || platform::host_to_utf8(host, out)) return out;
    LogManager::log().puts(Log::WARN, "document name sent as given: no conversion from [%s]",
                           platform::get_host_code_page());
    return host;
}

}  // namespace wire
}  // namespace corvane
