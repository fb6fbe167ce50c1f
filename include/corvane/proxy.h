#pragma once
// Proxy use for the device: the local interfaces, the bypass entries and the decision whether
// SOAP calls go directly or through the desktop's proxy server.
#include <corvane/export.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

/// One local IPv4 interface; addresses are 32-bit values in network byte order.
class CORVANE_API NetworkInterfaceInfo {
public:
    NetworkInterfaceInfo() = default;
    NetworkInterfaceInfo(uint32_t address, uint32_t mask);
    NetworkInterfaceInfo(const NetworkInterfaceInfo&) = default;
    NetworkInterfaceInfo& operator=(const NetworkInterfaceInfo&) = default;

    uint32_t get_address() const { return address_; }
    uint32_t get_mask() const { return mask_; }
    uint32_t get_network() const { return network_; }

    /// "NetworkInterfaceInfo IP[a.b.c.d] Mask[a.b.c.d] Net[a.b.c.d]"
    std::string toString() const;

private:
    uint32_t address_ = 0;
    uint32_t mask_ = 0;
    uint32_t network_ = 0;
};

/// One entry of the proxy-bypass list: a domain suffix or an IPv4 network.
class CORVANE_API NetworkAddressInfo {
public:
    enum ADDRESS_TYPE { ADDRESS_TYPE_UNKNOWN = 0, ADDRESS_TYPE_DOMAIN = 1, ADDRESS_TYPE_ADDRESS = 2 };

    /// A null or empty text leaves the entry empty and of unknown type.
    NetworkAddressInfo(const char* value = nullptr);
    NetworkAddressInfo(const NetworkAddressInfo&) = default;
    NetworkAddressInfo& operator=(const NetworkAddressInfo&) = default;

    /// Stores and classifies `value`; an address entry also gets its network and mask.
    ADDRESS_TYPE set_value(const char* value);

    const char* get_value() const { return value_.c_str(); }
    ADDRESS_TYPE get_type() const { return type_; }
    /// Network and mask in network byte order; 0 unless the entry is an address.
    uint32_t get_net_address() const { return net_address_; }
    uint32_t get_mask() const { return mask_; }

    /// "NetworkAddressInfo Type[..] Value[..]", for an address followed by
    /// " -> NetAddr[..]Mask[..]".
    std::string toString() const;

    static const char* type_text(ADDRESS_TYPE type);

private:
    static ADDRESS_TYPE check_address_type(const char* value);

    std::string value_;
    ADDRESS_TYPE type_ = ADDRESS_TYPE_UNKNOWN;
    uint32_t net_address_ = 0;
    uint32_t mask_ = 0;
};

/// What ProxyInfo needs from the operating system. The library's own implementation reads the
/// environment, the interface list and probes with HTTP; tests hand in their own.
class CORVANE_API ProxyPlatform {
public:
    /// Address and mask of one local IPv4 interface, network byte order.
    struct InterfaceAddress {
        uint32_t address;
        uint32_t mask;
    };
    enum IF_LIST_RESULT { IF_LIST_OK = 0, IF_LIST_SOCKET_ERROR = 1, IF_LIST_QUERY_ERROR = 2 };

    ProxyPlatform() = default;
    ProxyPlatform(const ProxyPlatform&) = delete;
    ProxyPlatform& operator=(const ProxyPlatform&) = delete;
    virtual ~ProxyPlatform();

    /// The system proxy as "host[:port]" (empty when none is set); false with `error` set when
    /// the setting cannot be read.
    virtual bool query_system_proxy(std::string& proxy, int& error) = 0;
    /// The proxy-bypass text; false when there is none or it does not fit into 1023 bytes.
    virtual bool read_proxy_bypass(std::string& text) = 0;
    /// The local IPv4 interfaces, at most 20; more than that is a query failure.
    virtual IF_LIST_RESULT list_local_interfaces(std::vector<InterfaceAddress>& out,
                                                 int& error) = 0;
    /// GET "/" on port 80 of `host` through the system proxy; `user` and `pass`, when both are
    /// non-null, are the proxy credentials. True with the HTTP status, false with `error`.
    virtual bool proxy_probe(const char* host, const char* user, const char* pass, int& status,
                             std::string& error) = 0;
};

/// The operating system's implementation: http_proxy/HTTP_PROXY, no_proxy/NO_PROXY, the
/// interface list and an HTTP probe.
CORVANE_API std::shared_ptr<ProxyPlatform> make_system_proxy_platform();

/// Decides whether the device is reached directly or through the system proxy, and whether
/// that proxy wants credentials. One per facade; not copied.
class CORVANE_API ProxyInfo {
public:
    enum PROXY_TYPE { PROXY_TYPE_UNKNOWN = 0, PROXY_TYPE_NO_AUTH = 1, PROXY_TYPE_AUTH = 2 };

    /// Null selects the operating system's implementation.
    explicit ProxyInfo(std::shared_ptr<ProxyPlatform> platform = nullptr);
    ~ProxyInfo();
    ProxyInfo(const ProxyInfo&) = delete;
    ProxyInfo& operator=(const ProxyInfo&) = delete;

    /// Replaces the platform operations (null: the operating system's); state is kept.
    void set_platform(std::shared_ptr<ProxyPlatform> platform);

    /// Decides for the device `host` with the address text `ip_address`; returns the proxy type.
    PROXY_TYPE set_host(const char* host, const char* ip_address);
    /// Tests proxy credentials when they are needed; the result is whether the connection
    /// needs no further credentials. Null counts as empty text.
    bool auth(const char* user, const char* pass);

    const char* get_host() const { return host_.c_str(); }
    const char* get_proxy() const { return proxy_.c_str(); }
    const char* get_port() const { return port_.c_str(); }
    const char* get_user() const { return user_.c_str(); }
    /// The accepted proxy password, for the transport only; never log it.
    const char* get_pass() const { return pass_.c_str(); }
    PROXY_TYPE get_proxy_type() const { return proxy_type_; }

    bool is_use_proxy() const { return connection_ == 1; }
    bool is_auth_proxy() const { return proxy_type_ == PROXY_TYPE_AUTH; }
    /// The host has to supply credentials before SOAP calls can pass the proxy.
    bool is_need_auth_proxy() const;

    static const char* proxy_type_text(PROXY_TYPE type);

private:
    void load_proxy_info();
    void load_network_if_list();
    void load_direct_conn_net_list();
    void set_ip_address(const char* ip_address);
    bool is_same_segent() const;
    bool is_direct_conn() const;

    std::string host_;
    uint32_t ip_ = 0;
    std::string proxy_;
    std::string port_;
    std::string user_;
    std::string pass_;
    PROXY_TYPE proxy_type_ = PROXY_TYPE_UNKNOWN;
    int connection_ = 0;
    bool settings_loaded_ = false;
    bool proxy_configured_ = false;
    bool authenticated_ = false;
    bool bypass_local_ = false;
    bool auth_ok_ = false;
    std::vector<NetworkInterfaceInfo> interfaces_;
    std::vector<NetworkAddressInfo> bypass_list_;
    std::shared_ptr<ProxyPlatform> platform_;
};

}  // namespace corvane
