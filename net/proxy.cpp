#include <corvane/log.h>
#include <corvane/proxy.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace corvane {

namespace {

// The bytes of a network-order value, first octet first.
std::string dotted(uint32_t value) {
    unsigned char b[4];
    std::memcpy(b, &value, sizeof b);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// The six bypass separators are all below 0x40, and no lead or trail byte of the multibyte
// code pages in use (CP932, UTF-8) falls there, so a byte-wise split never cuts a character.
bool is_bypass_separator(char c) {
    return c == ' ' || c == '*' || c == ',' || c == ';' || c == '\t' || c == '\n';
}

}  // namespace

// --- NetworkInterfaceInfo ------------------------------------------------------------------

NetworkInterfaceInfo::NetworkInterfaceInfo(uint32_t address, uint32_t mask)
    : address_(address), mask_(mask), network_(address & mask) {}

std::string NetworkInterfaceInfo::toString() const {
    return "NetworkInterfaceInfo IP[" + dotted(address_) + "] Mask[" + dotted(mask_) + "] Net[" +
           dotted(network_) + "]";
}

// --- NetworkAddressInfo --------------------------------------------------------------------

NetworkAddressInfo::NetworkAddressInfo(const char* value) {
    if (value && *value) set_value(value);
}

const char* NetworkAddressInfo::type_text(ADDRESS_TYPE type) {
    switch (type) {
    case ADDRESS_TYPE_DOMAIN: return "Domain ";
    case ADDRESS_TYPE_ADDRESS: return "Address";
    default: return "Unknown";
    }
}

NetworkAddressInfo::ADDRESS_TYPE NetworkAddressInfo::check_address_type(const char* value) {
    if (!value || !*value) return ADDRESS_TYPE_UNKNOWN;
    for (const char* p = value; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && *p != '.') return ADDRESS_TYPE_DOMAIN;
    return ADDRESS_TYPE_ADDRESS;
}

NetworkAddressInfo::ADDRESS_TYPE NetworkAddressInfo::set_value(const char* value) {
    value_ = value ? value : "";
    type_ = check_address_type(value_.c_str());
    net_address_ = 0;
    mask_ = 0;
    if (type_ != ADDRESS_TYPE_ADDRESS) return type_;
    // Parts of any length are read digit by digit keeping only the low 8 bits, which is the
    // byte a decimal part contributes, without overflowing on very long parts.
    unsigned char net[4] = {0, 0, 0, 0};
    unsigned char mask[4] = {0, 0, 0, 0};
    size_t part = 0;
    const std::string& v = value_;
    for (size_t i = 0; i < v.size() && part < 4;) {
        if (v[i] == '.') {
            ++i;
            continue;
        }
        unsigned low8 = 0;
        for (; i < v.size() && v[i] != '.'; ++i) low8 = (low8 * 10 + unsigned(v[i] - '0')) & 0xFFu;
        net[part] = static_cast<unsigned char>(low8);
        mask[part] = 255;
        ++part;
    }
    std::memcpy(&net_address_, net, sizeof net);
    std::memcpy(&mask_, mask, sizeof mask);
    return type_;
}

std::string NetworkAddressInfo::toString() const {
    std::string s = std::string("NetworkAddressInfo Type[") + type_text(type_) + "] Value[" +
                    value_ + "]";
    if (type_ == ADDRESS_TYPE_ADDRESS)
        s += " -> NetAddr[" + dotted(net_address_) + "]Mask[" + dotted(mask_) + "]";
    return s;
}

// --- ProxyPlatform -------------------------------------------------------------------------

ProxyPlatform::~ProxyPlatform() = default;

// --- ProxyInfo -----------------------------------------------------------------------------

ProxyInfo::ProxyInfo(std::shared_ptr<ProxyPlatform> platform) { set_platform(std::move(platform)); }

ProxyInfo::~ProxyInfo() = default;

void ProxyInfo::set_platform(std::shared_ptr<ProxyPlatform> platform) {
    platform_ = platform ? std::move(platform) : make_system_proxy_platform();
}

const char* ProxyInfo::proxy_type_text(PROXY_TYPE type) {
    switch (type) {
    case PROXY_TYPE_NO_AUTH: return "No Auth";
    case PROXY_TYPE_AUTH: return "Auth";
    default: return "Unknown";
    }
}

bool ProxyInfo::is_need_auth_proxy() const {
    return is_use_proxy() && is_auth_proxy() && !auth_ok_ && !authenticated_;
}

void ProxyInfo::set_ip_address(const char* ip_address) {
    // Like the desktop's conversion: anything that is not a dotted address gives all ones.
    ip_ = ::inet_addr(ip_address ? ip_address : "");
}

void ProxyInfo::load_network_if_list() {
    Log& log = LogManager::log();
    interfaces_.clear();
    std::vector<ProxyPlatform::InterfaceAddress> found;
    int error = 0;
    switch (platform_->list_local_interfaces(found, error)) {
    case ProxyPlatform::IF_LIST_SOCKET_ERROR:
        log.puts(Log::ERR, "ProxyInfo::load_network_if_list() - WSASocket() Error[%d]", error);
        return;
    case ProxyPlatform::IF_LIST_QUERY_ERROR:
        log.puts(Log::ERR, "ProxyInfo::load_network_if_list() - WSAIoctl() Error[%d]", error);
        return;
    case ProxyPlatform::IF_LIST_OK:
        break;
    }
    log.puts(Log::FINE, "ProxyInfo::load_network_if_list() - NetworkIF Count[%d]",
             static_cast<int>(found.size()));
    for (const auto& f : found) {
        interfaces_.emplace_back(f.address, f.mask);
        log.puts(Log::FINE, " - %s", interfaces_.back().toString().c_str());
    }
}

void ProxyInfo::load_direct_conn_net_list() {
    Log& log = LogManager::log();
    bypass_local_ = false;
    bypass_list_.clear();
    std::string text;
    if (!platform_->read_proxy_bypass(text)) return;
    log.puts(Log::FINE, "ProxyInfo::load_direct_conn_net_list() - Resistory:Key[ProxyOverride]Val[%s]",
             text.c_str());
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_bypass_separator(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !is_bypass_separator(text[i])) ++i;
        if (i == start) break;
        std::string token = text.substr(start, i - start);
        if (token == "<local>") {
            bypass_local_ = true;
            continue;
        }
        bypass_list_.emplace_back(token.c_str());
        log.puts(Log::FINE, " - %s", bypass_list_.back().toString().c_str());
    }
}

