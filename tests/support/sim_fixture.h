#pragma once
// A client wired to an in-process simulator, and waiting for what its calls end with.
#include <corvane/corvane.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "support/log_capture.h"

namespace corvane_test {

/// What a test looks at after the result object is gone.
struct Seen {
    int req_id = 0;
    int service_id = 0;
    int code = -1;
    std::string fault_code, fault_string, error_code, error_msg;
    int error_value = 0;
    int soap_status = 0, http_status = 0;  // how the exchange ended on the wire
};

/// Records what the callback saw of each result, for the tests whose subject is the callback
/// itself (what reaches it, in which order, on which thread); other tests wait for their calls.
class OutcomeCollector {
public:
    OutcomeCollector();
    corvane::Callback& callback() { return callback_; }
    bool wait_for(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::vector<Seen> outcomes() const;
    Seen last() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Seen> outcomes_;
    corvane::FunctionCallback callback_;
};

/// Polls `done` until it holds or the deadline passes.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

/// A started simulator and a started client whose server text points at it. Its calls are
/// waited for (wait(), await()); a test whose subject is the callback sets its own.
class SimClient {
public:
    explicit SimClient(bool tls = false, const corvane::sim::Simulator::Options& options = {});
    ~SimClient();

    /// How long a test waits for one waited call of its client.
    static constexpr std::chrono::seconds kWait{30};

    /// Queues `pending` and waits for what its request ended with, at most kWait.
    template <class R>
    corvane::Outcome<R> wait(corvane::Pending<R> pending) {
        return pending.wait(kWait);
    }

    corvane::sim::Simulator sim;
    corvane::MfpSoapClient client;
    std::string endpoint;  // "http://127.0.0.1:<port>/ws/qv-wsdl/setting/box_information"
};

/// What `call`'s request ended with, waited for within SimClient::kWait. A refused call, a
/// request that did not complete, or one that gave fewer than `n` results fails the test.
template <class R>
corvane::Outcome<R> await(SimClient& c, corvane::Pending<R> call, size_t n = 1) {
    corvane::Outcome<R> o = c.wait(std::move(call));
    EXPECT_EQ(o.ending, corvane::Ending::COMPLETED)
        << corvane::ending_name(o.ending) << ": " << o.refusal;
    EXPECT_GE(o.results.size(), n)
        << "request " << o.request_id << " gave " << o.results.size() << " of " << n << " results";
    return o;
}

/// What a waited call ended with, its results as their base class: for a table of calls whose
/// result classes differ.
struct Ended {
    int request_id = -1;
    corvane::Ending ending = corvane::Ending::REFUSED;
    std::string refusal;
    std::vector<std::unique_ptr<corvane::ResultInfo>> results;
};

template <class R>
Ended ended(corvane::Pending<R> call, std::chrono::milliseconds timeout = SimClient::kWait) {
    corvane::Outcome<R> o = call.wait(timeout);
    Ended e;
    e.request_id = o.request_id;
    e.ending = o.ending;
    e.refusal = o.refusal;
    for (auto& r : o.results) e.results.push_back(std::move(r));
    return e;
}

/// The first result of `call`'s request as await() waits for it; null when none came.
template <class R>
std::unique_ptr<R> await_result(SimClient& c, corvane::Pending<R> call) {
    corvane::Outcome<R> o = await(c, std::move(call));
    return o.results.empty() ? nullptr : std::move(o.results.front());
}

}  // namespace corvane_test
