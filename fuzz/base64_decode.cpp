// Base64 decode over any text, and the round trip: what decode gives must encode and decode
// back to itself, and the lengths both report must be the bytes plus one.
#include <cstdlib>
#include <string>

#include "engine/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    std::string decoded;
    const int n = base64::decode(reinterpret_cast<const char*>(data), size, decoded);
    if (n != static_cast<int>(decoded.size()) + 1) std::abort();
    std::string encoded;
    const int m = base64::encode(decoded, encoded);
    if (m != static_cast<int>(encoded.size()) + 1) std::abort();
    std::string back;
    base64::decode(encoded, back);
    if (back != decoded) std::abort();
    return 0;
}
