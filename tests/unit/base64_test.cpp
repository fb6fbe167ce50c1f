// The library's Base64: the RFC 4648 vectors both ways, every length of a final group, and
// decoding that skips what is not in the alphabet.
#include <gtest/gtest.h>

#include <string>

#include "engine/base64.h"

using namespace corvane;

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
        {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        std::string text;
        EXPECT_EQ(base64::encode(v.first, text), static_cast<int>(std::string(v.second).size()) + 1);
        EXPECT_EQ(text, v.second);
        std::string bytes;
        EXPECT_EQ(base64::decode(text, bytes), static_cast<int>(std::string(v.first).size()) + 1)
            << v.second;
        EXPECT_EQ(bytes, v.first) << v.second;
    }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryFinalGroupLength) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Lengths 0 to 5 past a multiple of three end in a group of one, two or three bytes.
    for (size_t cut = all.size() - 6; cut <= all.size(); ++cut) {
        const std::string in = all.substr(0, cut);
        std::string text, back;
        base64::encode(in, text);
        EXPECT_EQ(text.size() % 4, 0u);
        base64::decode(text, back);
        EXPECT_EQ(back, in) << cut;
    }
}

TEST(Base64, DecodingSkipsLineBreaksAndCharactersOutsideTheAlphabet) {
    std::string bytes;
    base64::decode(std::string("Zm9v\r\nYmFy\n"), bytes);
    EXPECT_EQ(bytes, "foobar");
    bytes.clear();
    base64::decode(std::string("Zm 9v*Yg"), bytes);  // a final group of two without padding
    EXPECT_EQ(bytes, "foob");
}
