#pragma once
// The library's Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#include <cstddef>
#include <string>

namespace corvane {
namespace base64 {

/// Encodes `size` bytes; returns the length of the text plus one (its terminator).
int encode(const unsigned char* data, size_t size, std::string& out);
inline int encode(const std::string& data, std::string& out) {
    return encode(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
}
/// Decodes, skipping every character outside the alphabet (padding included); returns the
/// number of bytes plus one.
int decode(const char* text, size_t size, std::string& out);
inline int decode(const std::string& text, std::string& out) {
    return decode(text.data(), text.size(), out);
}

}  // namespace base64
}  // namespace corvane
