// The platform layer on its own: events, code pages, thread ids and local time.
#include <gtest/gtest.h>

#include <corvane/platform.h>

#include <thread>

#include "platform/sys.h"

using corvane::platform::Event;

// A zero timeout polls the state without blocking. The successful wait clears the signal, so the
// wait after it fails although set() was called twice.
TEST(Event, IsAutoResetAndTimesOut) {
    Event e;
    EXPECT_FALSE(e.wait(0));
    e.set();
    e.set();  // a second set before any wait does not count twice
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));
    EXPECT_FALSE(e.wait(20));
}

// The result is the index of the consumed event, or -1 on timeout. After both are set, two polls
// return 0 and then 1, which shows that taking the first leaves the second alone.
TEST(Event, WaitAnyConsumesOnlyTheSignalledEvent) {
    Event a, b;
    b.set();
    EXPECT_EQ(Event::wait_any(a, b, 0), 1);
    EXPECT_EQ(Event::wait_any(a, b, 0), -1);
    a.set();
    b.set();
    // Both signalled: the first is taken, the second stays signalled.
    EXPECT_EQ(Event::wait_any(a, b, 0), 0);
    EXPECT_EQ(Event::wait_any(a, b, 0), 1);
    EXPECT_EQ(Event::wait_any(a, b, 10), -1);
}

// Both texts are kept as raw bytes, so the comparison does not depend on the encoding of the
// source.
struct CodePageCase {
    const char* host_code_page;
    std::string host_text;
    std::string utf8_text;
};

class CodePage : public ::testing::TestWithParam<CodePageCase> {
protected:
    // The code page is a setting outside any object, so a changed value would reach the next test.
    void TearDown() override { corvane::platform::set_host_code_page("CP932"); }
};

TEST_P(CodePage, ConvertsBothWays) {
    const CodePageCase& c = GetParam();
    std::string out;
    ASSERT_TRUE(corvane::platform::convert_encoding(c.host_code_page, "UTF-8", c.host_text, out));
    EXPECT_EQ(out, c.utf8_text);
    // `out` still holds the UTF-8 text here, so the comparison also shows that a conversion
    // replaces the old content.
    ASSERT_TRUE(corvane::platform::convert_encoding("UTF-8", c.host_code_page, c.utf8_text, out));
    EXPECT_EQ(out, c.host_text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodePage,
    ::testing::Values(
        // "ボックス" (box) in Shift_JIS and in UTF-8.
        CodePageCase{"CP932", "\x83\x7b\x83\x62\x83\x4e\x83\x58",
                     "\xe3\x83\x9c\xe3\x83\x83\xe3\x82\xaf\xe3\x82\xb9"},
        CodePageCase{"CP932", "Box 01", "Box 01"},
        CodePageCase{"UTF-8", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}));

// Null restores the default instead of being stored, which also leaves CP932 in place for the
// tests that follow.
TEST(CodePageSetting, DefaultsToShiftJisAndIsReplaceable) {
    EXPECT_STREQ(corvane::platform::get_host_code_page(), "CP932");
    corvane::platform::set_host_code_page("UTF-8");
    EXPECT_STREQ(corvane::platform::get_host_code_page(), "UTF-8");
    corvane::platform::set_host_code_page(nullptr);
    EXPECT_STREQ(corvane::platform::get_host_code_page(), "CP932");
}

// The literal is split after \xff because a hex escape takes in all hex digits that follow, and
// "b" is one. An unconvertible byte still counts as success; an unknown code page returns false.
TEST(CodePageConversion, UnconvertibleInputIsMarkedNotDropped) {
    std::string out;
    // 0xFF is no lead byte in Shift_JIS: it becomes '?' and the rest survives.
    ASSERT_TRUE(corvane::platform::convert_encoding("CP932", "UTF-8", "a\xff" "b", out));
    EXPECT_EQ(out, "a?b");
    EXPECT_FALSE(corvane::platform::convert_encoding("NO-SUCH-CODE-PAGE", "UTF-8", "a", out));
}

TEST(ThreadId, DiffersBetweenThreadsAndIsStableWithinOne) {
    int mine = corvane::platform::current_thread_id();
    EXPECT_EQ(mine, corvane::platform::current_thread_id());
    // Zero fails the positive check below, so a thread that never stored its id is noticed.
    int other = 0;
    std::thread t([&] { other = corvane::platform::current_thread_id(); });
    t.join();
    EXPECT_GT(mine, 0);
    EXPECT_GT(other, 0);
    EXPECT_NE(mine, other);
}

TEST(LocalTime, FieldsAreInRange) {
    corvane::platform::LocalTime t = corvane::platform::local_time_now();
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
    EXPECT_LE(t.hour, 23);
    EXPECT_LE(t.minute, 59);
    // A value of 60 is allowed for a leap second.
    EXPECT_LE(t.second, 60);
    EXPECT_GE(t.millisecond, 0);
    EXPECT_LE(t.millisecond, 999);
}
