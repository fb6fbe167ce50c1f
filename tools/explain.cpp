/*
 * Turns failure reasons into advice for the person at the terminal, and asks for consent before a
 * removal. explained() reads the device code or the SOAP failure name off the end of a reason,
 * then builds a sentence and a hint with the box, names and host held in the one Subject that
 * subject() hands out, so that must be filled first. When TLS failed, it has certificate_problem()
 * connect once more to learn why. The original reason stays at the front of the result.
 */
#include "explain.h"

#include "calls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace corvane_cli {

// Asks on the controlling terminal itself, so the question still shows when standard output is
// redirected. `refusal` is written only when the result is false.
bool confirmed(bool yes, const std::string& what, std::string& refusal) {
    if (yes) return true;
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    // Standard input must be a terminal too: a script run from a terminal could open /dev/tty, but
    // nobody may be there to answer, so it has to pass --yes.
    if (tty < 0 || !isatty(STDIN_FILENO)) {
        if (tty >= 0) close(tty);
        refusal = what + " is not undone: without a terminal to ask on, give --yes to do it";
        return false;
    }
    const std::string question = "corvane: " + what + "? [y/N] ";
    bool yes_answer = false;
    // Unless the whole question was written no answer is read, and the result stays no.
    if (write(tty, question.data(), question.size()) == static_cast<ssize_t>(question.size())) {
        // Read byte by byte up to the newline, so nothing typed after it is consumed. End of input
        // or a read error also ends the answer, and an empty one means no.
        std::string answer;
        char c = 0;
        while (read(tty, &c, 1) == 1 && c != '\n') answer += c;
        yes_answer = answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
    }
    close(tty);
    if (!yes_answer) refusal = "nothing removed";
    return yes_answer;
}

// One object for the whole program, built on the first call. Fields nobody has set are empty or 0,
// which is why the sentences below have fallbacks.
Subject& subject() {
    static Subject s;
    return s;
}

