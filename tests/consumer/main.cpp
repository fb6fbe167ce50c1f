// A host as a separate project would write it: one client, results through a function and
// through a window, then stop and destroy.
#include <corvane/corvane.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>

namespace {
int fail(const char* what) {
    std::fprintf(stderr, "consumer: %s\n", what);
    return 1;
}
}  // namespace

int main() {
    std::ostringstream log;
    std::mutex mutex;
    std::condition_variable cv;
    int by_function = 0;
    std::atomic<int> by_window{0};
    bool all_no_engine = true;
    {
        corvane::MfpSoapClient client;
        if (!client.append_log_output(&log)) return fail("append_log_output");
        if (!client.set_server("127.0.0.1", false)) return fail("set_server");
        client.set_soap_toolkit("none");  // no device here: every request answers code 8
        corvane::FunctionCallback callback([&](corvane::ResultInfo& r) {
            std::lock_guard<std::mutex> lock(mutex);
            if (r.get_result_code() != corvane::RESULT_NO_ENGINE) all_no_engine = false;
            ++by_function;
            cv.notify_all();
        });
        client.set_callback(callback);
        if (!client.start_service(1)) return fail("start_service");
        for (int i = 0; i < 3; ++i)
            if (client.service_get_pollingbox_information() <= 0) return fail("service call");
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return by_function == 3; }))
                return fail("results through the function");
        }

        // The same results through a window: the handler runs on the window's thread.
        corvane::platform::MessageWindow window([&](unsigned msg, uintptr_t code, intptr_t obj) {
            auto* r = reinterpret_cast<corvane::ResultInfo*>(obj);
            if (msg == corvane::Callback::RESULT_MESSAGE && r &&
                static_cast<uintptr_t>(r->get_result_code()) == code) {
                std::lock_guard<std::mutex> lock(mutex);
                ++by_window;
                cv.notify_all();
            }
            return intptr_t(0);
        });
        corvane::Callback window_callback(window.handle());
        client.set_callback(window_callback);
        client.service_get_authentication_status();
        client.service_get_authentication_status();
        {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return by_window == 2; });
        }
        client.stop_service();
        client.remove_log_output(&log);
    }
    if (!all_no_engine) return fail("a result without the no-engine code");
    if (by_window != 2) return fail("results through the window");
    if (log.str().find("### SOAP-START: MfpSoapClient::start_service()") == std::string::npos)
        return fail("log lines");
    std::printf("consumer: %d results by function, %d by window\n", by_function, by_window.load());
    return 0;
}
