// Which host texts the document removal takes for UTF-8 as they are.
#include <gtest/gtest.h>

#include <string>

#include "services/document/document_wire.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string text;
    bool utf8;
};

TEST(DocumentNames, TellUtf8FromOtherBytes) {
    const Utf8Case cases[] = {
        {"Empty", "", true},
        {"Ascii", "Site plan", true},
        {"Japanese", "\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8", true},
        {"FourBytes", "\xf0\x9f\x93\x84", true},
        {"ShiftJis", "\x8c\xa9\x90\xcf\x8f\x91", false},
        {"CutShort", "\xe8\xa6", false},
        {"Overlong", "\xc0\xaf", false},
        {"OverlongThreeBytes", "\xe0\x80\xaf", false},
        {"Surrogate", "\xed\xa0\x80", false},
        {"PastTheLastCode", "\xf4\x90\x80\x80", false},
        {"StrayContinuation", "a\x80", false},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(corvane::wire::is_utf8(c.text), c.utf8) << c.name;
}

}  // namespace
