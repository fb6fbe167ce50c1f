#include <corvane/proxy.h>

#include "net/curl_global.h"
#include "net/system_proxy.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace corvane {
namespace net {

std::string proxy_text_from_env(const std::string& value) {
    std::string t = value;
    const size_t scheme = t.find("://");
    if (scheme != std::string::npos) t.erase(0, scheme + 3);
    // Credentials end at the last '@' before any path.
    const size_t slash = t.find('/');
    const size_t at = t.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) t.erase(0, at + 1);
    while (!t.empty() && t.back() == '/') t.pop_back();
    return t;
}

std::string env_value(const char* lower, const char* upper) {
    const char* v = std::getenv(lower);
    if (!v || !*v) v = std::getenv(upper);
    return v ? v : "";
}

namespace {

size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

class SystemProxyPlatform : public ProxyPlatform {
public:
    bool query_system_proxy(std::string& proxy, int& error) override {
        error = 0;
        proxy = proxy_text_from_env(env_value("http_proxy", "HTTP_PROXY"));
        return true;
    }

    bool read_proxy_bypass(std::string& text) override {
        std::string v = env_value("no_proxy", "NO_PROXY");
        if (v.empty() || v.size() > MAX_BYPASS_TEXT) return false;
        text = v;
        return true;
    }

    IF_LIST_RESULT list_local_interfaces(std::vector<InterfaceAddress>& out, int& error) override {
        out.clear();
        struct ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0) {
            error = errno;
            return IF_LIST_QUERY_ERROR;
        }
        std::unique_ptr<struct ifaddrs, void (*)(struct ifaddrs*)> guard(list, ::freeifaddrs);
        for (struct ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
            if (!(i->ifa_flags & IFF_UP)) continue;
            if (out.size() == MAX_INTERFACES) {
                out.clear();
                error = ENOBUFS;
                return IF_LIST_QUERY_ERROR;
            }
            InterfaceAddress a;
            a.address = reinterpret_cast<struct sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
            a.mask = reinterpret_cast<struct sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr;
            out.push_back(a);
        }
        error = 0;
        return IF_LIST_OK;
    }

    bool proxy_probe(const char* host, const char* user, const char* pass, int& status,
                     std::string& error) override {
        status = 0;
        ensure_curl_global();
        std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) {
            error = "curl_easy_init() failed";
            return false;
        }
        std::string proxy;
        int qerr = 0;
        query_system_proxy(proxy, qerr);
        const std::string url = std::string("http://") + (host ? host : "") + ":80/";
        char errbuf[CURL_ERROR_SIZE] = {0};
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_USERAGENT, "MFP SoapClient");
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
        // The bypass decision is ours; libcurl must not apply no_proxy on its own.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "");
        if (user && pass) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, user);
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, pass);
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
        }
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard_body);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        // An https proxy is spoken to with TLS 1.2 at the least and a verified certificate,
        // as every other TLS connection of the library.
        curl_easy_setopt(c, CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
        // The probe runs on the host's thread inside a configuration call: bound it.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
        const CURLcode rc = curl_easy_perform(c);
        if (rc != CURLE_OK) {
            error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
            return false;
        }
        long code = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
        status = static_cast<int>(code);
        return true;
    }
};

}  // namespace
}  // namespace net

std::shared_ptr<ProxyPlatform> make_system_proxy_platform() {
    return std::make_shared<net::SystemProxyPlatform>();
}

}  // namespace corvane
