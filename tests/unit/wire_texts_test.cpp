// The wire rule of the device's enumerations, over the result table: a text of the table is
// its code, another text is taken as a code only when it is a decimal number in the int range,
// and a code outside the table goes out as its decimal number.
#include <gtest/gtest.h>

#include <corvane/types.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>

#include "records/wire_texts.h"

using namespace corvane;
using namespace corvane::detail;

namespace {

struct ReadCase {
    const char* name;
    const char* text;
    std::optional<int> code;  // nothing: a format error
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class WireRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WireRead, TakesTableTextsAndDecimalNumbersOnly) {
    const ReadCase& c = GetParam();
    int code = -12345;
    const bool read = read_wire_code(RESULT_TEXTS, c.text, code);
    ASSERT_EQ(read, c.code.has_value());
    if (c.code)
        EXPECT_EQ(code, *c.code);
    else
        EXPECT_EQ(code, -12345) << "a format error leaves the code alone";
}

INSTANTIATE_TEST_SUITE_P(
    Result, WireRead,
    ::testing::Values(
        ReadCase{"FirstText", "SUCCESS", 0}, ReadCase{"LastText", "INVALID_TOKEN_ERROR", 21},
        ReadCase{"TextIsCaseSensitive", "success", std::nullopt},
        ReadCase{"NumberOfATableText", "17", 17}, ReadCase{"NumberBeyondTheTable", "99", 99},
        ReadCase{"LeadingZeros", "007", 7}, ReadCase{"PlusSign", "+5", 5},
        ReadCase{"MinusSign", "-1", -1}, ReadCase{"SignAlone", "-", std::nullopt},
        ReadCase{"TwoSigns", "+-1", std::nullopt}, ReadCase{"Empty", "", std::nullopt},
        ReadCase{"Null", nullptr, std::nullopt}, ReadCase{"LargestInt", "2147483647", INT_MAX},
        ReadCase{"SmallestInt", "-2147483648", INT_MIN},
        ReadCase{"JustBeyondInt", "2147483648", std::nullopt},
        ReadCase{"JustBelowInt", "-2147483649", std::nullopt},
        ReadCase{"BeyondLongLong", "99999999999999999999999", std::nullopt},
        ReadCase{"LeadingSpace", " 5", std::nullopt}, ReadCase{"TrailingSpace", "5 ", std::nullopt},
        ReadCase{"SpacedText", " SUCCESS", std::nullopt}, ReadCase{"Blank", " ", std::nullopt},
        ReadCase{"DigitsThenLetters", "5a", std::nullopt},
        ReadCase{"HexNumber", "0x11", std::nullopt}, ReadCase{"OtherText", "BOGUS", std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

struct WriteCase {
    const char* name;
    int code;
    const char* text;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WireWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WireWrite, GivesTheTableTextOrTheDecimalNumber) {
    const WriteCase& c = GetParam();
    const std::string text = wire_text_of_code(RESULT_TEXTS, c.code);
    EXPECT_EQ(text, c.text);
    // What is written reads back as the same code.
    int code = -12345;
    EXPECT_TRUE(read_wire_code(RESULT_TEXTS, text.c_str(), code));
    EXPECT_EQ(code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Result, WireWrite,
    ::testing::Values(WriteCase{"First", 0, "SUCCESS"},
                      WriteCase{"Last", RESULT_TEXT_COUNT - 1, "INVALID_TOKEN_ERROR"},
                      WriteCase{"JustBeyond", RESULT_TEXT_COUNT, "22"},
                      WriteCase{"Negative", -1, "-1"},
                      WriteCase{"SmallestInt", INT_MIN, "-2147483648"},
                      WriteCase{"LargestInt", INT_MAX, "2147483647"}),
    [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

// The device's box types and the library's: only the two kinds both name meet.
struct BoxTypeCase {
    const char* text;
    BOX_TYPE type;
};
class WireBoxType : public ::testing::TestWithParam<BoxTypeCase> {};

TEST_P(WireBoxType, IsTheLibrarysValueOfADeviceText) {
    EXPECT_EQ(box_type_of_wire_text(GetParam().text), GetParam().type) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Box, WireBoxType,
    ::testing::Values(BoxTypeCase{"USER", BOX_TYPE_USER},
                      BoxTypeCase{"FAX_CONFIDENTIAL_RX", BOX_TYPE_FAX_CONFIDENTIAL_RX},
                      BoxTypeCase{"EASY", BOX_TYPE_UNKNOWN},
                      BoxTypeCase{"FAX_POLLING", BOX_TYPE_UNKNOWN},
                      BoxTypeCase{"", BOX_TYPE_UNKNOWN}, BoxTypeCase{"1", BOX_TYPE_UNKNOWN}));

}  // namespace
