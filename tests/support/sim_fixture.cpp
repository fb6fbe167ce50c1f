/*
 * Connects a client to an in-process simulator and records what its callback sees. The simulator
 * starts first because its ports form the client's endpoint, and the client stops first so that
 * the simulator outlasts its service. Outcomes are copied out of the result object, then stored
 * under a mutex that the waiting and reading methods share.
 */
#include "support/sim_fixture.h"

#include <thread>

namespace corvane_test {

OutcomeCollector::OutcomeCollector()
    : callback_([this](corvane::ResultInfo& r) {
          Seen o;
          o.req_id = r.get_req_id();
          o.service_id = r.get_service_id();
          o.code = r.get_result_code();
          o.fault_code = r.get_fault_code();
          o.fault_string = r.get_fault_string();
          o.error_code = r.get_soap_fault().get_error_code();
          o.error_msg = r.get_error_msg();
          o.error_value = r.get_error_code();
          o.soap_status = r.get_soap_status();
          o.http_status = r.get_http_status();
          std::lock_guard<std::mutex> lock(mutex_);
          outcomes_.push_back(std::move(o));
          cv_.notify_all();
      }) {}

bool OutcomeCollector::wait_for(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return outcomes_.size() >= count; });
}

std::vector<Seen> OutcomeCollector::outcomes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outcomes_;
}

// Before the first outcome this gives a default record, whose code is -1.
Seen OutcomeCollector::last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outcomes_.empty() ? Seen() : outcomes_.back();
}

// The condition is tested before the clock, so it runs at least once even with a zero limit, and a
// slow call to it can overrun the limit.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

SimClient::SimClient(bool tls, const corvane::sim::Simulator::Options& options) {
    std::string error;
    // Throwing here skips the destructor's body, so neither stop call runs; the members already
    // built are still destroyed.
    if (!sim.start(options, &error)) throw std::runtime_error(error);
    const std::string path = "/ws/qv-wsdl/setting/box_information";
    endpoint = tls ? "https://localhost:" + std::to_string(sim.https_port()) + path
                   : "http://127.0.0.1:" + std::to_string(sim.http_port()) + path;
    client.set_server(endpoint.c_str(), tls);
    if (tls) client.set_ssl_ca(sim.ca_file().c_str(), nullptr);
    client.start_service(1);
}

SimClient::~SimClient() {
    client.stop_service();
    sim.stop();
}

}  // namespace corvane_test
