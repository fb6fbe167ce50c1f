#pragma once
// The listening end of a raw test peer: a socket on 127.0.0.1 (a free port) and a thread that
// hands each accepted connection to `serve`, one at a time, and closes it when `serve` returns.
// It serves at most `max_connections` within `lifetime`, and stops with its owner.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace corvane_test {

class LoopbackPeer {
public:
    using Clock = std::chrono::steady_clock;
    /// Serves the accepted connection `fd`; `deadline` is the end of the peer's lifetime.
    using Serve = std::function<void(int fd, Clock::time_point deadline)>;

    LoopbackPeer(int max_connections, std::chrono::seconds lifetime, Serve serve);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    /// False when the socket could not be bound or listened on.
    bool listening() const { return listening_; }
    int port() const { return port_; }
    /// "http://127.0.0.1:<port>" followed by the box information service's path.
    std::string endpoint() const;

private:
    int fd_ = -1;
    int port_ = 0;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace corvane_test
