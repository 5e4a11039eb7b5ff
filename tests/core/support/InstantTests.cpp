/*
 * Tests Instant's conversions to and from Unix time and its ISO 8601 text, as well as the
 * overflow-aware integer helpers in CheckedMath. Instant(0) lies 978307200 Unix seconds after
 * 1970, and iso8601 writes whole UTC seconds only for years 0001 through 9999.
 */
#include "core/support/CheckedMath.h"
#include "core/support/Instant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace kestrelane {
namespace {

TEST(InstantTests, ConvertsToAndFromUnixTime) {
    EXPECT_EQ(Instant(0).unixSeconds(), 978307200.0);
    EXPECT_EQ(Instant::fromUnixSeconds(978307200.5).secondsSinceReferenceDate(), 0.5);
}

TEST(InstantTests, Iso8601DropsTheFractionTowardTheEarlierSecond) {
    struct Case {
        double unixSeconds;
        const char* expected;
    };
    // The fraction is cut toward the earlier second. So 1772443800.999 writes :00 rather than :01,
    // and -0.5 falls back into the last second of the day before.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {978307200, "2001-01-01T00:00:00Z"},
        {1772443800.999, "2026-03-02T09:30:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
        {-62135596800, "0001-01-01T00:00:00Z"},
        {253402300799.9, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso8601(Instant::fromUnixSeconds(c.unixSeconds)), c.expected) << c.unixSeconds;
    }
}

TEST(InstantTests, Iso8601RefusesInstantsItCannotWrite) {
    for (double seconds :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300,
          1e300, 253402300800.0 - Instant::unixEpochOffset}) {
        EXPECT_EQ(iso8601(Instant(seconds)), std::nullopt) << seconds;
    }
}

TEST(CheckedMathTests, ReportsOverflowInsteadOfWrapping) {
    EXPECT_EQ(checkedAdd(INT64_MAX, 1), std::nullopt);
    EXPECT_EQ(checkedAdd(12, 1), 13);
    EXPECT_EQ(saturatingAdd(INT64_MAX, 5), INT64_MAX);
    EXPECT_EQ(saturatingAdd(INT64_MIN, -5), INT64_MIN);
    EXPECT_EQ(truncatedInt64(-0.9), 0);
    EXPECT_EQ(truncatedInt64(1.9), 1);
    // 2^63 lies just past INT64_MAX and gives nullopt, while -2^63 is exactly INT64_MIN and
    // converts.
    EXPECT_EQ(truncatedInt64(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(truncatedInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(truncatedInt64(std::nan("")), std::nullopt);
    // Halves round away from zero: 89.5 gives 90 and -2.5 gives -3.
    EXPECT_EQ(roundedInt64(89.5), 90);
    EXPECT_EQ(roundedInt64(-2.5), -3);
}

TEST(CheckedMathTests, WholeMinutesTruncateAndSaturateInsteadOfOverflowing) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Minutes are truncated toward zero, so -61 gives -1 and -59.9 gives 0. NaN gives 0, and
    // values past the int64 range clamp to its ends. For example, 90*60+59 = 5459 seconds gives 90
    // minutes.
    const std::pair<double, std::int64_t> cases[] = {
        {0, 0},
        {59.9, 0},
        {60, 1},
        {-59.9, 0},
        {-61, -1},
        {90 * 60 + 59, 90},
        {std::nan(""), 0},
        {infinity, INT64_MAX},
        {-infinity, INT64_MIN},
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
    };
    for (const auto& [seconds, minutes] : cases) {
        EXPECT_EQ(wholeMinutes(seconds), minutes) << seconds;
    }
    // Unlike truncatedInt64, which gives nullopt for 2^63, saturatingInt64 clamps it to INT64_MAX.
    EXPECT_EQ(saturatingInt64(9223372036854775808.0), INT64_MAX);
    EXPECT_EQ(saturatingInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(saturatingInt64(-2.7), -2);
}

} // namespace
} // namespace kestrelane
