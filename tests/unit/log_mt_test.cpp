// Lines from many threads reach a stream whole.
#include <gtest/gtest.h>

#include <corvane/log.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "support/log_capture.h"

TEST(LogThreads, LinesFromEightThreadsNeverInterleave) {
    corvane_test::LogCapture capture;
    constexpr int kThreads = 8, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                corvane::LogManager::log().puts(corvane::Log::INFO, "thread %d line %d %s", t, i,
                                                "payload-payload-payload-payload-payload");
        });
    for (auto& th : threads) th.join();
    const std::regex whole(
        R"(\[INFO \]\[ *\d+\]\[\d\d/\d\d-\d\d:\d\d:\d\d\.\d\d\d\] thread (\d) line (\d+) payload-payload-payload-payload-payload)");
    std::set<std::pair<int, int>> seen;
    for (const std::string& l : capture.lines()) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, whole)) << l;
        seen.emplace(std::stoi(m[1]), std::stoi(m[2]));
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}
