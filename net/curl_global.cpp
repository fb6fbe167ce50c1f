#include "net/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace corvane {
namespace net {

void ensure_curl_global() {
    // Never cleaned up: hosts may still use libcurl themselves when the library unloads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace net
}  // namespace corvane
