#pragma once
// Internal pieces of the operating system's proxy platform, reachable by the unit tests.
#include <string>

namespace corvane {
namespace net {

/// "scheme://user:pass@host:port/" -> "host:port": the scheme, any credentials and trailing
/// slashes are dropped, so that no password is ever kept or logged with the proxy text.
std::string proxy_text_from_env(const std::string& value);

/// The first non-empty value of the two variables, or an empty text.
std::string env_value(const char* lower, const char* upper);

/// Largest bypass text that is read; a longer one is not read at all.
constexpr size_t MAX_BYPASS_TEXT = 1023;
/// Largest number of local interfaces; more is a failure of the whole listing.
constexpr size_t MAX_INTERFACES = 20;

}  // namespace net
}  // namespace corvane
