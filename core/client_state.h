#pragma once
// State that belongs to one client and is read or written by the calls its worker runs.
// Each worker thread serves exactly one client, so the calls reach that client's state
// through a thread-local pointer: two clients in one process never share it.
#include <corvane/result.h>
#include <corvane/worker.h>

#include <functional>
#include <mutex>
#include <string>

namespace corvane {
namespace detail {

struct ClientState {
    /// The fault record the SOAP calls of the running request write their failure into.
    SoapFault fault;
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
};

/// The state of the client whose worker runs on this thread; a thread that serves no client
/// gets a state of its own.
ClientState& current_state();
/// Binds the calling thread to a client's state (null unbinds it).
void bind_current_state(ClientState* state);

}  // namespace detail
}  // namespace corvane