void ProxyInfo::load_proxy_info() {
    if (settings_loaded_) return;
    Log& log = LogManager::log();
    load_network_if_list();
    std::string text;
    int error = 0;
    if (!platform_->query_system_proxy(text, error)) {
        log.puts(Log::ERR, "ProxyInfo::load_proxy_info() - InternetQueryOption() failed! Error[%d]",
                 error);
        return;
    }
    log.puts(Log::INFO, "ProxyInfo::load_proxy_info() - proxy[%s]", text.c_str());
    if (!text.empty()) {
        proxy_configured_ = true;
        proxy_type_ = PROXY_TYPE_UNKNOWN;
        size_t b = text.find_first_not_of(':');
        if (b == std::string::npos) b = text.size();
        // A bracketed IPv6 proxy keeps its colons; its port follows the closing bracket.
        size_t from = b;
        if (b < text.size() && text[b] == '[') {
            size_t close = text.find(']', b);
            if (close != std::string::npos) from = close;
        }
        size_t colon = text.find(':', from);
        if (colon == std::string::npos) {
            proxy_ = text.substr(b);
            port_ = "80";
        } else {
            proxy_ = text.substr(b, colon - b);
            port_ = text.substr(colon + 1);
            if (port_.empty()) port_ = "80";
        }
        load_direct_conn_net_list();
    } else {
        proxy_configured_ = false;
        connection_ = 0;
    }
    settings_loaded_ = true;
}

bool ProxyInfo::is_same_segent() const {
    Log& log = LogManager::log();
    for (size_t i = 0; i < interfaces_.size(); ++i) {
        const NetworkInterfaceInfo& nif = interfaces_[i];
        const uint32_t host_net = ip_ & nif.get_mask();
        const bool same = host_net == nif.get_network();
        log.puts(Log::FINE,
                 "ProxyInfo::is_same_segent() [%d] mask[%s] Host(ip[%s]net[%s]) if(ip[%s]net[%s]) ...[%s]",
                 static_cast<int>(i), dotted(nif.get_mask()).c_str(), dotted(ip_).c_str(),
                 dotted(host_net).c_str(), dotted(nif.get_address()).c_str(),
                 dotted(nif.get_network()).c_str(), same ? "YES" : "NO");
        if (same) return true;
    }
    return false;
}

