// Answers that come back through a proxy: the client's decision says the device is reached
// through one, with credentials it accepted, so every request goes out in the proxy's form
// (the device's URL as target, the proxy's credentials beside it), and the answer may be the
// proxy's own, a 407 that asks for credentials again among them. The exchanges of reads,
// changes, a login and a download run against the answers in the input, then the result is
// read as a host would.
#include <corvane/proxy.h>

#include <memory>
#include <string>
#include <vector>

#include "answer_target.h"

namespace {

// The desktop as the target gives it: a proxy on the loopback, no bypass, no interface in the
// device's segment, and a probe that accepts the credentials.
class ProxyAtLoopback : public corvane::ProxyPlatform {
public:
    bool query_system_proxy(std::string& proxy, int& error) override {
        proxy = "127.0.0.1:3128";
        error = 0;
        return true;
    }
    bool read_proxy_bypass(std::string&) override { return false; }
    IF_LIST_RESULT list_local_interfaces(std::vector<InterfaceAddress>& out, int&) override {
        out.clear();
        return IF_LIST_OK;
    }
    bool proxy_probe(const char*, const char* user, const char* pass, int& status,
                     std::string&) override {
        status = user && pass ? 200 : 407;
        return true;
    }
};

corvane::MfpSoapClient& proxied_client() {
    static corvane::MfpSoapClient* client = [] {
        auto* c = new corvane::MfpSoapClient;
        c->set_keep_alive(false);
        c->set_download_dir("/nonexistent/corvane-fuzz");
        c->set_download_check_interval_msec(0);
        c->set_proxy_platform(std::make_shared<ProxyAtLoopback>());
        c->set_proxy_option(true);
        c->set_server("127.0.0.1", false);
        // Credentials accepted by the probe: they go with every request.
        c->auth_proxy("fuzz-proxy-user", "fuzz-proxy-pass");
        if (!c->get_proxy_info().is_use_proxy()) std::abort();
        return c;
    }();
    return *client;
}

const corvane::SERVICE_ID PROXIED_OPERATIONS[] = {
    corvane::SID_GET_DETAIL_BOX_INFORMATION, corvane::SID_DELETE_BOX,
    corvane::SID_GET_DOCUMENT_THUMBNAIL,     corvane::SID_START_DOWNLOADING_DATA,
    corvane::SID_LOGIN_SYSTEM,               corvane::SID_GET_USER_INFORMATION_LIST,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = corvane_fuzz::run_exchange(PROXIED_OPERATIONS, data, size, nullptr,
                                             &proxied_client());
    return corvane_fuzz::read_result(result);
}
