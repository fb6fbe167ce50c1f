#pragma once
// State that belongs to one client and is read or written by the calls its worker runs.
// Each worker thread serves exactly one client, so the calls reach that client's state
// through a thread-local pointer: two clients in one process never share it.
#include <corvane/result.h>
#include <corvane/worker.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace corvane {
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

struct ClientState {
    /// Every request, and the second half of a two-result request, starts with a clean record.
    void clear_fault() {
        fault.clear();
        fault_written = false;
    }

    /// The fault record the SOAP calls of the running request write their failure into.
    SoapFault fault;
    /// Whether an exchange of the running request wrote into `fault`.
    bool fault_written = false;
    /// The user token a login issued; sent while non-empty.
    std::string user_token;
    /// The SOAP 1.1 flag, copied at the start of every request.
    bool soap11_call = false;
    /// Alternates the box enumeration of an empty type between its two kinds.
    bool box_enum_alternation = false;

    std::string vendor_namespace_base = ResultInfo::default_vendor_namespace_base();
    std::string ca_file;
    std::string ca_dir;
    std::function<SoapWrapper*()> engine_factory;
    /// Which engine the factory makes: "2", "3" or "none"; empty reads CORVANE_SOAP_TOOLKIT.
    std::string soap_toolkit;
    /// The exchange in flight, for a stop that cannot wait for it.
    AbortSlot abort_slot;
};

/// The state of the client whose worker runs on this thread; a thread that serves no client
/// gets a state of its own.
ClientState& current_state();
/// Binds the calling thread to a client's state (null unbinds it).
void bind_current_state(ClientState* state);

}  // namespace detail
}  // namespace corvane
