#pragma once
// The SOAP stack context a worker's engine keeps from request to request. Making a context costs
// far more than resetting one (mostly zeroing some 160 KB), and a context that lives on can keep
// its connection to the device, so the engine owns one and hands it to every exchange it runs.
#include <chrono>
#include <string>

#include "core/client_context.h"
#include "engine/socket_io.h"

struct soap;

namespace corvane {
namespace detail {

class SoapSession {
public:
    /// How long a kept connection may stay unused before the worker closes it.
    static constexpr long IDLE_CLOSE_MSEC = 2000;

    SoapSession() = default;
    ~SoapSession();
    SoapSession(const SoapSession&) = delete;
    SoapSession& operator=(const SoapSession&) = delete;

    /// The context for one exchange to `endpoint` with `settings`, reset to what a new one
    /// would be for them. A new context replaces the old one when the endpoint's scheme or the
    /// TLS trust changed, since a TLS context cannot be re-armed with other trust.
    struct soap* begin(const std::string& endpoint, const CallSettings& settings);
    /// After the exchange: frees what it allocated and puts the stack's own I/O back. The
    /// connection stays open only when it may be kept (`keep`) and the stack kept it (the
    /// device did not answer "Connection: close").
    void end(bool keep);

    /// Milliseconds until an open, unused connection must be closed (0: now), -1 when none is.
    long idle_msec_left() const;
    /// Closes the kept connection, if any.
    void close_connection();
    /// What the kernel holds for the kept connection (see socket_io.h).
    SocketBounds& socket_bounds() { return bounds_; }

private:
    void free_context();
    /// The stack's own I/O and header functions on the context again, and no frame as its user.
    void put_back_stack_io();

    struct soap* ctx_ = nullptr;
    bool tls_ = false;
    std::string ca_file_;
    std::string ca_dir_;
    std::string origin_;  // scheme, host and port of the endpoint the connection goes to
    int base_imode_ = 0;
    int base_omode_ = 0;
    size_t (*stack_recv_)(struct soap*, char*, size_t) = nullptr;
    int (*stack_send_)(struct soap*, const char*, size_t) = nullptr;
    int (*stack_open_)(struct soap*, const char*, const char*, int) = nullptr;
    int (*stack_poll_)(struct soap*) = nullptr;
    SocketBounds bounds_;
    int (*stack_header_)(struct soap*, const char*, const char*) = nullptr;
    int (*stack_parse_header_)(struct soap*, const char*, const char*) = nullptr;
    std::chrono::steady_clock::time_point last_used_{};
    bool in_use_ = false;  // begin() without its end(): what the exchange allocated is still there
};

/// The scheme, host and port of an endpoint URL ("http://127.0.0.1:9090").
std::string endpoint_origin(const std::string& endpoint);

}  // namespace detail
}  // namespace corvane
