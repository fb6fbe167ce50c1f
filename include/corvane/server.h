#pragma once
// The two small configuration records of the client: the login account and the device.
#include <corvane/export.h>

#include <string>

namespace corvane {

/// The host's login account. The library keeps it for the host and sends it nowhere itself.
class CORVANE_API AccountInfo {
public:
    AccountInfo(bool certification_mode = false, const char* user = nullptr,
                const char* pass = nullptr);
    AccountInfo(const AccountInfo&) = default;
    AccountInfo& operator=(const AccountInfo&) = default;

    /// The stored user, or an empty text while certification mode is off.
    const char* get_user() const;
    /// The stored password, or an empty text while certification mode is off.
    const char* get_pass() const;
    /// Both user and password are stored, whatever the mode.
    bool is_valid() const;

    void set_user(const char* user);
    void set_pass(const char* pass);
    void set_certification_mode(bool mode);
    bool get_certification_mode() const;

private:
    bool certification_mode_;
    std::string user_;
    std::string pass_;
};

/// The device: its host text, its address text and whether it is reached over TLS.
class CORVANE_API ServerInfo {
public:
    ServerInfo() = default;
    ServerInfo(const ServerInfo&) = default;
    ServerInfo& operator=(const ServerInfo&) = default;

    /// True for a device name, false for an address literal (IPv4, IPv6, bracketed) and for
    /// a text that begins with "http", which is an endpoint address of its own.
    static bool is_hostname(const char* text);

    /// Takes an address literal as it is (trimmed) or resolves a device name.
    bool set_host(const char* text);
    const char* get_host() const { return host_.c_str(); }
    const char* get_ip() const { return ip_.c_str(); }
    /// The text for endpoint addresses: the host text over TLS, the address text without.
    const char* get_server() const { return ssl_ ? host_.c_str() : ip_.c_str(); }

    void set_ssl_mode(bool ssl) { ssl_ = ssl; }
    bool get_ssl_mode() const { return ssl_; }
    bool is_valid() const { return !host_.empty(); }

private:
    bool ssl_ = false;
    std::string host_;
    std::string ip_;
};

}  // namespace corvane
