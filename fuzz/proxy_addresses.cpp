// The proxy decision's parsers: the system proxy text ("host[:port]", bracketed IPv6), the
// bypass list (separators, "<local>", domain and address entries of any form), the device's
// address text, matched against local interfaces, all from the input; and the address forms
// of the device's server text. No name is resolved and nothing is probed on the network: the
// platform is the input's.
#include <corvane/proxy.h>
#include <corvane/request.h>
#include <corvane/server.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// The input as NUL-separated fields; missing ones are empty.
std::vector<std::string> fields(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> out(count);
    size_t field = 0;
    for (size_t i = 0; i < size && field < count; ++i) {
        if (data[i] == 0) ++field;
        else out[field] += static_cast<char>(data[i]);
    }
    return out;
}

class InputPlatform : public corvane::ProxyPlatform {
public:
    InputPlatform(std::string proxy, std::string bypass, std::string interfaces, int status)
        : proxy_(std::move(proxy)), bypass_(std::move(bypass)), interfaces_(std::move(interfaces)),
          status_(status) {}
    bool query_system_proxy(std::string& proxy, int& error) override {
        error = 0;
        proxy = proxy_;
        return true;
    }
    bool read_proxy_bypass(std::string& text) override {
        if (bypass_.size() > 1023) return false;
        text = bypass_;
        return !text.empty();
    }
    IF_LIST_RESULT list_local_interfaces(std::vector<InterfaceAddress>& out, int& error) override {
        error = 0;
        // Eight bytes an interface: address and mask.
        for (size_t i = 0; i + 8 <= interfaces_.size() && out.size() < 20; i += 8) {
            InterfaceAddress a{};
            std::memcpy(&a.address, interfaces_.data() + i, 4);
            std::memcpy(&a.mask, interfaces_.data() + i + 4, 4);
            out.push_back(a);
        }
        return IF_LIST_OK;
    }
    bool proxy_probe(const char*, const char*, const char*, int& status, std::string&) override {
        status = status_;
        return true;
    }

private:
    std::string proxy_, bypass_, interfaces_;
    int status_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 1) return 0;
    const int status = (data[0] & 1) ? 407 : 200;
    const auto f = fields(data + 1, size - 1, 6);
    size_t seen = 0;

    ProxyInfo proxy(std::make_shared<InputPlatform>(f[0], f[1], f[2], status));
    seen += static_cast<size_t>(proxy.set_host(f[3].c_str(), f[4].c_str()));
    seen += proxy.auth(f[5].c_str(), "p") ? 1 : 0;
    seen += std::strlen(proxy.get_proxy()) + std::strlen(proxy.get_port()) +
            (proxy.is_use_proxy() ? 1 : 0) + (proxy.is_need_auth_proxy() ? 1 : 0);

    NetworkAddressInfo address(f[1].c_str());
    seen += address.toString().size();

    // The address forms of a server text; only literals are taken, since a name would be
    // looked up.
    for (const std::string& text : {f[3], f[4]}) {
        if (ServerInfo::is_hostname(text.c_str())) continue;
        ServerInfo server;
        server.set_host(text.c_str());
        seen += std::strlen(server.get_server()) + std::strlen(server.get_ip());
    }
    // The endpoint a request is sent to, from the server text as the facade hands it on.
    RequestInfo request(SID_GET_DETAIL_BOX_INFORMATION, 1, f[3].c_str(), (data[0] & 2) != 0);
    seen += std::strlen(request.get_soap_uri());
    volatile size_t sink = seen;
    (void)sink;
    return 0;
}
