// The engine's dumps: parameters as sent, the start of what was received, secrets masked.
#include <gtest/gtest.h>

#include <corvane/request.h>

#include "engine/call_frame.h"
#include "engine/soap_engine.h"
#include "support/log_capture.h"

using namespace corvane;
using corvane_test::LogCapture;

struct MaskCase {
    const char* in;
    const char* out;
};
class MaskSecrets : public ::testing::TestWithParam<MaskCase> {};
TEST_P(MaskSecrets, HidesPasswordsAndTokensOnly) {
    EXPECT_EQ(detail::CallFrame::mask_secrets(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(
    Texts, MaskSecrets,
    ::testing::Values(
        MaskCase{"<qvboxinfo:password>1111</qvboxinfo:password>",
                 "<qvboxinfo:password>****</qvboxinfo:password>"},
        MaskCase{"<usertoken><encode>HEX</encode><token>A1B2C3</token></usertoken>",
                 "<usertoken><encode>HEX</encode><token>****</token></usertoken>"},
        MaskCase{"<wsse:Username>tok</wsse:Username><name>Sales</name>",
                 "<wsse:Username>****</wsse:Username><name>Sales</name>"},
        MaskCase{"<p:Password a=\"1\">x</p:Password>", "<p:Password a=\"1\">****</p:Password>"},
        MaskCase{"<password/><password></password>", "<password/><password></password>"},
        // A dump that ends inside a secret element.
        MaskCase{"<result>SUCCESS</result><qvauth:token>DEADBEEF", "<result>SUCCESS</result><qvauth:token>****"},
        MaskCase{"<name>passer-by</name>", "<name>passer-by</name>"},
        // A container's layout is not a secret; a dump cut inside a tag shows what it has.
        MaskCase{"<password>\n<x>1</x></password>", "<password>\n<x>1</x></password>"},
        MaskCase{"<password>12<x>1</x></password>", "<password>****<x>1</x></password>"},
        MaskCase{"HTTP/1.1 200 OK\r\n\r\n<a:password>99</a:password><a:pass", 
                 "HTTP/1.1 200 OK\r\n\r\n<a:password>****</a:password><a:pass"},
        MaskCase{"<password x=\"1\"/>tail<b>", "<password x=\"1\"/>tail<b>"}));

// A receive dump is cut after a fixed number of bytes, wherever that falls: no cut may show a
// secret, also not one that falls on the "<" of the secret's closing tag.
TEST(MaskSecretsAtEveryCut, ShowsNoSecretWhereverTheDumpEnds) {
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n\r\n"
        "<SOAP-ENV:Envelope><SOAP-ENV:Header><wsse:Security><wsse:UsernameToken>\n  "
        "<wsse:Username>ZQXuser-token</wsse:Username></wsse:UsernameToken></wsse:Security>"
        "</SOAP-ENV:Header><SOAP-ENV:Body><qvauth:login_systemResponse><qvauth:result>SUCCESS"
        "</qvauth:result><qvauth:usertoken><qvauth:encode>HEX</qvauth:encode><qvauth:token>"
        "ZQXlogin-token</qvauth:token></qvauth:usertoken><qvboxinfo:password>ZQXbox-pass"
        "</qvboxinfo:password><ProxyPassword attr=\"1\">ZQXproxy-pass</ProxyPassword>"
        "</qvauth:login_systemResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // Every secret starts with the same three letters: any piece of one longer than two
    // characters that reaches the dump shows them.
    for (size_t cut = 0; cut <= answer.size(); ++cut) {
        const std::string shown = detail::CallFrame::mask_secrets(answer.substr(0, cut));
        ASSERT_EQ(shown.find("ZQX"), std::string::npos) << "cut at " << cut << ": " << shown;
    }
    // What is not a secret stays readable.
    const std::string whole = detail::CallFrame::mask_secrets(answer);
    EXPECT_NE(whole.find("<qvauth:result>SUCCESS</qvauth:result>"), std::string::npos);
    EXPECT_NE(whole.find("<qvauth:encode>HEX</qvauth:encode>"), std::string::npos);
    EXPECT_NE(whole.find("<wsse:Username>****</wsse:Username>"), std::string::npos);
}

// The secrets the client knows, and what the secret elements held, are masked wherever they
// stand in a dump: another element's text, an attribute, a fault string, escaped or not, and a
// start of one where the dump is cut.
TEST(MaskKnownSecrets, HidesEveryOccurrenceWhereverItStands) {
    const std::vector<std::string> known = {"Tok-77A1", "Pw&<9>", "Box-pass-4821"};
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<name>Tok-77A1</name>", "<name>****</name>"},
        {"<entry id=\"Tok-77A1\" owner='Box-pass-4821'/>", "<entry id=\"****\" owner='****'/>"},
        {"<faultstring>wrong password Pw&amp;&lt;9&gt; for box</faultstring>",
         "<faultstring>wrong password **** for box</faultstring>"},
        {"<x>Tok-77A1Tok-77A1</x>", "<x>********</x>"},
        // A token the answer issues, echoed elsewhere in the same answer.
        {"<token>NEW-55</token><echo v=\"NEW-55\">NEW-55</echo>",
         "<token>****</token><echo v=\"****\">****</echo>"},
        // Cut inside a secret.
        {"<name>Box-pass-48", "<name>****"},
        {"<name>Sales</name>", "<name>Sales</name>"},
    };
    for (const auto& k : cases) EXPECT_EQ(detail::CallFrame::mask_secrets(k.in, known), k.out);
}

// A dump full of a secret is masked in one pass over it: a reply of 2 MB that is one short
// secret over and over (a secret element, then its text half a million times) took a
// replacement in place for each, moving the rest of the dump every time, and the masking held
// the worker for hours; it is now as quick as the reply is long. Thousands of secret elements
// are masked each, and the echoes of the first 64 distinct ones wherever they stand.
TEST(MaskKnownSecrets, ADumpFullOfASecretIsMaskedInOnePass) {
    std::string dump = "<r><Password>ab</Password>";
    for (int i = 0; i < 500000; ++i) dump += "ab  ";
    for (int i = 0; i < 5000; ++i) dump += "<token>s" + std::to_string(i) + "x</token>";
    dump += "<echo>s1x s4999x</echo></r>";
    const std::string shown = detail::CallFrame::mask_secrets(dump, {"ab"});
    EXPECT_EQ(shown.find("ab"), std::string::npos);
    EXPECT_EQ(shown.find("<token>s"), std::string::npos);  // every element's text
    EXPECT_NE(shown.find("<echo>**** s4999x</echo>"), std::string::npos);
}

TEST(SendDump, LogsTheTreeWithSecretsMasked) {
    LogCapture log;
    RequestInfo r(SID_LOGIN_SYSTEM, 1, "10.0.0.5", false);
    r.add_param("userid", "alice", VT_BSTR);
    r.add_param("password", "cipher-text", VT_BSTR);
    SoapParam token("usertoken");
    token.add_child("encode", "HEX", VT_BSTR);
    token.add_child("token", "A1B2", VT_BSTR);
    r.add_param(token);
    SoapWrapper_MsSoap2::log_parameters(r);
    std::vector<std::string> lines;
    for (const std::string& l : log.lines()) lines.push_back(corvane_test::message_of(l));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         ">>> SEND: <userid>alice</userid>", ">>> SEND: <password>****</password>",
                         ">>> SEND: <usertoken>", ">>> SEND: <encode>HEX</encode>",
                         ">>> SEND: <token>****</token>", ">>> SEND: </usertoken>"}));
}

TEST(KnownMethods, AreTheServicesWithAnEndpoint) {
    EXPECT_TRUE(SoapWrapper_MsSoap2::is_known_method("get_detail_box_informationRequest"));
    EXPECT_TRUE(SoapWrapper_MsSoap2::is_known_method("service_add_group_addressRequest"));
    EXPECT_FALSE(SoapWrapper_MsSoap2::is_known_method("getBoxList"));
    EXPECT_FALSE(SoapWrapper_MsSoap2::is_known_method("finishDownload"));
    EXPECT_FALSE(SoapWrapper_MsSoap2::is_known_method(""));
}
