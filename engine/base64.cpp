#include "engine/base64.h"

#include <array>

namespace corvane {
namespace base64 {

namespace {
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built once, on first use.
const std::array<signed char, 256>& decode_table() {
    static const std::array<signed char, 256> table = [] {
        std::array<signed char, 256> t;
        t.fill(-1);
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(ALPHABET[i])] = static_cast<signed char>(i);
        return t;
    }();
    return table;
}
}  // namespace

int encode(const unsigned char* data, size_t size, std::string& out) {
    out.clear();
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < size; i += 3) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += ALPHABET[(v >> 6) & 63];
        out += ALPHABET[v & 63];
    }
    if (i < size) {
        unsigned v = data[i] << 16;
        if (i + 1 < size) v |= data[i + 1] << 8;
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += i + 1 < size ? ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return static_cast<int>(out.size()) + 1;
}

int decode(const char* text, size_t size, std::string& out) {
    const auto& table = decode_table();
    out.clear();
    out.reserve(size / 4 * 3 + 3);
    unsigned v = 0;
    int n = 0;
    for (size_t i = 0; i < size; ++i) {
        int d = table[static_cast<unsigned char>(text[i])];
        if (d < 0) continue;
        v = (v << 6) | static_cast<unsigned>(d);
        if (++n == 4) {
            out += static_cast<char>((v >> 16) & 0xff);
            out += static_cast<char>((v >> 8) & 0xff);
            out += static_cast<char>(v & 0xff);
            v = 0;
            n = 0;
        }
    }
    // A final group of two or three characters carries one or two bytes; a single one none.
    if (n == 2) {
        out += static_cast<char>((v >> 4) & 0xff);
    } else if (n == 3) {
        out += static_cast<char>((v >> 10) & 0xff);
        out += static_cast<char>((v >> 2) & 0xff);
    }
    return static_cast<int>(out.size()) + 1;
}

}  // namespace base64
}  // namespace corvane
