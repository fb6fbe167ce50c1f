// The text conversions: host code page to UTF-8 and back for the code pages a host may set,
// the general conversion between any two of them, and the toolkit's envelope, which converts
// every parameter text to UTF-8. A UTF-8 text must survive UTF-8 -> UTF-16 -> UTF-8 unchanged.
#include <corvane/platform.h>
#include <corvane/request.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "legacy/soap_toolkit.h"
#include "platform/sys.h"

namespace {
const char* const CODE_PAGES[] = {"CP932", "UTF-8", "ISO-8859-1", "EUC-JP", "CP1252", "UTF-16LE",
                                  "SHIFT_JIS", "NO-SUCH-CODE-PAGE"};
constexpr size_t PAGES = sizeof CODE_PAGES / sizeof CODE_PAGES[0];

// UTF-8 as RFC 3629 has it: no code point past U+10FFFF, no surrogate, no overlong form. The
// iconv of glibc also takes the old five- and six-byte forms and code points up to 2^31, which
// UTF-16 cannot carry: those rightly become '?' on the way and do not come back.
bool valid_utf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n > 0 && i + n >= s.size()) return false;  // cut inside the sequence
        for (size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 1) return 0;
    const char* page = CODE_PAGES[data[0] % PAGES];
    const char* other = CODE_PAGES[(data[0] / PAGES) % PAGES];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    platform::set_host_code_page(page);

    size_t seen = 0;
    std::string utf8, host, converted;
    if (platform::host_to_utf8(text, utf8)) seen += utf8.size();
    if (platform::utf8_to_host(text, host)) seen += host.size();
    if (platform::convert_encoding(page, other, text, converted)) seen += converted.size();

    std::string wide, back;
    if (valid_utf8(text) &&
        platform::convert_encoding("UTF-8", platform::utf16_native_name(), text, wide) &&
        platform::convert_encoding(platform::utf16_native_name(), "UTF-8", wide, back) &&
        back != text)
        std::abort();

    RequestInfo request(SID_GET_BOX_LIST, 1, "127.0.0.1", false);
    request.add_param("name", text.c_str(), VT_BSTR);
    legacy::SoapToolkitClient toolkit(2 + (data[0] & 1));
    seen += toolkit.build_envelope("urn:fuzz/getBoxList", "urn:fuzz", request).size();
    volatile size_t sink = seen;
    (void)sink;
    return 0;
}
