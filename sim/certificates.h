#pragma once
// The throw-away certificate authority and server certificate of the HTTPS listener.
#include <string>

namespace corvane {
namespace sim {

/// A private directory holding ca.pem (the CA certificate) and server.pem (the server's key
/// and certificate, CN localhost, SAN DNS:localhost and IP:127.0.0.1); removed on destruction.
/// What is wrong with the server certificate, for tests of the client's refusals.
enum class CertificateFlaw { NONE, EXPIRED, NOT_YET_VALID, SELF_SIGNED };

class Certificates {
public:
    Certificates() = default;
    ~Certificates();
    Certificates(const Certificates&) = delete;
    Certificates& operator=(const Certificates&) = delete;

    /// The server certificate names `host_name` (and IP 127.0.0.1 when it is "localhost").
    bool create(const std::string& host_name, std::string* error,
                CertificateFlaw flaw = CertificateFlaw::NONE);
    void remove();

    const std::string& ca_file() const { return ca_file_; }
    const std::string& server_file() const { return server_file_; }

private:
    std::string dir_;
    std::string ca_file_;
    std::string server_file_;
};

}  // namespace sim
}  // namespace corvane