namespace {

bool ends_with(const std::string& text, const std::string& end) {
    // The size test comes first: without it the subtraction would wrap for a text shorter than
    // `end`.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The device code `reason` ends with ("...: CODE" or "CODE"), or "".
std::string code_of(const std::string& reason) {
    // The last ": " counts, so "a: b: ACCESS_ERROR" gives "ACCESS_ERROR".
    const size_t colon = reason.rfind(": ");
    const std::string last = colon == std::string::npos ? reason : reason.substr(colon + 2);
    // Digits, spaces, lower case and parentheses rule a text out. "... (SOAP_TCP_ERROR)" therefore
    // gives "", and explained() matches it by its ending instead.
    if (last.empty() || last.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string::npos ||
        !ends_with(last, "_ERROR"))
        return "";
    return last;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string the_box() {
    const Subject& s = subject();
    return s.box.empty() ? std::string("the box") : s.box;
}

// Builds a command that can be typed as shown: the number is what follows the last space of the
// box's title, so "fax box 3" gives 'corvane doc list 3 --fax'.
std::string list_hint() {
    const Subject& s = subject();
    if (s.box.empty()) return "'corvane doc list BOX' lists the documents of a box";
    if (s.box == "the polling box") return "'corvane doc list --polling' lists its documents";
    return "'corvane doc list " + s.box.substr(s.box.rfind(' ') + 1) +
           (s.box.compare(0, 3, "fax") == 0 ? " --fax" : "") + "' lists its documents";
}

}  // namespace

std::string explained(const std::string& reason, std::string& hint) {
    // Cleared first, so that a hint from an earlier call cannot stay behind on the paths that set
    // none.
    hint.clear();
    const Subject& s = subject();
    const std::string code = code_of(reason);
    std::string sentence;
    if (code == "INVALID_PASSWORD_ERROR") {
        // A move involves two boxes and the code does not tell which password failed, so both are
        // named.
        sentence = s.command == "doc.move"
                       ? "the password of " + the_box() + " or of the target box is wrong or was not given"
                       : "the password of " + the_box() + " is wrong or was not given";
        hint = s.command == "doc.move"
                   ? "give them with --box-password and --to-box-password (CORVANE_BOX_PASSWORD, "
                     "CORVANE_TO_BOX_PASSWORD, else asked)"
                   : "give it with --box-password (CORVANE_BOX_PASSWORD, else asked)";
    } else if (code == "ACCESS_ERROR" || code == "OUT_OF_LOGIN_SESSION_ERROR") {
        sentence = code == "ACCESS_ERROR" ? "the device answers this only after a login"
                                          : "the device knows no such login session";
        hint = "log in with --user NAME --password (CORVANE_PASSWORD, else asked)";
    } else if (code == "INVALID_PASSWORD_OR_USERID_ERROR") {
        sentence = "the device knows no such user, or the password is wrong";
        hint = "check --user and the password (CORVANE_PASSWORD, else asked)";
    } else if (code == "BOX_NOT_FOUND_ERROR") {
        sentence = "there is no " + (s.box.empty() ? std::string("such box") : s.box);
        hint = "'corvane box list' lists the boxes";
    } else if (code == "DOCUMENT_NOT_FOUND_ERROR" || code == "FILE_NOT_FOUND_ERROR") {
        sentence = the_box() + " holds no document of that name";
        hint = list_hint();
    } else if (code == "INDIVIDUAL_ERROR") {
        // The size is checked before names[0] and names[1] are read. The code alone does not
        // separate a missing source from a name already in use, so the sentence gives both.
        if (s.command == "doc.rename" && s.names.size() == 2)
            sentence = "the device did not rename " + quoted(s.names[0]) + " to " +
                       quoted(s.names[1]) + " in " + the_box() + ": there is no document " +
                       quoted(s.names[0]) + ", or one named " + quoted(s.names[1]) + " is there";
        else
            sentence = "the device refused it for this document of " + the_box();
        hint = list_hint();
    } else if (code == "REMAINING_DOCUMENT_ERROR") {
        sentence = "the box still holds documents";
        hint = "'corvane doc remove NUMBER --all' empties it first";
    } else if (code == "OVER_WRITE_ERROR") {
        sentence = "the target box holds a document of that name";
        hint = "--overwrite replaces it";
    } else if (code == "OVERLAPED_ID_ERROR") {
        sentence = "that number or name is taken already";
    } else if (ends_with(reason, "(SOAP_SSL_ERROR)")) {
        // This opens a new connection and can take some seconds. An empty answer falls back to the
        // general sentence.
        const std::string why = certificate_problem(s.host, s.port, s.ca_file);
        sentence = why.empty() ? "the TLS handshake with the device failed" : why;
        hint = "give the CA that signed the device's certificate with --ca FILE (PEM); the "
               "name in --device must be one the certificate is made out to";
    } else if (ends_with(reason, "(SOAP_TCP_ERROR)")) {
        sentence = "nothing answers at " + (s.host.empty() ? std::string("the device") : s.host) +
                   (s.port ? " port " + std::to_string(s.port) : std::string());
        hint = "check --device and --port (the device listens on 9090, 9091 with --tls)";
    }
    // A reason that matched nothing is returned unchanged. Otherwise the sentence goes behind it,
    // so the device's code keeps its place.
    return sentence.empty() ? reason : reason + ": " + sentence;
}

// Diagnosis only: no request is sent over this connection. Failing to resolve, connect or finish
// the handshake gives "", just as an accepted certificate does.
std::string certificate_problem(const std::string& host, int port, const std::string& ca_file) {
    if (host.empty() || port <= 0) return "";
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return "";
    int fd = -1;
    // Tries the resolved addresses in turn and stops at the first that connects. A failed one
    // resets `fd` to -1, which keeps the loop going.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        timeval tv{2, 0};  // a look, not the exchange: it gives up soon
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Set before connect() because on Linux the send timeout bounds the connection attempt as
        // well.
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    // Freed only after the loop, since each `ai_addr` passed to connect() points into this list.
    freeaddrinfo(found);
    if (fd < 0) return "";
    std::string why;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = nullptr;
    if (ctx) {
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        // Without this mode's leniency a bad certificate would abort the handshake. Here the chain
        // is still checked, but SSL_connect() goes on and leaves the verdict to be read.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);  // the result is read below
        if (ca_file.empty()) SSL_CTX_load_verify_locations(ctx, nullptr, "/etc/ssl/certs");
        else SSL_CTX_load_verify_locations(ctx, ca_file.c_str(), nullptr);
        ssl = SSL_new(ctx);
    }
    if (ssl && SSL_set_fd(ssl, fd) == 1) {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        // The name the library checks: an address as an address, a name as a host name.
        in6_addr probe{};
        // `probe` only tells whether the text parses as an address, and it is large enough for
        // either family. The expected name must be set before SSL_connect(), because the check
        // runs during the handshake.
        if (inet_pton(AF_INET, host.c_str(), &probe) == 1 || inet_pton(AF_INET6, host.c_str(), &probe) == 1)
            X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
        else
            X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        if (SSL_connect(ssl) == 1) {
            const long result = SSL_get_verify_result(ssl);
            switch (result) {
            case X509_V_OK: break;
            case X509_V_ERR_CERT_HAS_EXPIRED: why = "the device's certificate has expired"; break;
            case X509_V_ERR_CERT_NOT_YET_VALID: why = "the device's certificate is not valid yet"; break;
            case X509_V_ERR_HOSTNAME_MISMATCH:
            case X509_V_ERR_IP_ADDRESS_MISMATCH:
                why = "the device's certificate is made out to another host than " + host;
                break;
            case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
            case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
            case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
                why = "the device's certificate is signed by a CA that is not trusted (" +
                      std::string(X509_verify_cert_error_string(result)) + ")";
                break;
            default:
                why = std::string("the device's certificate is refused: ") +
                      X509_verify_cert_error_string(result);
            }
        }
    }
    // SSL_set_fd() does not make the SSL object close the descriptor, so the socket is closed
    // separately below.
    if (ssl) SSL_free(ssl);
    if (ctx) SSL_CTX_free(ctx);
    close(fd);
    // OpenSSL's error queue belongs to the thread: entries left here could be taken for the
    // failure of a later call.
    ERR_clear_error();
    return why;
}

}  // namespace corvane_cli
