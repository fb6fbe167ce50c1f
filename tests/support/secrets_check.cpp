// Every test program checks, when its tests have run, that no secret a test handed the library
// reached the library's log in the clear. ctest runs each test in a process of its own, so a
// leak fails the very test that caused it.
#include <gtest/gtest.h>

#include <corvane/log.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace corvane_test {

namespace {

std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& registry() {
    // The secrets the tests and their fixtures hand the library: box and account passwords,
    // proxy passwords and user tokens. The simulator's box password "1111" is looked for by
    // the tests that use it, in the lines of their exchanges: request ids reach it in a long run.
    static std::vector<std::string> secrets = {
        "s3cret-Pw", "wrong-Pw", "WrongPassword", "s3cr3t-pw", "s3cr3t-pass",
        "other-pw", "pr0xy-Pw", "proxy-pass", "token-of-device-a", "token-a"};
    return secrets;
}

class SecretsInTheLog : public ::testing::Environment {
public:
    void SetUp() override { capture_ = std::make_unique<LogCapture>(); }
    void TearDown() override {
        std::vector<std::string> secrets;
        {
            std::lock_guard<std::mutex> lock(registry_mutex());
            secrets = registry();
        }
        for (const std::string& secret : secrets)
            EXPECT_FALSE(capture_->message_contains(secret))
                << "a secret reached the log in the clear: " << secret;
        capture_.reset();
    }

private:
    std::unique_ptr<LogCapture> capture_;
};

const bool installed = (::testing::AddGlobalTestEnvironment(new SecretsInTheLog), true);

}  // namespace

void register_secret(const std::string& secret) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry().push_back(secret);
}

}  // namespace corvane_test
