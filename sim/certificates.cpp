/*
 * Makes a throw-away CA and a server certificate, writes them as PEM files into a fresh private
 * directory and deletes them again. create() builds the CA first, because the server certificate
 * normally takes its issuer name and key identifier from it, and then writes both files. The CA
 * key is never written and is freed when create() returns, so nothing further can be signed by
 * that CA. The paths are set only while the directory exists: remove() clears them, and create()
 * calls it at its start and when the certificates fail.
 */
#include "sim/certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace corvane {
namespace sim {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

// P-256 keys: generated in a millisecond, where RSA would slow every test's start-up.
Pkey make_key() {
    return Pkey(EVP_EC_gen("P-256"));
}

// The context lets OpenSSL work a value out from the certificates: "hash" digests the subject's
// public key, and "keyid" copies the issuer's subject key identifier. Both must be in place before
// the call that needs them.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not it was added.
    X509_EXTENSION_free(ext);
    return ok;
}

// Valid from an hour ago, so a clock a little behind does not reject it, for a week.
constexpr long VALID_FROM_SEC = -3600;
constexpr long VALID_UNTIL_SEC = 7L * 24 * 3600;

// Borrows its pointers and returns an owned certificate, or null on failure. With issuer and
// issuer_key both null the certificate is signed with its own key.
Cert make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
               bool is_ca, const std::string& subject_alt_name = std::string(),
               long valid_from_sec = VALID_FROM_SEC, long valid_until_sec = VALID_UNTIL_SEC) {
    Cert cert(X509_new());
    if (!cert) return nullptr;
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
    // With the top bit clear the serial stays below 2^63, so DER needs no extra zero byte to keep
    // it positive.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), valid_from_sec);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), valid_until_sec);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("corvane simulator"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    // The subject name must be complete by now, since a self-signed certificate copies its own.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    bool ok = add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (is_ca) {
        ok = ok && add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid") &&
             add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature") &&
             add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
             add_extension(cert.get(), signer, NID_subject_alt_name,
                           subject_alt_name.c_str());
    }
    if (!ok) return nullptr;
    // Signing comes last because the signature covers everything set above. The call returns the
    // signature's length, so 0 means failure.
    if (X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) == 0) return nullptr;
    return cert;
}

bool write_pem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* file = fopen(path.c_str(), "w");
    if (!file) return false;
    bool ok = true;
    if (key) ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    ok = ok && PEM_write_X509(file, cert) == 1;
    // fclose stands first so that the file is closed even after a failed write. Its own failure
    // counts too, as buffered data may not have been written.
    return fclose(file) == 0 && ok;
}

}  // namespace

Certificates::~Certificates() { remove(); }


bool Certificates::create(const std::string& host_name, std::string* error,
                          CertificateFlaw flaw) {
    remove();
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-sim-XXXXXX";
    // mkdtemp replaces the X's in place, so the string must be writable.
    if (!mkdtemp(&pattern[0])) {
        if (error) *error = "cannot create a private directory for the certificates";
        return false;
    }
    dir_ = pattern;
    ca_file_ = dir_ + "/ca.pem";
    server_file_ = dir_ + "/server.pem";

    Pkey ca_key = make_key();
    Pkey server_key = make_key();
    Cert ca = ca_key ? make_cert(ca_key.get(), "corvane simulator CA", nullptr, nullptr, true)
                     : nullptr;
    long from = VALID_FROM_SEC, until = VALID_UNTIL_SEC;
    if (flaw == CertificateFlaw::EXPIRED) {
        // The window runs from two days ago to one day ago; the other flaw mirrors it, from
        // tomorrow to the day after.
        from = -2L * 24 * 3600;
        until = -24L * 3600;
    } else if (flaw == CertificateFlaw::NOT_YET_VALID) {
        from = 24L * 3600;
        until = 2L * 24 * 3600;
    }
    // ca.pem still holds the CA in this case, so a client that trusts only that file finds no path
    // to the server certificate.
    const bool self_signed = flaw == CertificateFlaw::SELF_SIGNED;
    Cert server = (ca && server_key)
                      ? make_cert(server_key.get(), host_name.c_str(), self_signed ? nullptr : ca.get(),
                                  self_signed ? nullptr : ca_key.get(), false,
                                  "DNS:" + host_name +
                                      (host_name == "localhost" ? ",IP:127.0.0.1" : ""),
                                  from, until)
                      : nullptr;
    // The directory is 0700, so the unencrypted server key is readable by this user only.
    if (!server || !write_pem(ca_file_, ca.get(), nullptr) ||
        !write_pem(server_file_, server.get(), server_key.get())) {
        if (error) *error = "cannot create the TLS certificates";
        remove();
        return false;
    }
    return true;
}

void Certificates::remove() {
    if (dir_.empty()) return;
    // The files go first, since rmdir removes only an empty directory. A file that was never
    // written just makes its unlink fail, which is ignored.
    unlink(ca_file_.c_str());
    unlink(server_file_.c_str());
    rmdir(dir_.c_str());
    dir_.clear();
    ca_file_.clear();
    server_file_.clear();
}

}  // namespace sim
}  // namespace corvane
