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

bool is_utf8(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        unsigned long code = 0, least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xc2 && c <= 0xdf) more = 1, code = c & 0x1f, least = 0x80;
        else if (c >= 0xe0 && c <= 0xef) more = 2, code = c & 0x0f, least = 0x800;
        else if (c >= 0xf0 && c <= 0xf4) more = 3, code = c & 0x07, least = 0x10000;
        else return false;
        if (n - i <= more) return false;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xc0) != 0x80) return false;
            code = (code << 6) | (t & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += more + 1;
    }
    return true;
}

}  // namespace wire
}  // namespace corvane