bool ProxyInfo::is_direct_conn() const {
    Log& log = LogManager::log();
    for (size_t i = 0; i < bypass_list_.size(); ++i) {
        const NetworkAddressInfo& e = bypass_list_[i];
        bool match = false;
        if (e.get_type() == NetworkAddressInfo::ADDRESS_TYPE_ADDRESS) {
            const uint32_t host_net = ip_ & e.get_mask();
            match = e.get_net_address() == host_net;
            log.puts(Log::FINE,
                     "ProxyInfo::is_direct_conn() [%d] Addr(Net[%s]Mask[%s]) <---> Host(IP[%s]Net[%s]) ...[%s]",
                     static_cast<int>(i), dotted(e.get_net_address()).c_str(),
                     dotted(e.get_mask()).c_str(), dotted(ip_).c_str(), dotted(host_net).c_str(),
                     match ? "YES" : "NO");
        } else if (e.get_type() == NetworkAddressInfo::ADDRESS_TYPE_DOMAIN) {
            const std::string value = e.get_value();
            // Only the first occurrence counts: the entry must end exactly where the host ends.
            const size_t pos = host_.find(value);
            match = pos != std::string::npos && pos + value.size() == host_.size();
            log.puts(Log::FINE, "ProxyInfo::is_direct_conn() [%d] Domain[%s] <---> Host[%s] ...[%s]",
                     static_cast<int>(i), value.c_str(), host_.c_str(), match ? "YES" : "NO");
        } else {
            continue;
        }
        if (match) return true;
    }
    return false;
}

ProxyInfo::PROXY_TYPE ProxyInfo::set_host(const char* host, const char* ip_address) {
    Log& log = LogManager::log();
    host_ = host ? host : "";
    set_ip_address(ip_address);
    load_proxy_info();

    if (!proxy_configured_) connection_ = 0;
    else if (bypass_local_ && is_same_segent()) connection_ = 0;
    else connection_ = is_direct_conn() ? 0 : 1;

    if (connection_ == 1 && proxy_type_ == PROXY_TYPE_UNKNOWN) {
        int status = 0;
        std::string error;
        if (platform_->proxy_probe(host_.c_str(), nullptr, nullptr, status, error)) {
            log.puts(Log::FINE, "ProxyInfo::set_host() - httpStatus[%d]", status);
            proxy_type_ = status == 407 ? PROXY_TYPE_AUTH : PROXY_TYPE_NO_AUTH;
        } else {
            log.puts(Log::ERR, "ProxyInfo::set_host() - Exception[%s]", error.c_str());
        }
    }

    auth_ok_ = connection_ == 0 || proxy_type_ == PROXY_TYPE_NO_AUTH ||
               (proxy_type_ == PROXY_TYPE_AUTH && authenticated_);

    if (connection_ == 0)
        log.puts(Log::INFO, "ProxyInfo::set_host() - Connect[%s]", "Direct");
    else
        log.puts(Log::INFO, "ProxyInfo::set_host() - Connect[%s]Proxy[%s]", "Proxy",
                 proxy_type_text(proxy_type_));
    return proxy_type_;
}

bool ProxyInfo::auth(const char* user, const char* pass) {
    if (!is_need_auth_proxy()) return auth_ok_;
    Log& log = LogManager::log();
    const std::string u = user ? user : "";
    const std::string p = pass ? pass : "";
    int status = 0;
    std::string error;
    if (!platform_->proxy_probe(host_.c_str(), u.c_str(), p.c_str(), status, error)) {
        log.puts(Log::ERR, "ProxyInfo::auth() - Exception[%s]", error.c_str());
        return auth_ok_;
    }
    if (status == 407) {
        log.puts(Log::ERR, "ProxyInfo::auth() - HttpStatus[%d] Failed", status);
        return auth_ok_;
    }
    log.puts(Log::FINE, "ProxyInfo::auth() - HttpStatus[%d] OK", status);
    user_ = u;
    pass_ = p;
    authenticated_ = true;
    auth_ok_ = true;
    log.puts(Log::FINE, "ProxyInfo::set_host() - proxy[%s:%s] user[%s]pass[****]", proxy_.c_str(),
             port_.c_str(), user_.c_str());
    return auth_ok_;
}

}  // namespace corvane
