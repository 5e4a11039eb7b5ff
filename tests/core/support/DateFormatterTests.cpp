#include "core/support/DateFormatter.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrelane {
namespace {

Instant utc(std::int64_t y, std::int64_t m, std::int64_t d, int h = 0, int min = 0) {
    return *Calendar::gregorianUTC().instant({y, m, d}, h, min, 0);
}

// 23:30 on Sunday 13 December 2026 in Almaty (UTC+5 under the rules of 2024;
// ICU's own data of 2022 would say 00:30 on Monday).
const Instant almatySundayLate = utc(2026, 12, 13, 18, 30);

TEST(DateFormatterTests, FormatsSkeletonsInTheLocaleOnTheSystemsWallClock) {
    struct Case {
        const char* locale;
        const char* skeleton;
        const char* text;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "EEEEMMMMd", "Sunday, December 13"},
        {"de_DE.UTF-8", "EEEEMMMMd", "Sonntag, 13. Dezember"},
        {"fr_FR.UTF-8", "EEEEMMMMd", "dimanche 13 d\u00e9cembre"},
        {"ja_JP.UTF-8", "EEEEMMMMd", "12\u670813\u65e5\u65e5\u66dc\u65e5"},
        {"en_US.UTF-8", "EEE", "Sun"},
        {"de_DE.UTF-8", "EEE", "So"},
        {"en_US.UTF-8", "MMMd", "Dec 13"},
        {"de_DE.UTF-8", "MMMd", "13. Dez."},
        // A zone shows as its offset at the instant: ICU's names follow its own data.
        {"en_US.UTF-8", "Hmz", "23:30 GMT+5"},
        // Gregorian whatever calendar the locale prefers.
        {"th_TH.UTF-8", "yMMMd", "13 \u0e18.\u0e04. 2026"},
    };
    for (const auto& c : cases) {
        const DateFormatter formatter =
            DateFormatter::withSkeleton(Calendar::forLocale("Asia/Almaty", c.locale), c.skeleton);
        EXPECT_EQ(formatter.format(almatySundayLate), c.text) << c.locale << " " << c.skeleton;
    }
}

TEST(DateFormatterTests, ShortTimeUsesTheOffsetInForceAtTheInstant) {
    // Mexico City keeps UTC-6 in summer since 2022; Berlin is on UTC+2 in
    // July 2040, past the last change its zone file lists.
    const Instant mexicoEvening = utc(2024, 6, 30, 5, 30);
    EXPECT_EQ(DateFormatter::shortTime(Calendar::forLocale("America/Mexico_City", "en_US"))
                  .format(mexicoEvening),
              "11:30\u202fPM");
    EXPECT_EQ(DateFormatter::shortTime(Calendar::forLocale("America/Mexico_City", "de_DE"))
                  .format(mexicoEvening),
              "23:30");
    EXPECT_EQ(DateFormatter::shortTime(Calendar::forLocale("Europe/Berlin", "de_DE"))
                  .format(utc(2040, 7, 1, 22, 30)),
              "00:30");
}

TEST(DateFormatterTests, AgreesWithTheCalendarFarFromToday) {
    const DateFormatter formatter =
        DateFormatter::withSkeleton(Calendar::forLocale("UTC", "en_US"), "yMMMd");
    // The proleptic Gregorian calendar, like Calendar, before 1582 too.
    EXPECT_EQ(formatter.format(utc(1000, 3, 1)), "Mar 1, 1000");
    EXPECT_EQ(formatter.format(utc(9999, 12, 31, 23, 59)), "Dec 31, 9999");
    for (const double s : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        EXPECT_EQ(formatter.format(Instant(s)), std::nullopt);
    }
}

TEST(DateFormatterTests, CopiesFormatIndependently) {
    const DateFormatter german =
        DateFormatter::withSkeleton(Calendar::forLocale("Asia/Almaty", "de_DE"), "EEE");
    DateFormatter copy = german;
    EXPECT_EQ(copy.format(almatySundayLate), "So");
    copy = DateFormatter::withSkeleton(Calendar::forLocale("UTC", "en_US"), "EEE");
    EXPECT_EQ(german.format(almatySundayLate), "So");
    EXPECT_EQ(copy.format(almatySundayLate), "Sun");
}

} // namespace
} // namespace kestrelane
