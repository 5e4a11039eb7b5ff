/*
 * Table-driven checks of two functions at zero, negative and extreme 64-bit inputs.
 * completionShare turns completed and planned counts into a rate and a whole percent.
 * focusSessionSeconds turns an optional estimate in minutes into a session length in seconds.
 */
#include "core/planning/CompletionShare.h"
#include "core/planning/FocusSessionLength.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace kestrelane {
namespace {

constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

TEST(CompletionShareTests, RateAndWholePercentFromTheCounts) {
    struct Case {
        const char* name;
        std::int64_t completed;
        std::int64_t planned;
        double rate;
        const char* text;
    };
    // Percents are cut down, not rounded: 2 of 3 is a rate of 0.666… and shows 66%. Negative
    // inputs keep a negative rate but show 0%. The smallest count divided by -1 gives a large
    // positive rate that still shows 0%.
    const Case cases[] = {
        {"nothing planned", 0, 0, 0.0, "0%"},
        {"completed without a plan still never divides by zero", 4, 0, 0.0, "0%"},
        {"none completed", 0, 7, 0.0, "0%"},
        {"rounded down", 2, 3, 2.0 / 3.0, "66%"},
        // 0.29 * 100 is 28.999999999999996 in floating point.
        {"a rate that falls short times 100", 29, 100, 0.29, "29%"},
        {"all completed", 3, 3, 1.0, "100%"},
        {"more completed than planned", 5, 4, 1.25, "125%"},
        {"negative completed", -1, 5, -0.2, "0%"},
        {"negative planned", 5, -1, -5.0, "0%"},
        // Counts past a 64-bit hundredth divide the other way round.
        {"largest counts", most, most, 1.0, "100%"},
        {"largest completed of one", most, 1, static_cast<double>(most), "9223372036854775807%"},
        {"smallest counts", least, least, 1.0, "0%"},
        {"smallest planned", least, -1, static_cast<double>(least) / -1.0, "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompletionShare share = completionShare(c.completed, c.planned);
        EXPECT_DOUBLE_EQ(share.rate, c.rate);
        // The next check ties text() to wholePercent, so the text must be that number followed by
        // a percent sign.
        EXPECT_EQ(share.text(), c.text);
        EXPECT_EQ(std::to_string(share.wholePercent) + "%", c.text);
    }
}

TEST(FocusSessionLengthTests, WholeEstimateAtLeastAMinute) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> estimate;
        double seconds;
    };
    // Without an estimate the session runs 25 minutes. Any estimate below one, down to the
    // smallest 64-bit count, is raised to one minute.
    const Case cases[] = {
        {"no estimate", std::nullopt, 25 * 60.0},
        {"an estimate", 90, 90 * 60.0},
        {"one minute", 1, 60.0},
        {"zero is a minute", 0, 60.0},
        {"negative is a minute", -5, 60.0},
        {"smallest is a minute", least, 60.0},
        // Not a stored estimate, but nothing overflows on it.
        {"largest", most, static_cast<double>(most) * 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as doubles, so the largest estimate times 60 only has to match within a few
        // units of double rounding.
        EXPECT_DOUBLE_EQ(focusSessionSeconds(c.estimate), c.seconds);
    }
}

} // namespace
} // namespace kestrelane
