// The log: line format, threshold, outputs, cut messages and failing streams.
#include <gtest/gtest.h>

#include <corvane/log.h>

#include <iostream>
#include <regex>
#include <sstream>

#include "platform/sys.h"
#include "support/log_capture.h"

using corvane::Log;
using corvane::LogManager;
using corvane_test::LogCapture;

namespace {
// A private log with one stream, so that the tests see exactly what they write.
struct LogFixture : ::testing::Test {
    Log log;
    std::ostringstream out;
    void SetUp() override { log.append_output(&out); out.str(""); }
};
}  // namespace

TEST_F(LogFixture, LineHasLevelThreadAndTimePrefix) {
    log.puts(Log::INFO, "### SOAP-START: MfpSoapClient::start_service()");
    log.puts(Log::FATAL, "value %d of %s", 7, "x");
    log.puts(Log::ERR, "e");
    const std::string tid = std::to_string(corvane::platform::current_thread_id());
    const std::string pad = tid.size() < 4 ? std::string(4 - tid.size(), ' ') : "";
    std::regex line(R"(\[(INFO |FATAL|ERR  )\]\[)" + pad + tid +
                    R"(\]\[\d\d/\d\d-\d\d:\d\d:\d\d\.\d\d\d\] (.*))");
    std::istringstream in(out.str());
    std::string l;
    std::vector<std::string> texts;
    while (std::getline(in, l)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        texts.push_back(m[2]);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "### SOAP-START: MfpSoapClient::start_service()", "value 7 of x", "e"}));
}

TEST_F(LogFixture, ThresholdAndEnableFlagApplyToFormattedLinesOnly) {
    log.set_level(Log::WARN);
    EXPECT_TRUE(log.puts(Log::INFO, "hidden %d", 1));
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(log.puts(Log::INFO, std::string("shown as text")));
    log.puts(Log::WARN, "shown at threshold");
    log.set_enable(false);
    log.puts(Log::FATAL, "hidden while disabled");
    log.puts(Log::FINE, std::string("text ignores the flag"));
    const std::string s = out.str();
    EXPECT_EQ(s.find("hidden"), std::string::npos);
    EXPECT_NE(s.find("] shown as text\n"), std::string::npos);
    EXPECT_NE(s.find("] shown at threshold\n"), std::string::npos);
    EXPECT_NE(s.find("] text ignores the flag\n"), std::string::npos);
}

TEST_F(LogFixture, OutputsAreKeptOnceAndRemovedByIndex) {
    std::ostringstream second;
    EXPECT_FALSE(log.append_output(&out));
    EXPECT_NE(out.str().find("[WARN ]"), std::string::npos);
    EXPECT_NE(out.str().find("Log::append_output() - os was already regist."), std::string::npos);
    EXPECT_TRUE(log.append_output(&second));
    EXPECT_NE(second.str().find("Log::append_output() Total[2]"), std::string::npos);
    std::ostringstream never;
    EXPECT_FALSE(log.remove_output(&never));
    out.str("");
    EXPECT_TRUE(log.remove_output(&out));
    // The line is written after the removal, so it reaches only the remaining stream.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(second.str().find("Log::remove_output(0)"), std::string::npos);
    log.remove_all_output();
    second.str("");
    log.puts(Log::FATAL, "nobody listens");
    EXPECT_EQ(second.str(), "");
}

TEST_F(LogFixture, LongMessageIsCutAtTheBuffer) {
    const std::string big(2000, 'x');
    log.puts(Log::INFO, "%s", big.c_str());
    std::string l = out.str();
    ASSERT_FALSE(l.empty());
    l.pop_back();  // the end of line
    const std::string text = corvane_test::message_of(l);
    EXPECT_EQ(text, std::string(Log::MESSAGE_BUFFER_SIZE - 1, 'x'));
}

TEST_F(LogFixture, MessageIsNeverUsedAsFormatWhenWrittenAsText) {
    log.puts(Log::INFO, std::string("100%s %n %d"));
    EXPECT_NE(out.str().find("] 100%s %n %d\n"), std::string::npos);
}

TEST_F(LogFixture, FailingStreamIsReportedAndSkipped) {
    struct FailingBuf : std::streambuf {
        int_type overflow(int_type) override { return traits_type::eof(); }
    } failing;
    std::ostream broken(&failing);
    broken.exceptions(std::ios::badbit);
    log.remove_all_output();
    log.append_output(&broken);
    log.append_output(&out);
    std::stringstream err;
    auto* old = std::cerr.rdbuf(err.rdbuf());
    EXPECT_TRUE(log.puts(Log::ERR, "still delivered"));
    std::cerr.rdbuf(old);
    EXPECT_EQ(err.str().rfind("### Exeption: ", 0), 0u) << err.str();
    EXPECT_NE(out.str().find("] still delivered\n"), std::string::npos);
}

TEST(LogManagerTest, IsOneLogForTheProcess) {
    EXPECT_EQ(&LogManager::log(), &LogManager::log());
    LogCapture capture;
    LogManager::log().puts(Log::WARN, "through the manager");
    EXPECT_EQ(capture.count_message("through the manager"), 1);
}
