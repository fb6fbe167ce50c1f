// The argument checks of the service calls, their refusal texts, the account check and the
// logged refusal of a service call.
#include <gtest/gtest.h>

#include <corvane/box_records.h>
#include <corvane/client.h>
#include <corvane/soap_const.h>

#include <functional>
#include <string>

#include "core/param_checker.h"
#include "support/log_capture.h"

using namespace corvane;
using corvane_test::LogCapture;

namespace {

using Check = std::function<bool(std::string&)>;

// The bound function takes the message by reference and returns pass or refuse, so checks over
// integers, texts and whole records fit one table. The helpers below wrap the argument into
// `check`, and `what` names the row when an expectation fails.
struct CheckCase {
    const char* what;
    Check check;
    const char* refusal;  // null: the argument passes
};
class Checker : public ::testing::TestWithParam<CheckCase> {};
// The message starts as "untouched", so a passing row proves that the check left it alone, and a
// refusing row that the check replaced it instead of appending to it. For example, box_type(0)
// must return false and leave exactly "[BoxType] - Invalid value.".
TEST_P(Checker, PassesOrRefusesWithItsMessage) {
    const CheckCase& c = GetParam();
    std::string msg = "untouched";
    const bool passed = c.check(msg);
    // The expected result is derived from `refusal`, so a row cannot ask for a pass and a message
    // at once.
    EXPECT_EQ(passed, c.refusal == nullptr) << c.what;
    EXPECT_EQ(msg, c.refusal ? c.refusal : "untouched") << c.what;
}

// The value is captured by copy because the function object is stored in the table and runs after
// this helper has returned. Zero separates this check from the range check: box_type_range(0)
// passes while box_type(0) is refused. Both refuse 5 with the same text.
Check box_type(int v) {
    return [v](std::string& m) { return SoapParamChecker::check_box_type(m, v); };
}
Check box_type_range(int v) {
    return [v](std::string& m) { return SoapParamChecker::check_box_type_range(m, v); };
}
// Captures the pointer, not the characters, so the text must outlive the table; the rows pass
// string literals or null.
Check number(const char* n) {
    return [n](std::string& m) { return SoapParamChecker::check_box_number(m, BOX_TYPE_USER, n); };
}
// The cast lets a row hand over a plain number such as 3, which is refused with the range text,
// while 0 gets the invalid-value text.
Check security(int v) {
    return [v](std::string& m) {
        return SoapParamChecker::check_box_security_mode(m, static_cast<SECURITY_MODE>(v));
    };
}
Check security_range(int v) {
    return [v](std::string& m) { return SoapParamChecker::check_box_security_mode_range(m, v); };
}
// Follows the pattern of security(): 0 and 3 are both refused, but with different texts, and 2
// passes.
Check owner(int v) {
    return [v](std::string& m) {
        return SoapParamChecker::check_box_owner_type_mode(m, static_cast<OWNER_TYPE>(v));
    };
}
Check owner_range(int v) {
    return [v](std::string& m) { return SoapParamChecker::check_box_owner_type_range(m, v); };
}
// Refuses 5 and 6 with the range text and 0 with a text of its own; image_range() puts the same
// upper limit between 4 and 5.
Check image(int v) {
    return [v](std::string& m) { return SoapParamChecker::check_doc_image_type(m, v); };
}
Check image_range(int v) {
    return [v](std::string& m) { return SoapParamChecker::check_doc_image_type_range(m, v); };
}
// An empty text passes and a null pointer does not, so a caller that needs a non-empty text must
// test for that itself.
Check null_text(const char* t) {
    return [t](std::string& m) { return SoapParamChecker::check_str_is_null(m, t); };
}

// The whole string is compared, so spelling, blanks and punctuation are part of what these rows
// fix.
const char* const NOT_BOX_TYPE = "[BoxType] - Not BOX_TYPE.";
const char* const NOT_NUMBER = "[BoxNumber] - Includes not number charcter.";
const char* const IS_NULL = "[(null)] - Is Null.";

// Rows sit on both sides of a limit, such as type 4, which passes, and type 5, which does not. For
// numbers, blanks, tabs and newlines at the ends do not count, so " 1234 " passes, but "12 3"
// fails on its inner blank. An empty or blank number holds no wrong character and passes; null is
// refused with the null text.
INSTANTIATE_TEST_SUITE_P(
    Values, Checker,
    ::testing::Values(
        CheckCase{"null text", null_text(nullptr), IS_NULL},
        CheckCase{"empty text", null_text(""), nullptr},
        CheckCase{"type range 0", box_type_range(0), nullptr},
        CheckCase{"type range 4", box_type_range(4), nullptr},
        CheckCase{"type range 5", box_type_range(5), NOT_BOX_TYPE},
        CheckCase{"type range -1", box_type_range(-1), NOT_BOX_TYPE},
        CheckCase{"type 0", box_type(0), "[BoxType] - Invalid value."},
        CheckCase{"type 1", box_type(1), nullptr},
        CheckCase{"type 4", box_type(4), nullptr},
        CheckCase{"type 5", box_type(5), NOT_BOX_TYPE},
        CheckCase{"number with blanks", number(" 1234 "), nullptr},
        CheckCase{"number with tab and newline", number("\t0012\n"), nullptr},
        CheckCase{"number 12a", number("12a"), NOT_NUMBER},
        CheckCase{"inner blank", number("12 3"), NOT_NUMBER},
        CheckCase{"sign", number("-1"), NOT_NUMBER},
        CheckCase{"multibyte", number("\x82\x4f"), NOT_NUMBER},
        CheckCase{"empty number", number(""), nullptr},
        CheckCase{"blank number", number("   "), nullptr},
        CheckCase{"null number", number(nullptr), IS_NULL},
        CheckCase{"security range 2", security_range(2), nullptr},
        CheckCase{"security range 3", security_range(3), "[BoxType] - Not SECURITY_MODE."},
        CheckCase{"security 0", security(0), "[BoxSecurity] - Invalid value."},
        CheckCase{"security 1", security(1), nullptr},
        CheckCase{"security 3", security(3), "[BoxType] - Not SECURITY_MODE."},
        CheckCase{"owner range -1", owner_range(-1), "[BoxType] - Not OWNER_TYPE."},
        CheckCase{"owner 0", owner(0), "[BoxOwnerType] ^ Invalid value."},
        CheckCase{"owner 2", owner(2), nullptr},
        CheckCase{"owner 3", owner(3), "[BoxType] - Not OWNER_TYPE."},
        CheckCase{"image range 4", image_range(4), nullptr},
        CheckCase{"image range 5 (XPS)", image_range(5), "[ImageType] - Not IMAGE_TYPE."},
        CheckCase{"image 0", image(0), "[ImageType] - Invalid value."},
        CheckCase{"image 3", image(3), nullptr},
        CheckCase{"image 5 (XPS)", image(5), "[ImageType] - Not IMAGE_TYPE."},
        CheckCase{"image 6 (CODED_PDF)", image(6), "[ImageType] - Not IMAGE_TYPE."}));

// Takes the type as an integer so that a row can build a handle with a type the checker must
// refuse, such as 0 or 5. The password is the same in all rows and has no part in the expected
// results.
BoxHandle handle(int type, const char* no) {
    return BoxHandle(static_cast<BOX_TYPE>(type), no, "secret");
}
// The handle is captured by value because handle() returns a temporary; a reference would dangle
// by the time the test runs.
Check handle_check(BoxHandle h) {
    return [h](std::string& m) { return SoapParamChecker::check_box_handle(m, h); };
}

// Several fields can be wrong at once, which is how the rows reveal the order of the checks: (0,
// "x", 0, 0) reports the type, (2, "x", 0, 0) the number, (2, "1", 0, 0) the security mode and (2,
// "1", 2, 0) the owner type.
BoxInfo box_info(int type, const char* no, int security_mode, int owner_type) {
    BoxInfo i(BoxPath(static_cast<BOX_TYPE>(type), no));
    i.set_security_mode(static_cast<SECURITY_MODE>(security_mode));
    i.set_owner_type(static_cast<OWNER_TYPE>(owner_type));
    return i;
}
Check info_check(BoxInfo i) {
    return [i](std::string& m) { return SoapParamChecker::check_box_info(m, i); };
}

// Records: the first failing field in the checker's order gives the message.
INSTANTIATE_TEST_SUITE_P(
    Records, Checker,
    ::testing::Values(
        CheckCase{"handle ok", handle_check(handle(2, " 0001 ")), nullptr},
        CheckCase{"handle type before number", handle_check(handle(0, "x")),
                  "[BoxType] - Invalid value."},
        CheckCase{"handle type 5", handle_check(handle(5, "1")), NOT_BOX_TYPE},
        CheckCase{"handle number", handle_check(handle(3, "1a")), NOT_NUMBER},
        CheckCase{"missing handle",
                  [](std::string& m) {
                      // The cast names the pointer overload, which has to report a missing record
                      // before it reads any field.
                      return SoapParamChecker::check_box_handle(m, static_cast<const BoxHandle*>(nullptr));
                  },
                  "BoxHandle is NULL"},
        CheckCase{"handle pointer",
                  [](std::string& m) {
                      // The handle lives inside the lambda, so the pointer stays valid for the
                      // whole call.
                      const BoxHandle h = handle(2, "7");
                      return SoapParamChecker::check_box_handle(m, &h);
                  },
                  nullptr},
        CheckCase{"info ok", info_check(box_info(2, "12", 1, 1)), nullptr},
        CheckCase{"info all wrong", info_check(box_info(0, "x", 0, 0)), "[BoxType] - Invalid value."},
        CheckCase{"info number first", info_check(box_info(2, "x", 0, 0)), NOT_NUMBER},
        CheckCase{"info security next", info_check(box_info(2, "1", 0, 0)),
                  "[BoxSecurity] - Invalid value."},
        CheckCase{"info owner last", info_check(box_info(2, "1", 2, 0)),
                  "[BoxOwnerType] ^ Invalid value."},
        CheckCase{"info owner range", info_check(box_info(2, "1", 2, 7)), "[BoxType] - Not OWNER_TYPE."},
        CheckCase{"missing info",
                  [](std::string& m) {
                      return SoapParamChecker::check_box_info(m, static_cast<const BoxInfo*>(nullptr));
                  },
                  "BoxInfo is NULL"}));

// The length is separate from the text so that a row can look at fewer or more characters than the
// text holds.
struct DigitsCase {
    const char* text;
    int len;
    bool digits;
};
class DigitsCheck : public ::testing::TestWithParam<DigitsCase> {};
// "12a" passes with length 2, as the "a" is not reached, and fails with length 3. Length 5 on "12"
// fails because the text ends too early. A zero or negative length examines nothing and passes,
// even for null, but null with length 1 fails.
TEST_P(DigitsCheck, LooksAtTheFirstLenCharacters) {
    const DigitsCase& c = GetParam();
    // Null is replaced in the failure output because streaming a null character pointer is
    // undefined.
    EXPECT_EQ(SoapParamChecker::check_str_to_num(c.text, c.len), c.digits)
        << (c.text ? c.text : "(null)") << " " << c.len;
}
INSTANTIATE_TEST_SUITE_P(Texts, DigitsCheck,
                         ::testing::Values(DigitsCase{"0123", 4, true}, DigitsCase{"12a", 3, false},
                                           DigitsCase{"12a", 2, true}, DigitsCase{"abc", 0, true},
                                           DigitsCase{"", 0, true}, DigitsCase{" 1", 2, false},
                                           DigitsCase{"12", 5, false}, DigitsCase{nullptr, 0, true},
                                           DigitsCase{nullptr, 1, false},
                                           DigitsCase{"x", -3, true}));

struct AccountCase {
    const char* user;
    const char* pass;
    bool accepted;
};
class AccountCheck : public ::testing::TestWithParam<AccountCase> {};
TEST_P(AccountCheck, RefusesANullUserOrPasswordWithTheAccountLine) {
    const AccountCase& c = GetParam();
    // Capturing has to start before the check runs, or its refusal line would be missed.
    LogCapture log;
    EXPECT_EQ(SoapParamChecker::check_param_user_account(c.user, c.pass), c.accepted);
    EXPECT_EQ(log.count_message("Account invalid : [(null)] - Is Null."), c.accepted ? 0 : 1);
    // The total is checked as well as the message, so a refusal may log nothing else. With both
    // arguments null there is still one line, not two.
    EXPECT_EQ(log.lines().size(), c.accepted ? 0u : 1u) << log.text();
}
// Empty user and password are accepted: the check is about null pointers, not about missing
// content.
INSTANTIATE_TEST_SUITE_P(Accounts, AccountCheck,
                         ::testing::Values(AccountCase{"user", "pass", true},
                                           AccountCase{"", "", true},
                                           AccountCase{nullptr, "pass", false},
                                           AccountCase{"user", nullptr, false},
                                           AccountCase{nullptr, nullptr, false}));

// The refused calls each pair one null with one usable value. Had set_account stored fields before
// checking them, "other" or "bob" would show up in the account afterwards.
TEST(SetAccount, KeepsTheAccountWhenTheCheckRefuses) {
    MfpSoapClient client;
    ASSERT_TRUE(client.set_account(true, "alice", "s3cr3t-pass"));
    // Made after the first set_account, so the counts cover the calls that follow.
    LogCapture log;
    EXPECT_FALSE(client.set_account(false, nullptr, "other"));
    EXPECT_FALSE(client.set_account(false, "bob", nullptr));
    EXPECT_EQ(log.count_message("Account invalid : [(null)] - Is Null."), 2);
    EXPECT_STREQ(client.get_account().get_user(), "alice");
    EXPECT_STREQ(client.get_account().get_pass(), "s3cr3t-pass");
    // An earlier refusal must not block a later valid account.
    EXPECT_TRUE(client.set_account(true, "bob", "x"));
    EXPECT_STREQ(client.get_account().get_user(), "bob");
    EXPECT_EQ(log.text().find("s3cr3t"), std::string::npos);
}

TEST(ServiceParamChecks, FirstRefusalIsLoggedAndEndsTheChecks) {
    LogCapture log;
    // Counts calls of the third check; it stays 0 if the chain stops at the refusal before it.
    int later_checks = 0;
    const BoxHandle bad(BOX_TYPE_USER, "12a", "");
    const bool ok = run_param_checks(
        [](std::string& m) { return SoapParamChecker::check_box_type(m, BOX_TYPE_USER); },
        [&](std::string& m) { return SoapParamChecker::check_box_handle(m, bad); },
        [&](std::string&) { return ++later_checks > 0; });
    EXPECT_FALSE(ok);
    EXPECT_EQ(later_checks, 0);
    // The refusal text has brackets of its own and is wrapped in another pair, hence the doubled
    // "[[" at the start.
    EXPECT_EQ(log.count_message("Invalid parameter [[BoxNumber] - Includes not number charcter.]"),
              1);
    EXPECT_NE(log.text().find("[ERR  ]"), std::string::npos) << log.text();
}

TEST(ServiceParamChecks, PassingChecksLogNothing) {
    LogCapture log;
    const BoxHandle good(BOX_TYPE_FAX_CONFIDENTIAL_RX, "3", "pw");
    EXPECT_TRUE(run_param_checks(
        [&](std::string& m) { return SoapParamChecker::check_box_handle(m, good); },
        [](std::string& m) { return SoapParamChecker::check_doc_image_type(m, IMAGE_TYPE_PDF); }));
    EXPECT_EQ(log.text(), "");
}

// A rule that needs no checker passes its text directly; the result is false and the log line has
// the same form as that of run_param_checks.
TEST(ServiceParamChecks, FixedRefusalOfAnOperationRule) {
    LogCapture log;
    EXPECT_FALSE(refuse_parameter("[BoxType] -  value is invalid"));
    EXPECT_EQ(log.count_message("Invalid parameter [[BoxType] -  value is invalid]"), 1);
}

}  // namespace
