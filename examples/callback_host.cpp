// A host that takes results in a callback: asks for the polling box's settings and waits
// until the callback has seen the answer.
#include <corvane/corvane.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

int main(int argc, char** argv) {
    const char* device = argc > 1 ? argv[1] : "192.0.2.10";
    corvane::MfpSoapClient client;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    corvane::FunctionCallback on_result([&](corvane::ResultInfo& r) {
        // On the worker thread; `r` lives only for this call, so copy what you need.
        std::printf("request %d ended with code %d\n", r.get_req_id(), r.get_result_code());
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        answered.notify_all();
    });
    client.set_callback(on_result);
    if (!client.set_server(device, false) || !client.start_service()) return 2;
    if (client.service_get_pollingbox_information() < 0) return 1;  // refused
    std::unique_lock<std::mutex> lock(mutex);
    const bool got = answered.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
    lock.unlock();
    client.stop_service();  // before the callback object goes
    return got ? 0 : 1;
}
