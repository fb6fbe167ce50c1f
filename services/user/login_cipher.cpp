#include "services/user/login_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "engine/base64.h"

namespace corvane {
namespace login {

namespace {

constexpr size_t BLOCK = 8;
constexpr size_t KEY_LENGTH = 24;

// Wipes what it holds when it goes, so that no copy of a password or key outlives its use.
struct Wiped {
    std::string bytes;
    ~Wiped() {
        if (!bytes.empty()) OPENSSL_cleanse(&bytes[0], bytes.size());
    }
};

bool md5(const std::string& data, unsigned char (&digest)[16]) {
    unsigned int length = 0;
    return EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) == 1 &&
           length == sizeof digest;
}

unsigned char odd_parity(unsigned char byte) {
    // The low bit of each key byte is its parity bit: set so that the byte has an odd number
    // of one bits.
    unsigned ones = 0;
    for (int bit = 1; bit < 8; ++bit) ones += (byte >> bit) & 1u;
    return static_cast<unsigned char>((byte & 0xFEu) | ((ones & 1u) ? 0u : 1u));
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Runs triple DES EDE in ECB mode over whole blocks, without the cipher's own padding (ours is
// explicit, so that both sides agree on it whatever the cipher's default).
bool des_ede3_ecb(bool encrypt, const std::string& key, const std::string& in, std::string& out) {
    if (key.size() != KEY_LENGTH || in.empty() || in.size() % BLOCK != 0) return false;
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    const EVP_CIPHER* cipher = EVP_des_ede3_ecb();
    if (!cipher ||
        EVP_CipherInit_ex(ctx.get(), cipher, nullptr,
                          reinterpret_cast<const unsigned char*>(key.data()), nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return false;
    out.assign(in.size(), '\0');
    int written = 0;
    int last = 0;
    auto* dst = reinterpret_cast<unsigned char*>(&out[0]);
    if (EVP_CipherUpdate(ctx.get(), dst, &written,
                         reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1 ||
        static_cast<size_t>(written + last) != in.size()) {
        OPENSSL_cleanse(&out[0], out.size());
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

std::string key_of(const std::string& user, const std::string& text7, const std::string& text8) {
    unsigned char first[16];
    unsigned char second[16];
    std::string key;
    if (!md5(user + text7, first) || !md5(text8 + user, second)) return key;
    key.assign(reinterpret_cast<const char*>(first), sizeof first);
    key.append(reinterpret_cast<const char*>(second), BLOCK);
    for (char& c : key) c = static_cast<char>(odd_parity(static_cast<unsigned char>(c)));
    OPENSSL_cleanse(first, sizeof first);
    OPENSSL_cleanse(second, sizeof second);
    return key;
}

bool protect_password(const std::string& user, const std::string& password,
                      const std::string& text7, const std::string& text8, std::string& out) {
    out.clear();
    Wiped key{key_of(user, text7, text8)};
    const size_t padding = BLOCK - password.size() % BLOCK;
    Wiped plain{password + std::string(padding, static_cast<char>(padding))};
    Wiped cipher;
    if (!des_ede3_ecb(true, key.bytes, plain.bytes, cipher.bytes)) return false;
    base64::encode(cipher.bytes, out);
    return true;
}

bool recover_password(const std::string& user, const std::string& protected_text,
                      const std::string& text7, const std::string& text8, std::string& out) {
    out.clear();
    Wiped cipher;
    base64::decode(protected_text, cipher.bytes);
    Wiped key{key_of(user, text7, text8)};
    Wiped plain;
    if (!des_ede3_ecb(false, key.bytes, cipher.bytes, plain.bytes)) return false;
    const size_t padding = static_cast<unsigned char>(plain.bytes.back());
    if (padding == 0 || padding > BLOCK) return false;
    for (size_t i = plain.bytes.size() - padding; i < plain.bytes.size(); ++i)
        if (static_cast<unsigned char>(plain.bytes[i]) != padding) return false;
    out = plain.bytes.substr(0, plain.bytes.size() - padding);
    return true;
}

}  // namespace login
}  // namespace corvane
