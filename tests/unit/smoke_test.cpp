#include <gtest/gtest.h>
#include <corvane/corvane.h>
TEST(Smoke, Builds) { corvane::MfpSoapClient c; EXPECT_FALSE(c.start_service(1)); }
