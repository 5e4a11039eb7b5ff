#include "support/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrelane {
namespace {

// An instant given as UTC wall-clock time.
Instant utc(std::int64_t y, std::int64_t m, std::int64_t d, int h = 0, int min = 0, int s = 0) {
    return *Calendar::gregorianUTC().instant({y, m, d}, h, min, s);
}

TEST(CalendarTests, UtcHelperAgreesWithUnixTime) {
    EXPECT_EQ(utc(2024, 3, 11).unixSeconds(), 1710115200.0);
    EXPECT_EQ(utc(2001, 1, 1).secondsSinceReferenceDate(), 0.0);
}

TEST(CalendarTests, DayOfAnInstantIsTheLocalDate) {
    struct Case {
        const char* zone;
        Instant instant;
        CivilDate expected;
    };
    const Case cases[] = {
        // 00:30 on 11 March in Tokyo, still 10 March in UTC.
        {"Asia/Tokyo", utc(2024, 3, 10, 15, 30), {2024, 3, 11}},
        {"Asia/Tokyo", utc(2024, 3, 10, 14, 59, 59), {2024, 3, 10}},
        {"UTC", utc(2024, 3, 10, 15, 30), {2024, 3, 10}},
        // New York springs forward on 10 March 2024; 00:00:01 EST is 05:00:01 UTC.
        {"America/New_York", utc(2024, 3, 10, 5, 0, 1), {2024, 3, 10}},
        {"America/New_York", utc(2024, 3, 10, 4, 59, 59), {2024, 3, 9}},
        // 00:00:01 EDT on 11 March is 04:00:01 UTC.
        {"America/New_York", utc(2024, 3, 11, 4, 0, 1), {2024, 3, 11}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calendar::fixed(c.zone).day(c.instant), c.expected) << c.zone;
    }
}

TEST(CalendarTests, StartOfDayAcrossClockChanges) {
    // Santiago skips from 00:00 to 01:00 on 8 September 2024: the day starts at 01:00 (UTC-3).
    EXPECT_EQ(Calendar::fixed("America/Santiago").startOfDay({2024, 9, 8}), utc(2024, 9, 8, 4));
    EXPECT_EQ(Calendar::fixed("America/New_York").startOfDay({2024, 3, 10}), utc(2024, 3, 10, 5));
    EXPECT_EQ(Calendar::fixed("America/New_York").startOfDay({2024, 3, 11}), utc(2024, 3, 11, 4));
    EXPECT_EQ(Calendar::fixed("Asia/Tokyo").startOfDay({2024, 3, 11}), utc(2024, 3, 10, 15));
}

TEST(CalendarTests, StartOfDayRollsOverImpossibleDaysAndRefusesHugeOnes) {
    const Calendar calendar = Calendar::gregorianUTC();
    EXPECT_EQ(calendar.startOfDay({2024, 13, 1}), utc(2025, 1, 1));
    EXPECT_EQ(calendar.startOfDay({2023, 2, 30}), utc(2023, 3, 2));
    EXPECT_EQ(calendar.startOfDay({2024, 3, 0}), utc(2024, 2, 29));
    EXPECT_EQ(calendar.startOfDay({INT64_MAX, 1, 1}), std::nullopt);
    EXPECT_EQ(calendar.startOfDay({2024, INT64_MIN, 1}), std::nullopt);
    EXPECT_EQ(calendar.startOfDay({2024, 1, 4'000'000'000}), std::nullopt);
}

TEST(CalendarTests, RefusesInstantsOutsideItsRange) {
    const Calendar calendar = Calendar::gregorianUTC();
    for (double s : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        EXPECT_EQ(calendar.day(Instant(s)), std::nullopt);
        EXPECT_EQ(calendar.weekInterval(Instant(s)), std::nullopt);
        EXPECT_EQ(calendar.addingDays(1, Instant(s)), std::nullopt);
    }
    EXPECT_EQ(calendar.addingDays(INT64_MAX, utc(2024, 1, 1)), std::nullopt);
}

TEST(CalendarTests, WeekIntervalIsHalfOpenFromTheFirstWeekday) {
    struct Case {
        int firstWeekday;
        Instant instant;
        DateInterval expected;
    };
    // Berlin: CET is UTC+1, CEST (from 31 March 2024) UTC+2.
    const Case cases[] = {
        {Calendar::monday, utc(2024, 3, 13, 11), {utc(2024, 3, 10, 23), utc(2024, 3, 17, 23)}},
        {Calendar::sunday, utc(2024, 3, 13, 11), {utc(2024, 3, 9, 23), utc(2024, 3, 16, 23)}},
        // The week of the clock change is an hour short.
        {Calendar::monday, utc(2024, 3, 31, 12), {utc(2024, 3, 24, 23), utc(2024, 3, 31, 22)}},
        {Calendar::sunday, utc(2024, 3, 31, 12), {utc(2024, 3, 30, 23), utc(2024, 4, 6, 22)}},
        // The first instant of a week belongs to it, not to the one before.
        {Calendar::monday, utc(2024, 3, 17, 23), {utc(2024, 3, 17, 23), utc(2024, 3, 24, 23)}},
    };
    for (const auto& c : cases) {
        const auto week = Calendar::fixed("Europe/Berlin", c.firstWeekday).weekInterval(c.instant);
        ASSERT_TRUE(week);
        EXPECT_EQ(*week, c.expected) << c.firstWeekday << " " << c.instant.unixSeconds();
        EXPECT_TRUE(week->contains(c.instant));
        EXPECT_FALSE(week->contains(week->end));
    }
}

TEST(CalendarTests, AddingDaysKeepsTheWallClockTime) {
    const Calendar berlin = Calendar::fixed("Europe/Berlin");
    // 12:00 CET on 30 March to 12:00 CEST on 31 March is 23 hours.
    EXPECT_EQ(berlin.addingDays(1, utc(2024, 3, 30, 11)), utc(2024, 3, 31, 10));
    EXPECT_EQ(berlin.addingDays(-7, utc(2024, 3, 13, 11)), utc(2024, 3, 6, 11));
    const Instant withFraction = utc(2024, 1, 1).advanced(0.25);
    EXPECT_EQ(berlin.addingDays(2, withFraction), utc(2024, 1, 3).advanced(0.25));
}

TEST(CalendarTests, ComponentsIncludeTimeAndWeekday) {
    const auto parts = Calendar::fixed("Asia/Tokyo").components(utc(2024, 3, 10, 15, 30, 5));
    ASSERT_TRUE(parts);
    EXPECT_EQ(*parts, (DateComponents{2024, 3, 11, 0, 30, 5, 2}));
}

TEST(CalendarTests, GregorianSuccessorAtUtc) {
    struct Case {
        CivilDate day;
        CivilDate next;
    };
    const Case cases[] = {
        {{2024, 2, 28}, {2024, 2, 29}},
        {{2023, 2, 28}, {2023, 3, 1}},
        {{2024, 12, 31}, {2025, 1, 1}},
        {{2024, 2, 30}, {2024, 3, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calendar::gregorianSuccessor(c.day), c.next);
    }
    EXPECT_EQ(Calendar::gregorianSuccessor({INT64_MAX, 12, 31}), std::nullopt);
}

TEST(CalendarTests, FixedRefusesUnknownZonesAndCopiesAreIndependent) {
    EXPECT_THROW(Calendar::fixed("Mars/Olympus"), std::invalid_argument);
    const Calendar monday = Calendar::fixed("UTC", Calendar::monday);
    Calendar copy = monday;
    copy = copy.withFirstWeekday(Calendar::sunday);
    EXPECT_EQ(monday.firstWeekday(), Calendar::monday);
    EXPECT_EQ(copy.firstWeekday(), Calendar::sunday);
    EXPECT_EQ(copy.timeZoneID(), "UTC");
}

} // namespace
} // namespace kestrelane
