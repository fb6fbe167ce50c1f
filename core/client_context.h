#pragma once
// What belongs to one client and reaches its worker, its engine and the exchanges as an
// argument: the settings a host may change from any thread (copied under the lock when a
// request starts), and the state the calls of that client's requests read and write.
#include <corvane/result.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <unordered_map>
#include <utility>
#include <vector>

#include "core/item_store.h"

namespace corvane {

class Callback;
class MfpSoapClient;
class ResultSink;
class RequestQueue;
class SoapWrapper;

namespace detail {

class Waiter;

/// Lets another thread end the exchange in flight by shutting its connection down.
class AbortSlot {
public:
    /// The connection an exchange uses, for abort() to shut down; forgotten when it closes.
    void note_socket(int fd);
    void forget_socket();
    /// Shuts the current connection down; later exchanges of the same request fail at once.
    void abort();
    bool aborted() const;
    void reset();
    /// The service begins to stop: pauses between exchanges end, the connection stays.
    void request_stop();
    void clear_stop();
    /// Waits up to `msec` for an abort or a stop; true when either came.
    bool wait_for_abort(long msec) const;
private:
    mutable std::mutex mutex_;
    mutable std::condition_variable aborted_cv_;
    int fd_ = -1;
    bool aborted_ = false;
    bool stop_requested_ = false;
};

/// The proxy the device is reached through, as the proxy decision left it.
struct ProxySettings {
    bool use = false;  // the option is on and the decision says "through the proxy"
    bool auth = false;  // credentials were accepted for it
    std::string host;
    std::string port;
    std::string user;
    std::string pass;
};

/// The configuration one request runs with: a copy taken when it starts, so that a host thread
/// changing a setting meanwhile never touches what the worker reads.
struct CallSettings {
    std::string vendor_namespace_base = ResultInfo::default_vendor_namespace_base();
    std::string soap_namespace;
    std::string ca_file;
    std::string ca_dir;
    std::string download_dir;
    unsigned download_check_interval_msec = 3000;
    bool soap11 = false;
    ProxySettings proxy;
    /// Seconds a connection may take to open, and an answer to arrive or a request to be
    /// written (0: no limit). A device on a LAN never comes near them.
    unsigned connect_timeout_sec = 30;
    unsigned io_timeout_sec = 120;
    /// The most bytes one answer may bring, headers included: a device that sends more is cut
    /// off, so that it cannot make the client hold what it likes.
    unsigned long long answer_limit_bytes = 64ull << 20;
    /// The same for the answers that carry pictures and stored-data files.
    unsigned long long transfer_limit_bytes = 1ull << 30;
    /// Keep the connection to the device between requests.
    bool keep_alive = true;
};

class ClientContext {
public:
    /// A copy of the settings, taken under the lock.
    CallSettings settings() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return settings_;
    }
    /// Changes the settings under the lock.
    template <class Change>
    void update(Change&& change) {
        std::lock_guard<std::mutex> lock(mutex_);
        change(settings_);
    }
    /// Reads one setting under the lock.
    template <class Read>
    auto read(Read&& read_fn) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return read_fn(settings_);
    }

    /// The callback results go to; replaced by host threads, read by the worker.
    void set_callback(Callback* cb) {
        std::lock_guard<std::mutex> lock(mutex_);
        callback_ = cb;
    }
    Callback* callback() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return callback_;
    }

    /// The user token a login issued; sent while non-empty. Written only by the worker.
    std::string user_token;

    /// Waited calls: the waiter of a request, registered before it is queued, taken once by
    /// whoever ends the request (the worker, or a stop that takes it out of the queue).
    void add_waiter(int req_id, std::shared_ptr<Waiter> waiter);
    std::shared_ptr<Waiter> take_waiter(int req_id);
    /// At a cancel of a queued request: takes its waiter unless it is a handler, which stays
    /// for the worker to run when it drops the request. One step, so that the worker never
    /// finds the registry without a handler that is still to run.
    std::shared_ptr<Waiter> take_waiter_ending_at_cancel(int req_id);
    /// At a stop: takes the waiters that a stop ends (blocking and future forms) with the ids
    /// of their requests, which are still queued.
    std::vector<std::pair<int, std::shared_ptr<Waiter>>> take_waiters_ending_at_stop();
    /// At the client's end: every waiter left.
    std::vector<std::shared_ptr<Waiter>> take_all_waiters();

    /// Makes the engine of a worker; empty means the library's own, chosen by `soap_toolkit`.
    std::function<SoapWrapper*()> engine_factory;
    /// Which engine the factory makes: "2", "3" or "none"; empty reads CORVANE_SOAP_TOOLKIT.
    std::string soap_toolkit;
    /// The queue the facade owns; the worker takes its requests from here.
    RequestQueue* queue = nullptr;

private:
    mutable std::mutex mutex_;
    CallSettings settings_;
    Callback* callback_ = nullptr;
    mutable std::mutex waiters_mutex_;
    std::unordered_map<int, std::shared_ptr<Waiter>> waiters_;
};

/// The context of a client. Declared here for the worker and the engine, defined by the facade.
std::shared_ptr<ClientContext> context_of(const MfpSoapClient& client);

class SoapSession;

/// The failure message of a changing request whose kept connection closed without an answer.
constexpr const char* CLOSED_WITHOUT_ANSWER = "the connection closed without an answer";

/// One request on its way through the engine: the client it runs for, the settings it runs
/// with, and everything the request produces while it runs. All of it ends with the request:
/// nothing passes from one request to the next except through the client's settings and token.
struct Call {
    Call(ClientContext& c, CallSettings s) : client(c), settings(std::move(s)) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    ClientContext& client;
    CallSettings settings;
    /// The HTTP status of the last answer its exchanges received, 0 when none arrived.
    int http_status = 0;
    /// The SOAP context its worker keeps between requests; null: each exchange makes its own.
    SoapSession* session = nullptr;
    /// Where the results of a series go as each is made; null: only the last one is kept.
    ResultSink* results = nullptr;
    /// The engine's abort slot; null: the call's own (an exchange a host runs directly).
    AbortSlot* abort = nullptr;

    /// The fault record the SOAP calls of the request write their failure into.
    SoapFault fault;
    /// Whether an exchange of the request wrote into `fault`.
    bool fault_written = false;
    /// Why the exchange failed when the device's answer cannot say (the connection closed
    /// without one); null otherwise. Replaces the message of the device's result.
    const char* failure_text = nullptr;
    /// The pictures of a thumbnail, preview or download request.
    ItemStore items;
    /// The box enumeration of an empty type: the second exchange asks for the fax boxes.
    bool fax_boxes_turn = false;

    AbortSlot& aborts() { return abort ? *abort : own_abort_slot; }
    /// The second exchange of a two-result request starts with a clean record.
    void clear_fault() {
        fault.clear();
        fault_written = false;
        failure_text = nullptr;
    }
    AbortSlot own_abort_slot;
};

}  // namespace detail
}  // namespace corvane
