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

#include "core/item_store.h"

namespace corvane {

class Callback;
class MfpSoapClient;
class RequestQueue;
class SoapWrapper;

namespace detail {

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
    /// Runs `deliver` unless the exchange was aborted, and answers whether it ran. abort()
    /// waits for a delivery in progress, so nothing reaches the host once a stop gave up.
    bool deliver_unless_aborted(const std::function<void()>& deliver);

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

    /// Every request, and the second half of a two-result request, starts with a clean record.
    void clear_fault() {
        fault.clear();
        fault_written = false;
    }

    // The state below is touched only by the worker thread of this client (and by tests that
    // inspect it while the worker is idle).

    /// The fault record the SOAP calls of the running request write their failure into.
    SoapFault fault;
    /// Whether an exchange of the running request wrote into `fault`.
    bool fault_written = false;
    /// The user token a login issued; sent while non-empty.
    std::string user_token;
    /// Alternates the box enumeration of an empty type between its two kinds.
    bool box_enum_alternation = false;
    /// The exchange in flight, for a stop that cannot wait for it.
    AbortSlot abort_slot;
    /// The pictures of the running thumbnail, preview or download request.
    ItemStore items;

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
};

/// The context of a client. Declared here for the worker and the engine, defined by the facade.
std::shared_ptr<ClientContext> context_of(const MfpSoapClient& client);

class SoapSession;

/// One request on its way through the engine: the client it runs for and the settings it
/// runs with.
struct Call {
    ClientContext& client;
    CallSettings settings;
    /// The HTTP status of the last answer its exchanges received, 0 when none arrived.
    int http_status = 0;
    /// The SOAP context its worker keeps between requests; null: each exchange makes its own.
    SoapSession* session = nullptr;
};

}  // namespace detail
}  // namespace corvane
