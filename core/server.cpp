/*
 * Holds the account and the address used to reach a device. ServerInfo::set_host first asks
 * is_hostname whether the text needs a lookup: numeric addresses and URLs are stored as they are,
 * names are resolved through getaddrinfo, which can block the calling thread. After a successful
 * lookup host_ keeps the name and ip_ the numeric address.
 */
#include <corvane/log.h>
#include <corvane/server.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

namespace corvane {

AccountInfo::AccountInfo(bool certification_mode, const char* user, const char* pass)
    : certification_mode_(certification_mode), user_(user ? user : ""), pass_(pass ? pass : "") {}

// With certification mode off, the getters answer empty texts while the stored values stay, so
// switching the mode on brings them back.
const char* AccountInfo::get_user() const { return certification_mode_ ? user_.c_str() : ""; }
const char* AccountInfo::get_pass() const { return certification_mode_ ? pass_.c_str() : ""; }
// Looks at the stored values whatever the mode, so it can be true while get_user answers an empty
// text.
bool AccountInfo::is_valid() const { return !user_.empty() && !pass_.empty(); }
void AccountInfo::set_user(const char* user) { user_ = user ? user : ""; }
void AccountInfo::set_pass(const char* pass) { pass_ = pass ? pass : ""; }
void AccountInfo::set_certification_mode(bool mode) { certification_mode_ = mode; }
bool AccountInfo::get_certification_mode() const { return certification_mode_; }

namespace {
// The casts matter: isspace is undefined for a negative char, such as a UTF-8 byte where char is
// signed. The text must not be null.
std::string trim(const char* text) {
    const char* b = text;
    while (*b && std::isspace(static_cast<unsigned char>(*b))) ++b;
    const char* e = b + std::strlen(b);
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
    return std::string(b, e);
}
}  // namespace

// True means the text has to be resolved. "cafe" is a name, but the same letters in a text with a
// colon count as hex digits of an address.
bool ServerInfo::is_hostname(const char* text) {
    if (!text) return false;
    std::string t = trim(text);
    if (t.empty()) return false;
    if (t.compare(0, 4, "http") == 0) return false;
    bool has_colon = t.find(':') != std::string::npos;
    for (char c : t) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isdigit(u) || c == '.' || c == ':' || c == '[' || c == ']') continue;
        // Hex letters are part of an IPv6 literal, which always holds a colon.
        if (has_colon && std::isxdigit(u)) continue;
        return true;
    }
    return false;
}

bool ServerInfo::set_host(const char* text) {
    // Cleared first, so a failed call leaves no host name behind; ip_ is replaced only on success.
    host_.clear();
    if (!text || !*text) return false;
    if (!is_hostname(text)) {
        ip_ = trim(text);
        host_ = ip_;
        LogManager::log().puts(Log::FINE, "ServerInfo::set_host() IP[%s]", ip_.c_str());
        return true;
    }
    std::string name = trim(text);
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* answer = nullptr;
    std::string address;
    // IPv4 first, as the device's endpoints are usually reached that way; IPv6 otherwise.
    for (int family : {AF_INET, AF_INET6}) {
        hints.ai_family = family;
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &answer) != 0 || !answer) continue;
        char buf[INET6_ADDRSTRLEN] = {0};
        if (answer->ai_family == AF_INET) {
            auto* sin = reinterpret_cast<struct sockaddr_in*>(answer->ai_addr);
            ::inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf);
            address = buf;
        } else {
            auto* sin6 = reinterpret_cast<struct sockaddr_in6*>(answer->ai_addr);
            ::inet_ntop(AF_INET6, &sin6->sin6_addr, buf, sizeof buf);
            // The brackets let a port follow the address in a URL; RequestInfo adds none to a text
            // that already starts with one.
            address = std::string("[") + buf + "]";
        }
        ::freeaddrinfo(answer);
        // Keeps the freed list from being seen by the next pass.
        answer = nullptr;
        if (!address.empty()) break;
    }
    if (address.empty()) {
        LogManager::log().puts(Log::ERR, "ServerInfo::set_host() Host[%s] unknown host.",
                               name.c_str());
        return false;
    }
    host_ = name;
    ip_ = address;
    LogManager::log().puts(Log::FINE, "ServerInfo::set_host() Host[%s] IP[%s]", host_.c_str(),
                           ip_.c_str());
    return true;
}

}  // namespace corvane
