// Wire texts of the enumerations both ways, the device result messages and the SOAP stack's
// error texts.
#include <gtest/gtest.h>

#include <corvane/result.h>
#include <corvane/soap_const.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <thread>

using namespace corvane;

namespace {

struct TextCase {
    const char* what;
    std::function<const char*()> text;
    const char* expected;
};
class EnumText : public ::testing::TestWithParam<TextCase> {};
TEST_P(EnumText, IsTheTableText) {
    EXPECT_STREQ(GetParam().text(), GetParam().expected) << GetParam().what;
}
INSTANTIATE_TEST_SUITE_P(
    Tables, EnumText,
    ::testing::Values(
        TextCase{"box 0", [] { return SoapConst::get_box_type_str(BOX_TYPE_UNKNOWN); }, "unknown"},
        TextCase{"box 1", [] { return SoapConst::get_box_type_str(BOX_TYPE_RESERVED); }, ""},
        TextCase{"box 2", [] { return SoapConst::get_box_type_str(BOX_TYPE_USER); }, "USER"},
        TextCase{"box 3", [] { return SoapConst::get_box_type_str(BOX_TYPE_FAX_CONFIDENTIAL_RX); },
                 "FAX_CONFIDENTIAL_RX"},
        TextCase{"box 4", [] { return SoapConst::get_box_type_str(BOX_TYPE_FAX_POLLING); },
                 "FAX_POLLING"},
        TextCase{"security 0", [] { return SoapConst::get_security_mode_str(SECURITY_MODE_UNKNOWN); },
                 "unknown"},
        TextCase{"security 1", [] { return SoapConst::get_security_mode_str(SECURITY_MODE_PRIVATE); },
                 "PRIVATE"},
        TextCase{"security 2", [] { return SoapConst::get_security_mode_str(SECURITY_MODE_SHARED); },
                 "SHARED"},
        TextCase{"owner 0", [] { return SoapConst::get_owner_type_str(OWNER_TYPE_UNKNOWN); },
                 "unknown"},
        TextCase{"owner 1", [] { return SoapConst::get_owner_type_str(OWNER_TYPE_LOCAL_USER); },
                 "LOCAL_USER"},
        TextCase{"owner 2", [] { return SoapConst::get_owner_type_str(OWNER_TYPE_NETWORK_USER); },
                 "NETWORK_USER"},
        TextCase{"image 0", [] { return SoapConst::get_image_type_str(IMAGE_TYPE_UNKNOWN); },
                 "unknown"},
        TextCase{"image 1", [] { return SoapConst::get_image_type_str(IMAGE_TYPE_TIFF); }, "TIFF"},
        TextCase{"image 2", [] { return SoapConst::get_image_type_str(IMAGE_TYPE_PDF); }, "PDF"},
        TextCase{"image 3", [] { return SoapConst::get_image_type_str(IMAGE_TYPE_JPEG); }, "JPEG"},
        TextCase{"image 4", [] { return SoapConst::get_image_type_str(IMAGE_TYPE_PNG); }, "PNG"},
        TextCase{"image 5", [] { return SoapConst::get_image_type_str(IMAGE_TYPE_XPS); }, "XPS"},
        TextCase{"image 6", [] { return SoapConst::get_image_type_str(IMAGE_TYPE_CODED_PDF); },
                 "CODED_PDF"},
        TextCase{"separation 0", [] { return SoapConst::get_file_separation_str(FILE_SEPARATION_OFF); },
                 "OFF"},
        TextCase{"separation 1",
                 [] { return SoapConst::get_file_separation_str(FILE_SEPARATION_EACH_PAGE); },
                 "EACH_PAGE"},
        TextCase{"digest 0", [] { return SoapConst::get_digest_type(DIGEST_TYPE_DIGEST); }, "DIGEST"},
        TextCase{"digest 1", [] { return SoapConst::get_digest_type(DIGEST_TYPE_NORMAL); }, "NORMAL"},
        TextCase{"auth 0", [] { return SoapConst::get_authentication_type(AUTHENTICATION_TYPE_LOCAL); },
                 "LOCAL_AUTHENTICATION"},
        TextCase{"auth 1",
                 [] { return SoapConst::get_authentication_type(AUTHENTICATION_TYPE_NETWORK); },
                 "NETWORK_AUTHENTICATION"},
        TextCase{"auth 2",
                 [] { return SoapConst::get_authentication_type(AUTHENTICATION_TYPE_UNSPECIFIED); },
                 ""},
        TextCase{"encode 0", [] { return SoapConst::get_encode_type(ENCODE_TYPE_HEX); }, "HEX"},
        TextCase{"encode 1", [] { return SoapConst::get_encode_type(ENCODE_TYPE_BASE64); }, "BASE64"},
        // Records store values unchecked; one from outside its table must not read past it.
        TextCase{"box 5", [] { return SoapConst::get_box_type_str(static_cast<BOX_TYPE>(5)); }, ""},
        TextCase{"box -1", [] { return SoapConst::get_box_type_str(static_cast<BOX_TYPE>(-1)); }, ""},
        TextCase{"image 7", [] { return SoapConst::get_image_type_str(static_cast<IMAGE_TYPE>(7)); },
                 ""},
        TextCase{"owner 99", [] { return SoapConst::get_owner_type_str(static_cast<OWNER_TYPE>(99)); },
                 ""}));

struct ValueCase {
    const char* what;
    std::function<int()> value;
    int expected;
};
class EnumValue : public ::testing::TestWithParam<ValueCase> {};
TEST_P(EnumValue, IsTheExactTextsPosition) {
    EXPECT_EQ(GetParam().value(), GetParam().expected) << GetParam().what;
}
INSTANTIATE_TEST_SUITE_P(
    Tables, EnumValue,
    ::testing::Values(
        ValueCase{"FAX_POLLING", [] { return SoapConst::get_box_type("FAX_POLLING"); }, 4},
        ValueCase{"USER", [] { return SoapConst::get_box_type("USER"); }, 2},
        ValueCase{"FAX_CONFIDENTIAL_RX", [] { return SoapConst::get_box_type("FAX_CONFIDENTIAL_RX"); },
                  3},
        ValueCase{"PRIVATE as box", [] { return SoapConst::get_box_type("PRIVATE"); }, 0},
        ValueCase{"unknown", [] { return SoapConst::get_box_type("unknown"); }, 0},
        ValueCase{"user", [] { return SoapConst::get_box_type("user"); }, 0},
        ValueCase{"USER ", [] { return SoapConst::get_box_type("USER "); }, 0},
        ValueCase{"empty box", [] { return SoapConst::get_box_type(""); }, 0},
        ValueCase{"null box", [] { return SoapConst::get_box_type(nullptr); }, 0},
        ValueCase{"CODED_PDF", [] { return SoapConst::get_image_type("CODED_PDF"); }, 6},
        ValueCase{"XPS", [] { return SoapConst::get_image_type("XPS"); }, 5},
        ValueCase{"jpeg", [] { return SoapConst::get_image_type("jpeg"); }, 0},
        ValueCase{"null image", [] { return SoapConst::get_image_type(nullptr); }, 0},
        ValueCase{"EACH_PAGE", [] { return SoapConst::get_file_separation_type_str("EACH_PAGE"); }, 1},
        ValueCase{"ON", [] { return SoapConst::get_file_separation_type_str("ON"); }, 0},
        ValueCase{"null separation", [] { return SoapConst::get_file_separation_type_str(nullptr); },
                  0},
        ValueCase{"SHARED", [] { return SoapConst::get_security_mode("SHARED"); }, 2},
        ValueCase{"private", [] { return SoapConst::get_security_mode("private"); }, 0},
        ValueCase{"NETWORK_USER", [] { return SoapConst::get_owner_type("NETWORK_USER"); }, 2},
        ValueCase{"local_user", [] { return SoapConst::get_owner_type("local_user"); }, 0}));

// Every value's text leads back to the value, except the reserved box type, whose text is empty.
TEST(EnumRoundTrip, TextLeadsBackToItsValue) {
    for (int v = BOX_TYPE_UNKNOWN; v <= BOX_TYPE_FAX_POLLING; ++v) {
        const BOX_TYPE type = static_cast<BOX_TYPE>(v);
        EXPECT_EQ(SoapConst::get_box_type(SoapConst::get_box_type_str(type)),
                  type == BOX_TYPE_RESERVED ? BOX_TYPE_UNKNOWN : type);
    }
    for (int v = IMAGE_TYPE_UNKNOWN; v <= IMAGE_TYPE_CODED_PDF; ++v)
        EXPECT_EQ(SoapConst::get_image_type(SoapConst::get_image_type_str(static_cast<IMAGE_TYPE>(v))),
                  v);
    for (int v = SECURITY_MODE_UNKNOWN; v <= SECURITY_MODE_SHARED; ++v)
        EXPECT_EQ(SoapConst::get_security_mode(
                      SoapConst::get_security_mode_str(static_cast<SECURITY_MODE>(v))),
                  v);
    for (int v = OWNER_TYPE_UNKNOWN; v <= OWNER_TYPE_NETWORK_USER; ++v)
        EXPECT_EQ(SoapConst::get_owner_type(SoapConst::get_owner_type_str(static_cast<OWNER_TYPE>(v))),
                  v);
    for (int v = FILE_SEPARATION_OFF; v <= FILE_SEPARATION_EACH_PAGE; ++v)
        EXPECT_EQ(SoapConst::get_file_separation_type_str(
                      SoapConst::get_file_separation_str(static_cast<FILE_SEPARATION_TYPE>(v))),
                  v);
}

// The messages are the result enumeration's texts, except row 16.
TEST(FaultMessage, FollowsTheResultTextsExceptTheCancelRow) {
    for (int v = 0; v <= 21; ++v) {
        const char* msg = SoapConst::get_fault_msg(std::to_string(v).c_str());
        ASSERT_NE(msg, nullptr) << v;
        if (v == 16) {
            EXPECT_STREQ(msg, "JOB_CANCELED_ERROR");
        } else {
            EXPECT_EQ(ResultInfo::result_code_type_is(msg), v) << msg;
        }
    }
    EXPECT_STREQ(SoapConst::get_fault_msg("9"), "OVERLAPED_ID_ERROR");
    EXPECT_STREQ(SoapConst::get_fault_msg("21"), "INVALID_TOKEN_ERROR");
}

struct FaultCase {
    const char* code;
    const char* expected;  // null: no message
};
class FaultMessageText : public ::testing::TestWithParam<FaultCase> {};
TEST_P(FaultMessageText, ReadsTheCodeAsADecimalNumber) {
    const char* msg = SoapConst::get_fault_msg(GetParam().code);
    if (GetParam().expected) {
        EXPECT_STREQ(msg, GetParam().expected);
    } else {
        EXPECT_EQ(msg, nullptr) << msg;
    }
}
INSTANTIATE_TEST_SUITE_P(
    Codes, FaultMessageText,
    ::testing::Values(FaultCase{"", "SUCCESS"}, FaultCase{nullptr, "SUCCESS"},
                      FaultCase{"abc", "SUCCESS"}, FaultCase{"6x", "BOX_NOT_FOUND_ERROR"},
                      FaultCase{" 12", "PREPARING_NOW"}, FaultCase{"012", "PREPARING_NOW"},
                      FaultCase{"22", nullptr}, FaultCase{"-1", nullptr},
                      FaultCase{"4294967302", nullptr},
                      FaultCase{"99999999999999999999999", nullptr}));

const char* const STACK_NAMES[] = {
    "SOAP_OK", "SOAP_CLI_FAULT", "SOAP_SVR_FAULT", "SOAP_TAG_MISMATCH", "SOAP_TYPE",
    "SOAP_SYNTAX_ERROR", "SOAP_NO_TAG", "SOAP_IOB", "SOAP_MUSTUNDERSTAND", "SOAP_NAMESPACE",
    "SOAP_USER_ERROR", "SOAP_FATAL_ERROR", "SOAP_FAULT", "SOAP_NO_METHOD", "SOAP_NO_DATA",
    "SOAP_GET_METHOD", "SOAP_PUT_METHOD", "SOAP_DEL_METHOD", "SOAP_HEAD_METHOD",
    "SOAP_HTTP_METHOD", "SOAP_EOM", "SOAP_MOE", "SOAP_HDR", "SOAP_NULL", "SOAP_DUPLICATE_ID",
    "SOAP_MISSING_ID", "SOAP_HREF", "SOAP_UDP_ERROR", "SOAP_TCP_ERROR", "SOAP_HTTP_ERROR",
    "SOAP_SSL_ERROR", "SOAP_ZLIB_ERROR", "SOAP_DIME_ERROR", "SOAP_DIME_HREF",
    "SOAP_DIME_MISMATCH", "SOAP_DIME_END", "SOAP_MIME_ERROR", "SOAP_MIME_HREF", "SOAP_MIME_END",
    "SOAP_VERSIONMISMATCH", "SOAP_PLUGIN_ERROR", "SOAP_DATAENCODINGUNKNOWN", "SOAP_REQUIRED",
    "SOAP_PROHIBITED", "SOAP_OCCURS", "SOAP_LENGTH", "SOAP_FD_EXCEEDED"};

TEST(StackErrorText, NamesTheStacksCodesWithTheirBlanks) {
    const int count = static_cast<int>(sizeof STACK_NAMES / sizeof STACK_NAMES[0]);
    ASSERT_EQ(count, 47);
    for (int code = 0; code < count; ++code) {
        const std::string blanks = code <= 43 ? "  " : " ";
        EXPECT_EQ(SoapConst::get_gsoap_ret_code_str(code),
                  "gSOAP Error:" + blanks + std::to_string(code) + " " + STACK_NAMES[code]);
    }
    EXPECT_STREQ(SoapConst::get_gsoap_ret_code_str(28), "gSOAP Error:  28 SOAP_TCP_ERROR");
    EXPECT_STREQ(SoapConst::get_gsoap_ret_code_str(44), "gSOAP Error: 44 SOAP_OCCURS");
}

struct HttpCase {
    int status;
    const char* expected;
};
class HttpErrorText : public ::testing::TestWithParam<HttpCase> {};
TEST_P(HttpErrorText, UsesTheReasonPhraseLetterForLetter) {
    EXPECT_STREQ(SoapConst::get_gsoap_ret_code_str(GetParam().status), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Statuses, HttpErrorText,
    ::testing::Values(HttpCase{200, "HTTP Error: 200 OK"},
                      HttpCase{203, "HTTP Error: 203 Non-Authoritative Information"},
                      HttpCase{206, "HTTP Error: 206 Partial Content"},
                      HttpCase{305, "HTTP Error: 305 Use Proxy"},
                      HttpCase{307, "HTTP Error: 307 Temporary Redirect"},
                      HttpCase{401, "HTTP Error: 401 Unauthorized"},
                      HttpCase{407, "HTTP Error: 407 Proxy Authentication Required"},
                      HttpCase{408, "HTTP Error: 408 Request Time-out"},
                      HttpCase{413, "HTTP Error: 413 Request Entity Too Large"},
                      HttpCase{414, "HTTP Error: 414 Request-URI Too Large"},
                      HttpCase{416, "HTTP Error: 416 Requested range not satisfiable"},
                      HttpCase{417, "HTTP Error: 417 Expectation Failed"},
                      HttpCase{500, "HTTP Error: 500 Internal Server Error"},
                      HttpCase{504, "HTTP Error: 504 Gateway Time-out"},
                      HttpCase{505, "HTTP Error: 505 HTTP Version not supported"},
                      // Codes outside both tables are their decimal text.
                      HttpCase{306, "306"}, HttpCase{-1, "-1"}, HttpCase{47, "47"},
                      HttpCase{100, "100"}, HttpCase{207, "207"}, HttpCase{418, "418"},
                      HttpCase{506, "506"}, HttpCase{INT_MIN, "-2147483648"}));

// Exactly the HTTP/1.1 status set has a reason phrase: 200-206, 300-305, 307, 400-417, 500-505.
TEST(HttpErrorText, CoversExactlyTheHttp11Statuses) {
    std::set<int> statuses;
    for (int s = 200; s <= 206; ++s) statuses.insert(s);
    for (int s = 300; s <= 305; ++s) statuses.insert(s);
    statuses.insert(307);
    for (int s = 400; s <= 417; ++s) statuses.insert(s);
    for (int s = 500; s <= 505; ++s) statuses.insert(s);
    for (int s = 100; s < 600; ++s) {
        const std::string text = SoapConst::get_gsoap_ret_code_str(s);
        const std::string prefix = "HTTP Error: " + std::to_string(s) + " ";
        if (statuses.count(s)) {
            EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
            EXPECT_GT(text.size(), prefix.size()) << text;
        } else {
            EXPECT_EQ(text, std::to_string(s));
        }
    }
}

TEST(StackErrorText, DecimalTextBelongsToTheCallingThread) {
    const char* here = SoapConst::get_gsoap_ret_code_str(1234);
    std::string there;
    std::thread([&] { there = SoapConst::get_gsoap_ret_code_str(5678); }).join();
    EXPECT_STREQ(here, "1234");
    EXPECT_EQ(there, "5678");
}

}  // namespace
