#include "core/support/RetryBackoff.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrelane {
namespace {

constexpr Instant t0(800'000'000);

// Tries at every whole second from t0 while each one fails: the seconds at
// which a try was due.
std::vector<double> triesOfFailingSeconds(RetryBackoff& backoff, int seconds) {
    std::vector<double> tries;
    for (int second = 0; second <= seconds; ++second) {
        const Instant now = t0.advanced(second);
        if (backoff.isDue(now)) {
            tries.push_back(second);
            backoff.failed(now);
        }
    }
    return tries;
}

TEST(RetryBackoffTests, WaitsDoubleUpToTheLongest) {
    RetryBackoff backoff(1, 300);
    EXPECT_EQ(backoff.nextTry(), std::nullopt);
    EXPECT_EQ(triesOfFailingSeconds(backoff, 1200),
              (std::vector<double>{0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 811, 1111}));
    EXPECT_EQ(backoff.nextTry(), t0.advanced(1411));

    // Forgotten: due at once, and the waits start again from the first.
    backoff.reset();
    EXPECT_EQ(backoff.nextTry(), std::nullopt);
    EXPECT_TRUE(backoff.isDue(t0.advanced(1112)));
    backoff.failed(t0.advanced(1112));
    EXPECT_EQ(backoff.nextTry(), t0.advanced(1113));
}

TEST(RetryBackoffTests, AClockSetBackTriesAtOnceAndNotANumberNever) {
    RetryBackoff backoff(1, 300);
    EXPECT_TRUE(backoff.isDue(Instant(std::numeric_limits<double>::quiet_NaN())));
    for (int failure = 0; failure < 5; ++failure) {
        backoff.failed(t0);
    }
    EXPECT_FALSE(backoff.isDue(t0.advanced(15.9)));
    EXPECT_TRUE(backoff.isDue(t0.advanced(16)));
    EXPECT_TRUE(backoff.isDue(t0.advanced(-1)));
    EXPECT_FALSE(backoff.isDue(Instant(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace
} // namespace kestrelane
