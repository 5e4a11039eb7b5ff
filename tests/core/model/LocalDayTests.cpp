/*
 * Tests LocalDay: its ordering, finding the day that holds an instant in a calendar's zone,
 * mapping a day back to the instant it starts, checking whether a day names a real date, and its
 * JSON form.
 */
#include "core/model/LocalDay.h"
#include "tests/core/model/JsonTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

TEST(LocalDayTests, OrdersByYearThenMonthThenDay) {
    EXPECT_LT((LocalDay{2024, 12, 31}), (LocalDay{2025, 1, 1}));
    EXPECT_LT((LocalDay{2025, 1, 31}), (LocalDay{2025, 2, 1}));
    // Ordering goes field by field, even for impossible days: 2024-13-40 sorts after every real
    // 2024 day and before 2025-01-01.
    EXPECT_LT((LocalDay{2024, 13, 40}), (LocalDay{2025, 1, 1}));
    EXPECT_GT((LocalDay{2024, 13, 40}), (LocalDay{2024, 12, 31}));
    EXPECT_EQ((LocalDay{2024, 2, 30}), (LocalDay{2024, 2, 30}));
}

TEST(LocalDayTests, DayOfAnInstantUsesTheCalendarsZone) {
    const Calendar utc = Calendar::gregorianUTC();
    // 2024-03-10T15:30Z is 00:30 on 11 March in Tokyo.
    const Instant instant = *utc.instant({2024, 3, 10}, 15, 30, 0);
    // Tokyo is UTC+9, so 15:30Z plus nine hours is 00:30 on the next day.
    EXPECT_EQ(LocalDay::containing(instant, Calendar::fixed("Asia/Tokyo")),
              (LocalDay{2024, 3, 11}));
    EXPECT_EQ(LocalDay::containing(instant, utc), (LocalDay{2024, 3, 10}));
    // Just after midnight on the day New York springs forward (00:00:30 EST).
    const Instant ny = *utc.instant({2024, 3, 10}, 5, 0, 30);
    // 05:00:30Z less five hours of EST is 00:00:30 on 10 March. The clocks go forward later that
    // night, so midnight still exists.
    EXPECT_EQ(LocalDay::containing(ny, Calendar::fixed("America/New_York")),
              (LocalDay{2024, 3, 10}));
    // An instant far outside any representable date gives no day rather than throwing.
    EXPECT_EQ(LocalDay::containing(Instant(1e300), utc), std::nullopt);
}

TEST(LocalDayTests, StartOfDayRoundTrips) {
    const Calendar tokyo = Calendar::fixed("Asia/Tokyo");
    const LocalDay day{2026, 3, 2};
    const auto start = day.date(tokyo);
    ASSERT_TRUE(start);
    EXPECT_EQ(LocalDay::containing(*start, tokyo), day);
    // One millisecond before the start already falls on the day before, so date gives the day's
    // first instant.
    EXPECT_EQ(LocalDay::containing(start->advanced(-0.001), tokyo), (LocalDay{2026, 3, 1}));
    // A year too large to convert gives no start instant.
    EXPECT_EQ((LocalDay{INT64_MAX, 1, 1}).date(tokyo), std::nullopt);
}

TEST(LocalDayTests, NamesACalendarDayOnlyAsWritten) {
    // Only real Gregorian dates count, 2024 being a leap year and 2023 not. Years are allowed from
    // -1,000,000 to 1,000,000, and extreme values in any field give false.
    const std::pair<LocalDay, bool> cases[] = {
        {{2026, 3, 9}, true},
        {{2024, 2, 29}, true},
        {{2023, 2, 29}, false},
        {{2026, 4, 31}, false},
        {{2026, 12, 31}, true},
        {{2026, 13, 45}, false},
        {{2026, 0, 16}, false},
        {{0, 0, 0}, false},
        {{2026, 1, 0}, false},
        {{2026, 1, 4294967297}, false},
        {{99999999999, 1, 1}, false},
        {{1'000'000, 12, 31}, true},
        {{-1'000'000, 1, 1}, true},
        {{1'000'001, 1, 1}, false},
        {{INT64_MIN, INT64_MIN, INT64_MIN}, false},
        {{INT64_MAX, 12, INT64_MAX}, false},
    };
    const Calendar utc = Calendar::gregorianUTC();
    for (const auto& [day, names] : cases) {
        SCOPED_TRACE(::testing::Message() << day.year << "-" << day.month << "-" << day.day);
        EXPECT_EQ(day.namesCalendarDay(), names);
        // A day that names one is the day its start falls on.
        if (names) {
            const auto start = day.date(utc);
            ASSERT_TRUE(start);
            EXPECT_EQ(LocalDay::containing(*start, utc), day);
        }
    }
}

TEST(LocalDayTests, JsonForm) {
    // Keys are written in byte order, and a missing or string-typed field is refused.
    EXPECT_EQ(testing::compactJSON(LocalDay{2026, 3, 2}), R"({"day":2,"month":3,"year":2026})");
    EXPECT_EQ(testing::readError<LocalDay>(R"({"year":2026,"month":3})"), "Missing key \"day\".");
    EXPECT_EQ(testing::readError<LocalDay>(R"({"year":2026,"month":3,"day":"2"})"),
              "Expected a 64-bit integer for \"day\".");
}

} // namespace
} // namespace kestrelane
