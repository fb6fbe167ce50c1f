/*
 * Runs a TCP peer on the loopback interface whose wire behaviour the caller supplies. The
 * constructor listens before it starts the thread, so a client can connect as soon as it returns.
 * The destructor raises the stop flag and joins before closing the socket, so the thread never
 * polls a closed descriptor.
 */
#include "support/loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane_test {

LoopbackPeer::LoopbackPeer(int max_connections, std::chrono::seconds lifetime, Serve serve) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still zero: bind picks a free one and getsockname writes it back.
    listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                 ::listen(fd_, 16) == 0 &&
                 ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    if (!listening_) return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, max_connections, lifetime, serve = std::move(serve)] {
        const Clock::time_point deadline = Clock::now() + lifetime;
        for (int served = 0; served < max_connections && !stop_ && Clock::now() < deadline;) {
            pollfd p{fd_, POLLIN, 0};
            // The 100 ms limit lets the loop recheck stop_ and the deadline while nobody connects.
            if (::poll(&p, 1, 100) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            serve(c, deadline);
            ::close(c);
            ++served;
        }
    });
}

LoopbackPeer::~LoopbackPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

std::string LoopbackPeer::endpoint() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/ws/qv-wsdl/setting/box_information";
}

}  // namespace corvane_test
