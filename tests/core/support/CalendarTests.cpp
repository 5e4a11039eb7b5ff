#include "core/support/Calendar.h"
#include "tests/testing/FakeEnvironment.h"
#include "tests/testing/SystemClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace kestrelane {
namespace {

using testing::fakeEnvironment;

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

// The calendar's reading of an instant in the form systemClockReadings gives.
std::string reading(const Calendar& calendar, Instant instant) {
    const auto parts = calendar.components(instant);
    const auto offset = calendar.utcOffset(instant);
    if (!parts || !offset) {
        return "none";
    }
    const int minutes = std::abs(*offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02d:%02d:%02d %c%02d%02d",
                  static_cast<long long>(parts->year), static_cast<long long>(parts->month),
                  static_cast<long long>(parts->day), parts->hour, parts->minute, parts->second,
                  *offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::int64_t unix(Instant instant) {
    return static_cast<std::int64_t>(instant.unixSeconds());
}

// Zones whose rules changed after the data built into ICU (2022), and a zone
// past the last change its file lists: the day of an instant and the start of
// that day agree with the operating system's own conversion.
TEST(CalendarTests, FollowsTheSystemsCurrentZoneRules) {
    struct Case {
        const char* zone;
        Instant instant;
        CivilDate day;
        Instant startOfDay;
    };
    const Case cases[] = {
        // Mexico has kept standard time (UTC-6) all year since October 2022.
        {"America/Mexico_City", utc(2024, 6, 30, 5, 30), {2024, 6, 29}, utc(2024, 6, 29, 6)},
        // Almaty moved from UTC+6 to UTC+5 on 1 March 2024.
        {"Asia/Almaty", utc(2026, 12, 13, 18, 30), {2026, 12, 13}, utc(2026, 12, 12, 19)},
        // Egypt has kept daylight saving again since 2023, its clocks going from
        // midnight to 01:00 at the start: that day starts at 01:00.
        {"Africa/Cairo", utc(2024, 7, 1, 21, 30), {2024, 7, 2}, utc(2024, 7, 1, 21)},
        {"Africa/Cairo", utc(2024, 4, 26, 8), {2024, 4, 26}, utc(2024, 4, 25, 22)},
        // Paraguay has kept UTC-3 all year since October 2024; before, its
        // clocks went from midnight to 01:00 in October.
        {"America/Asuncion", utc(2025, 6, 15, 3, 30), {2025, 6, 15}, utc(2025, 6, 15, 3)},
        {"America/Asuncion", utc(2023, 10, 1, 12), {2023, 10, 1}, utc(2023, 10, 1, 4)},
        // Nuuk moved to UTC-2, with daylight saving at UTC-1, in 2023.
        {"America/Nuuk", utc(2024, 7, 1, 1, 30), {2024, 7, 1}, utc(2024, 7, 1, 1)},
        // Havana turns 01:00 back to midnight: the day starts at the first midnight.
        {"America/Havana", utc(2024, 11, 3, 12), {2024, 11, 3}, utc(2024, 11, 3, 4)},
        // Zone files list changes up to 2037; the rule after them carries on.
        {"Europe/Berlin", utc(2040, 7, 1, 22, 30), {2040, 7, 2}, utc(2040, 7, 1, 22)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const Calendar calendar = Calendar::fixed(c.zone);
        EXPECT_EQ(calendar.day(c.instant), c.day);
        EXPECT_EQ(calendar.startOfDay(c.day), c.startOfDay);
        // The system sees the same wall clock, and the day beginning exactly there.
        const Instant lastOfDayBefore = c.startOfDay.advanced(-1);
        const auto system = testing::systemClockReadings(
            c.zone, {unix(c.instant), unix(c.startOfDay), unix(lastOfDayBefore)});
        ASSERT_EQ(system.size(), 3u);
        EXPECT_EQ(reading(calendar, c.instant), system[0]);
        EXPECT_EQ(reading(calendar, c.startOfDay), system[1]);
        EXPECT_EQ(reading(calendar, lastOfDayBefore), system[2]);
        EXPECT_EQ(calendar.day(c.startOfDay), c.day);
        EXPECT_LT(calendar.day(lastOfDayBefore), c.day);
    }
}

TEST(CalendarTests, ReadsEveryHourOfAYearAsTheSystemDoes) {
    // Zones with daylight saving in either hemisphere, negative and fractional
    // offsets, and a change at midnight.
    for (const char* zone : {"Europe/Berlin", "America/Santiago", "Australia/Lord_Howe",
                             "Asia/Kathmandu", "America/St_Johns", "Africa/Cairo"}) {
        SCOPED_TRACE(zone);
        const Calendar calendar = Calendar::fixed(zone);
        std::vector<std::int64_t> instants;
        for (Instant t = utc(2025, 1, 1); t < utc(2026, 1, 1); t = t.advanced(3600 - 7)) {
            instants.push_back(unix(t));
        }
        const auto system = testing::systemClockReadings(zone, instants);
        ASSERT_EQ(system.size(), instants.size());
        for (std::size_t i = 0; i < instants.size(); ++i) {
            const Instant t = Instant::fromUnixSeconds(static_cast<double>(instants[i]));
            ASSERT_EQ(reading(calendar, t), system[i]) << instants[i];
        }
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

// Berlin turns its clocks back from 03:00 CEST to 02:00 CET at 01:00 UTC on
// 25 October 2026, and forward from 02:00 CET to 03:00 CEST at 01:00 UTC on
// 29 March 2026. An edit of 02:05 in the first pass to 02:30 was stored in the
// second pass: 85 minutes later instead of 25.
TEST(CalendarTests, APickedTimeKeepsTheOffsetOfTheTimeItReplaces) {
    const Calendar berlin = Calendar::fixed("Europe/Berlin");
    using enum WallClockReading;
    struct Case {
        const char* name;
        CivilDate date;
        int hour;
        int minute;
        Instant previous;
        std::optional<PickedTime> picked;
    };
    const Case cases[] = {
        {"02:05 of the first pass moved to 02:30",
         {2026, 10, 25},
         2,
         30,
         utc(2026, 10, 25, 0, 5),
         PickedTime{utc(2026, 10, 25, 0, 30), first}},
        {"02:05 of the second pass moved to 02:30",
         {2026, 10, 25},
         2,
         30,
         utc(2026, 10, 25, 1, 5),
         PickedTime{utc(2026, 10, 25, 1, 30), second}},
        {"01:30 summer time moved an hour on",
         {2026, 10, 25},
         2,
         30,
         utc(2026, 10, 24, 23, 30),
         PickedTime{utc(2026, 10, 25, 0, 30), first}},
        {"03:30 winter time moved an hour back",
         {2026, 10, 25},
         2,
         30,
         utc(2026, 10, 25, 2, 30),
         PickedTime{utc(2026, 10, 25, 1, 30), second}},
        {"a previous time that is no number: the first",
         {2026, 10, 25},
         2,
         30,
         Instant(std::nan("")),
         PickedTime{utc(2026, 10, 25, 0, 30), first}},
        {"from the second pass to a time read once",
         {2026, 10, 25},
         1,
         30,
         utc(2026, 10, 25, 1, 5),
         PickedTime{utc(2026, 10, 24, 23, 30), only}},
        {"a skipped time moves forward by the skip",
         {2026, 3, 29},
         2,
         30,
         utc(2026, 3, 29, 0),
         PickedTime{utc(2026, 3, 29, 1, 30), movedForward}},
        {"the first skipped minute",
         {2026, 3, 29},
         2,
         0,
         utc(2026, 3, 29, 0),
         PickedTime{utc(2026, 3, 29, 1), movedForward}},
        {"the first minute after the skip",
         {2026, 3, 29},
         3,
         0,
         utc(2026, 3, 29, 0),
         PickedTime{utc(2026, 3, 29, 1), only}},
        {"the last minute before it",
         {2026, 3, 29},
         1,
         59,
         utc(2026, 3, 29, 0),
         PickedTime{utc(2026, 3, 29, 0, 59), only}},
        {"no such hour", {2026, 3, 29}, 25, 0, utc(2026, 3, 29, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(berlin.pickedTime(c.date, c.hour, c.minute, 0, c.previous), c.picked);
    }

    // Which of its readings a stored instant is.
    EXPECT_EQ(berlin.readingOf(utc(2026, 10, 25, 0, 5)), first);
    EXPECT_EQ(berlin.readingOf(utc(2026, 10, 25, 0, 59, 59).advanced(0.5)), first);
    EXPECT_EQ(berlin.readingOf(utc(2026, 10, 25, 1)), second);
    EXPECT_EQ(berlin.readingOf(utc(2026, 10, 25, 1, 59, 59)), second);
    EXPECT_EQ(berlin.readingOf(utc(2026, 10, 25, 2)), only);
    EXPECT_EQ(berlin.readingOf(utc(2026, 10, 24, 23, 59)), only);
    EXPECT_EQ(berlin.readingOf(Instant(std::nan(""))), std::nullopt);
    // A time read twice is its first reading where no previous time decides.
    EXPECT_EQ(berlin.instant({2026, 10, 25}, 2, 30, 0), utc(2026, 10, 25, 0, 30));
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

TEST(CalendarTests, CurrentTakesTheWeekFromLcTimeAndTheZoneFromTz) {
    struct Case {
        std::map<std::string, std::string> variables;
        int firstWeekday;
        int minimalDays;
        const char* localeID;
    };
    constexpr int saturday = 7;
    const Case cases[] = {
        {{{"LANG", "en_US.UTF-8"}}, Calendar::sunday, 1, "en_US"},
        {{{"LANG", "de_DE.UTF-8"}}, Calendar::monday, 4, "de_DE"},
        // LC_TIME rules the dates whatever the language of the messages.
        {{{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}}, Calendar::monday, 4, "de_DE"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, Calendar::monday, 4, "de_DE"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}}, Calendar::sunday, 1, "en_US"},
        {{{"LANG", "C.UTF-8"}, {"LC_TIME", "ar_EG.UTF-8"}}, saturday, 1, "ar_EG"},
        // LC_ALL overrides everything; empty values count as unset.
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}},
         Calendar::monday,
         4,
         "en_GB"},
        {{{"LC_ALL", ""}, {"LC_TIME", ""}, {"LANG", "de_AT.UTF-8@euro"}},
         Calendar::monday,
         4,
         "de_AT"},
        {{}, Calendar::sunday, 1, "en_US_POSIX"},
        {{{"LANG", "POSIX"}}, Calendar::sunday, 1, "en_US_POSIX"},
    };
    for (const auto& c : cases) {
        auto variables = c.variables;
        variables["TZ"] = "Asia/Almaty";
        const Calendar calendar = Calendar::current(fakeEnvironment(variables));
        EXPECT_EQ(calendar.firstWeekday(), c.firstWeekday) << c.localeID;
        EXPECT_EQ(calendar.minimalDaysInFirstWeek(), c.minimalDays) << c.localeID;
        EXPECT_EQ(calendar.localeID(), c.localeID);
        EXPECT_EQ(calendar.timeZoneID(), "Asia/Almaty");
        EXPECT_EQ(calendar.day(utc(2026, 12, 13, 18, 30)), (CivilDate{2026, 12, 13}));
    }
}

TEST(CalendarTests, AppPlanningCalendarIsMondayFirstWhateverTheLocale) {
    const Calendar user =
        Calendar::current(fakeEnvironment({{"LANG", "en_US.UTF-8"}, {"TZ", "UTC"}}));
    const Calendar planning = user.withFirstWeekday(Calendar::monday);
    EXPECT_EQ(user.firstWeekday(), Calendar::sunday);
    EXPECT_EQ(planning.firstWeekday(), Calendar::monday);
    EXPECT_EQ(planning.localeID(), "en_US");
    // Wednesday 16 December 2026: Monday 14 to Monday 21.
    EXPECT_EQ(planning.weekInterval(utc(2026, 12, 16, 12)),
              (DateInterval{utc(2026, 12, 14), utc(2026, 12, 21)}));
}

TEST(CalendarTests, FixedRefusesUnknownZonesAndCopiesAreIndependent) {
    for (const char* zone : {"Mars/Olympus", "", "../zoneinfo/UTC", "/etc/passwd", "zone.tab"}) {
        EXPECT_THROW(Calendar::fixed(zone), std::invalid_argument) << zone;
    }
    const Calendar monday = Calendar::fixed("UTC", Calendar::monday);
    Calendar copy = monday;
    copy = copy.withFirstWeekday(Calendar::sunday);
    EXPECT_EQ(monday.firstWeekday(), Calendar::monday);
    EXPECT_EQ(copy.firstWeekday(), Calendar::sunday);
    EXPECT_EQ(copy.timeZoneID(), "UTC");
}

} // namespace
} // namespace kestrelane
