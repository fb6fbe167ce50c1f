#pragma once
// What a failure means to the person at the terminal: the device's code stays as it is (for
// scripts), followed by a sentence that names the box or document, and a hint of what to do.
#include <string>
#include <vector>

namespace corvane_cli {

/// What the command at hand works on, for the sentences: set once the command line is read.
struct Subject {
    std::string command;  // "box.show", "doc.rename", ...
    std::string box;      // "user box 1", "fax box 1", "the polling box"; "" for none
    std::vector<std::string> names;  // the document names of the command line
    // The device, for finding out why TLS failed.
    std::string host;
    int port = 0;
    std::string ca_file;
};
Subject& subject();

/// `reason` with the sentence that goes with the device code or failure it names appended
/// ("INVALID_PASSWORD_ERROR: the password of user box 1 is wrong or was not given"), and in
/// `hint` what to do about it ("" when there is nothing to say).
std::string explained(const std::string& reason, std::string& hint);

/// Why the device's certificate is refused, found by a TLS handshake of its own with the
/// same trust ("the certificate has expired", "the certificate is made out to another host",
/// ...); "" when it cannot tell.
std::string certificate_problem(const std::string& host, int port, const std::string& ca_file);

}  // namespace corvane_cli
