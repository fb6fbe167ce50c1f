#pragma once
// The protected form of a login password, which the device reverses with the same key: the
// password padded to whole 8-byte blocks (each padding byte holds the padding's length, a full
// block when the password already fills its last one), encrypted with triple DES (EDE, three
// keys) in ECB mode, in Base64. The 24-byte key comes from the user name and the two key texts
// the device shares: MD5(user + text7) gives the first 16 bytes, the first half of
// MD5(text8 + user) the last 8, and each byte gets odd parity.
//
// This keeps a password from being read off the wire at a glance, nothing more: whoever knows
// the key texts can reverse it. Only TLS protects a login against an eavesdropper.
#include <cstddef>
#include <string>

namespace corvane {
namespace login {

constexpr size_t KEY_TEXT7_LENGTH = 7;
constexpr size_t KEY_TEXT8_LENGTH = 8;

/// The key texts the library and the simulator start with; a host sets the device's own with
/// MfpSoapClient::set_login_key_texts.
inline constexpr char DEFAULT_KEY_TEXT7[] = "cvn-k07";
inline constexpr char DEFAULT_KEY_TEXT8[] = "cvn-k-08";

/// The 24-byte triple DES key of `user`, parity set.
std::string key_of(const std::string& user, const std::string& text7, const std::string& text8);

/// The protected form of `password` (Base64), or false when the cipher is unavailable.
bool protect_password(const std::string& user, const std::string& password,
                      const std::string& text7, const std::string& text8, std::string& out);

/// The password of a protected form, for the device's side; false for a text that is not the
/// protected form of any password under this key.
bool recover_password(const std::string& user, const std::string& protected_text,
                      const std::string& text7, const std::string& text8, std::string& out);

}  // namespace login
}  // namespace corvane
