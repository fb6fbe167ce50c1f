// The protected login password against vectors that the openssl command line computes from the
// same user, password and key texts: its MD5 digests give the key, its triple DES (which pads
// as the device does) gives the cipher text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "services/user/login_cipher.h"

using namespace corvane;

namespace {

// A file holding exactly `bytes`, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        char name[] = "/tmp/corvane-cipher-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        path_ = name;
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
        if (written != static_cast<ssize_t>(bytes.size())) path_.clear();
    }
    ~TempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The first line a command prints, without its line end; empty when it fails.
std::string first_line(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::string();
    std::array<char, 512> buffer{};
    std::string out;
    if (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) out = buffer.data();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string md5_hex(const std::string& bytes) {
    TempFile file(bytes);
    // "-r" prints "<digest> *<file>".
    const std::string line = first_line("openssl dgst -md5 -r " + file.path());
    return line.substr(0, line.find(' '));
}

// The key as openssl is given it: MD5(user + text7), then half of MD5(text8 + user). DES ignores
// the parity bits, so the cipher text does not depend on them.
std::string key_hex(const std::string& user, const std::string& text7, const std::string& text8) {
    return md5_hex(user + text7) + md5_hex(text8 + user).substr(0, 16);
}

std::string openssl_cipher(const std::string& key, const std::string& password) {
    TempFile file(password);
    return first_line("openssl enc -des-ede3 -K " + key + " -nosalt -a -A -in " + file.path());
}

std::string hex_of(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

struct Vector {
    const char* user;
    std::string password;
    const char* text7;
    const char* text8;
    size_t base64_length;  // 8 bytes of padding when the password fills its last block
};

const Vector kVectors[] = {
    {"admin", "a", login::DEFAULT_KEY_TEXT7, login::DEFAULT_KEY_TEXT8, 12},
    {"admin", "Pw-12345", login::DEFAULT_KEY_TEXT7, login::DEFAULT_KEY_TEXT8, 24},
    {"alice", "seven-b", "Abc-123", "Defg-456", 12},
    {"alice", "sixteen-bytes-pw", "Abc-123", "Defg-456", 32},
    {"\xe5\xb1\xb1\xe7\x94\xb0", "\xe6\x97\xa5\xe6\x9c\xac-pass", "k7-text", "k8-texts", 24},
    {"", std::string(64, 'x'), "1234567", "12345678", 96},
};

class LoginCipherVector : public ::testing::TestWithParam<Vector> {};

TEST_P(LoginCipherVector, MatchesTheOpensslCommandLine) {
    const Vector& v = GetParam();
    const std::string key = key_hex(v.user, v.text7, v.text8);
    ASSERT_EQ(key.size(), 48u) << "openssl dgst gave no digest";
    const std::string expected = openssl_cipher(key, v.password);
    ASSERT_FALSE(expected.empty()) << "openssl enc gave no cipher text";

    std::string text;
    ASSERT_TRUE(login::protect_password(v.user, v.password, v.text7, v.text8, text));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.size(), v.base64_length);

    std::string recovered;
    ASSERT_TRUE(login::recover_password(v.user, text, v.text7, v.text8, recovered));
    EXPECT_EQ(recovered, v.password);
}

TEST_P(LoginCipherVector, KeyBytesAreTheDigestsWithOddParity) {
    const Vector& v = GetParam();
    const std::string digests = key_hex(v.user, v.text7, v.text8);
    const std::string key = login::key_of(v.user, v.text7, v.text8);
    ASSERT_EQ(key.size(), 24u);
    const std::string hex = hex_of(key);
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned byte = static_cast<unsigned char>(key[i]);
        const unsigned digest = static_cast<unsigned>(std::stoul(digests.substr(2 * i, 2), nullptr, 16));
        EXPECT_EQ(byte & 0xFEu, digest & 0xFEu) << "byte " << i << " of " << hex;
        EXPECT_EQ(__builtin_popcount(byte) % 2, 1) << "byte " << i << " of " << hex;
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, LoginCipherVector, ::testing::ValuesIn(kVectors));

// What the device must refuse: a protected form made under another key, or damaged.
TEST(LoginCipher, RecoversNothingUnderAnotherKeyOrFromADamagedText) {
    std::string text;
    ASSERT_TRUE(login::protect_password("admin", "Pw-12345", "Abc-123", "Defg-456", text));
    struct Case {
        const char* what;
        const char* user;
        std::string text;
        const char* text7;
        const char* text8;
    };
    const Case cases[] = {
        {"another user", "alice", text, "Abc-123", "Defg-456"},
        {"another first text", "admin", text, "Abc-124", "Defg-456"},
        {"another second text", "admin", text, "Abc-123", "Defg-457"},
        {"a block short", "admin", text.substr(0, 12), "Abc-123", "Defg-456"},
        {"not whole blocks", "admin", text.substr(0, 20), "Abc-123", "Defg-456"},
        {"empty", "admin", "", "Abc-123", "Defg-456"},
    };
    for (const Case& c : cases) {
        std::string password;
        const bool ok = login::recover_password(c.user, c.text, c.text7, c.text8, password);
        EXPECT_FALSE(ok && password == "Pw-12345") << c.what;
    }
}

}  // namespace
