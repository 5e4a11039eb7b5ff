#include "core/support/Calendar.h"
#include "core/support/TimeZone.h"
#include "tests/testing/FakeEnvironment.h"
#include "tests/testing/SystemClock.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

using testing::fakeEnvironment;
using testing::readTextFile;
using testing::TemporaryDirectory;
using testing::writeTextFile;

std::int64_t unixAt(std::int64_t y, std::int64_t m, std::int64_t d, int h = 0, int min = 0) {
    return static_cast<std::int64_t>(
        Calendar::gregorianUTC().instant({y, m, d}, h, min, 0)->unixSeconds());
}

// "+0200" for 7200 seconds east, as date(1) writes offsets.
std::string offsetText(std::int32_t offset) {
    const int minutes = std::abs(offset) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

TEST(TimeZoneTests, PosixRulesGiveTheOffsetsTheCLibraryGives) {
    struct Case {
        const char* rule;
        std::int64_t instant;
        std::int32_t offset;
    };
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", unixAt(2026, 3, 29, 0, 59), 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", unixAt(2026, 3, 29, 1), 7200},
        {"CET-1CEST,M3.5.0,M10.5.0/3", unixAt(2026, 10, 25, 0, 59), 7200},
        {"CET-1CEST,M3.5.0,M10.5.0/3", unixAt(2026, 10, 25, 1), 3600},
        // Southern hemisphere: daylight saving spans the new year.
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", unixAt(2026, 1, 15), 46800},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", unixAt(2026, 7, 15), 43200},
        // Negative change times (Nuuk), and daylight saving below standard time (Ireland).
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", unixAt(2026, 3, 28, 23, 59), -7200},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", unixAt(2026, 3, 29, 1), -3600},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", unixAt(2026, 1, 15), 0},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", unixAt(2026, 7, 15), 3600},
        // Jn never counts 29 February; n does. Day 60 of 2028 is 1 March, day 59 is 29 February.
        {"AAA-1BBB,J60,J300", unixAt(2028, 2, 29, 12), 3600},
        {"AAA-1BBB,59,300", unixAt(2028, 2, 29, 12), 7200},
        // Week 5 is the last such weekday; change times up to a week away: the
        // last Saturday of February 2026 + 167 hours, the first Monday of
        // November - 20 hours.
        {"AAA3BBB,M2.5.6/167,M11.1.1/-20", unixAt(2026, 3, 7, 1, 59), -10800},
        {"AAA3BBB,M2.5.6/167,M11.1.1/-20", unixAt(2026, 3, 7, 2), -7200},
        {"AAA3BBB,M2.5.6/167,M11.1.1/-20", unixAt(2026, 11, 1, 5, 59), -7200},
        {"AAA3BBB,M2.5.6/167,M11.1.1/-20", unixAt(2026, 11, 1, 6), -10800},
        // No dates: the United States' rule.
        {"XYZ5ABC", unixAt(2026, 3, 8, 6, 59), -18000},
        {"XYZ5ABC", unixAt(2026, 3, 8, 7), -14400},
        {"<+0545>-5:45", unixAt(2026, 7, 1), 20700},
        // Daylight saving that ends as it starts (30 December, 13:00 UTC) never begins.
        {"ESh5EDT8,J364/8,J364/05", unixAt(2026, 7, 1), -18000},
        {"ESh5EDT8,J364/8,J364/05", unixAt(2026, 12, 30, 13), -18000},
        {"UTC0", unixAt(2026, 7, 1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto zone = TimeZone::fromPosixRule(c.rule);
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->offsetAt(c.instant), c.offset) << c.instant;
        EXPECT_EQ(zone->id(), c.rule);
        const auto system = testing::systemClockReadings(c.rule, {c.instant});
        ASSERT_EQ(system.size(), 1u);
        EXPECT_TRUE(system[0].ends_with(offsetText(c.offset))) << system[0];
    }
}

// Before, a rule whose daylight saving ends as it starts reported a change
// every two years that changed nothing.
TEST(TimeZoneTests, RulesWhoseOffsetNeverChangesHaveNoChanges) {
    struct Case {
        const char* rule;
        std::int32_t offset;
    };
    const Case cases[] = {
        // The end of one year's daylight saving is the start of the next one's.
        {"EST5EDT,0/0,J365/25", -14400},
        // Daylight saving ends as it starts, each year.
        {"ESh5EDT8,J364/8,J364/05", -18000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto zone = TimeZone::fromPosixRule(c.rule);
        ASSERT_TRUE(zone);
        for (const std::int64_t t :
             {unixAt(2026, 1, 1, 5), unixAt(2026, 7, 1), unixAt(2026, 12, 30, 13),
              unixAt(2026, 12, 31, 23), unixAt(2028, 12, 31, 23), unixAt(-4000, 1, 1)}) {
            EXPECT_EQ(zone->offsetAt(t), c.offset) << t;
            EXPECT_EQ(zone->nextTransitionAfter(t), std::nullopt) << t;
        }
    }
}

TEST(TimeZoneTests, RefusesTextsThatAreNoRule) {
    for (const char* text :
         {"", "CET", "CET-", "CE-1", "<AB>-1", "CET-25", "CET-1:60", "CET-1CEST,M3.5.0",
          "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0",
          "CET-1CEST,J0,J300", "CET-1CEST,366,300", "CET-1CEST,M3.5.0,M10.5.0/168",
          "CET-1CEST,M3.5.0,M10.5.0x", "Europe/Berlin"}) {
        EXPECT_FALSE(TimeZone::fromPosixRule(text)) << text;
    }
}

TEST(TimeZoneTests, ListsTheChangesOfTheSystemDatabase) {
    const auto berlin = TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->nextTransitionAfter(unixAt(2024, 1, 1)), unixAt(2024, 3, 31, 1));
    EXPECT_EQ(berlin->nextTransitionAfter(unixAt(2024, 3, 31, 1)), unixAt(2024, 10, 27, 1));
    // Past the last change the file lists, its rule goes on.
    EXPECT_EQ(berlin->nextTransitionAfter(unixAt(2040, 1, 1)), unixAt(2040, 3, 25, 1));
    const auto almaty = TimeZone::named("Asia/Almaty");
    ASSERT_TRUE(almaty);
    // Midnight of 1 March 2024 at UTC+6 became 23:00 on 29 February at UTC+5.
    EXPECT_EQ(almaty->offsetAt(unixAt(2024, 2, 29, 17, 59)), 6 * 3600);
    EXPECT_EQ(almaty->offsetAt(unixAt(2024, 2, 29, 18)), 5 * 3600);
    EXPECT_EQ(almaty->nextTransitionAfter(unixAt(2024, 3, 1)), std::nullopt);
    EXPECT_EQ(TimeZone::utc().nextTransitionAfter(0), std::nullopt);
    EXPECT_EQ(TimeZone::utc().offsetAt(unixAt(2026, 7, 1)), 0);
}

// A compiled zone file built field by field.
struct ZoneFile {
    char version = '2';
    std::vector<std::int64_t> times;
    std::vector<std::uint8_t> typeIndexes;
    std::vector<std::int32_t> offsets; // one time type each
    std::string footer;

    static std::string bigEndian(std::uint64_t value, int width) {
        std::string bytes;
        for (int i = width - 1; i >= 0; --i) {
            bytes += static_cast<char>(value >> (8 * i) & 0xFF);
        }
        return bytes;
    }

    std::string block(int timeWidth) const {
        std::string bytes = std::string("TZif") + version + std::string(15, '\0');
        for (std::size_t count : {std::size_t{0}, std::size_t{0}, std::size_t{0}, times.size(),
                                  offsets.size(), std::size_t{4}}) {
            bytes += bigEndian(count, 4);
        }
        for (const std::int64_t time : times) {
            bytes += bigEndian(static_cast<std::uint64_t>(time), timeWidth);
        }
        for (const std::uint8_t index : typeIndexes) {
            bytes += static_cast<char>(index);
        }
        for (const std::int32_t offset : offsets) {
            bytes += bigEndian(static_cast<std::uint32_t>(offset), 4) + std::string(2, '\0');
        }
        return bytes + std::string("ABC", 4);
    }

    std::string bytes() const {
        if (version == '\0') {
            return block(4);
        }
        return block(4) + block(8) + "\n" + footer + "\n";
    }
};

TEST(TimeZoneTests, ReadsZoneFilesOfEveryVersionAndShape) {
    const std::int64_t change = unixAt(1996, 1, 1);
    // A "slim" file: changes up to when the rule takes over, then the rule.
    const ZoneFile slim{.times = {change},
                        .typeIndexes = {1},
                        .offsets = {3208, 3600},
                        .footer = "CET-1CEST,M3.5.0,M10.5.0/3"};
    const auto zone = TimeZone::fromZoneFile(slim.bytes(), "Test/Slim");
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->id(), "Test/Slim");
    EXPECT_EQ(zone->offsetAt(change - 1), 3208);
    EXPECT_EQ(zone->offsetAt(change), 3600);
    EXPECT_EQ(zone->offsetAt(unixAt(2026, 7, 1)), 7200);
    EXPECT_EQ(zone->offsetAt(unixAt(2026, 1, 1)), 3600);

    // Version 1: 32-bit times and no rule; the last offset stays.
    ZoneFile first = slim;
    first.version = '\0';
    const auto old = TimeZone::fromZoneFile(first.bytes(), "Test/Old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->offsetAt(change - 1), 3208);
    EXPECT_EQ(old->offsetAt(unixAt(2026, 7, 1)), 3600);

    // No changes at all: the rule holds for all time; an empty rule leaves the first offset.
    const ZoneFile ruleOnly{.offsets = {0}, .footer = "<+05>-5"};
    EXPECT_EQ(TimeZone::fromZoneFile(ruleOnly.bytes(), "R")->offsetAt(0), 18000);
    const ZoneFile fixed{.offsets = {-3600}};
    EXPECT_EQ(TimeZone::fromZoneFile(fixed.bytes(), "F")->offsetAt(0), -3600);
}

TEST(TimeZoneTests, ChangesFarBeyondAnyCalendarOverflowNothing) {
    const ZoneFile far{.times = {0, INT64_MAX - 1},
                       .typeIndexes = {1, 0},
                       .offsets = {0, 3600},
                       .footer = "CET-1CEST,M3.5.0,M10.5.0/3"};
    const auto zone = TimeZone::fromZoneFile(far.bytes(), "Far");
    ASSERT_TRUE(zone);
    // The rule governs from the last listed change on, and so far away it
    // stays on standard time: the offset never changes after 1970.
    EXPECT_EQ(zone->nextTransitionAfter(0), std::nullopt);
    EXPECT_EQ(zone->nextTransitionAfter(INT64_MAX - 1), std::nullopt);
    EXPECT_EQ(zone->offsetAt(INT64_MAX), 3600);
    EXPECT_EQ(zone->offsetAt(unixAt(2026, 7, 1)), 3600);
    EXPECT_EQ(zone->instantOfLocalTime(3600), 0);
}

TEST(TimeZoneTests, RefusesBrokenZoneFiles) {
    const ZoneFile valid{.times = {100, 200}, .typeIndexes = {1, 0}, .offsets = {0, 3600}};
    ASSERT_TRUE(TimeZone::fromZoneFile(valid.bytes(), "V"));
    std::vector<std::pair<const char*, std::string>> cases;
    ZoneFile broken = valid;
    broken.times = {200, 100};
    cases.emplace_back("times out of order", broken.bytes());
    broken = valid;
    broken.typeIndexes = {1, 2};
    cases.emplace_back("a type that does not exist", broken.bytes());
    broken = valid;
    broken.offsets = {0, 100000};
    cases.emplace_back("an offset beyond 26 hours", broken.bytes());
    broken = valid;
    broken.offsets = {};
    broken.typeIndexes = {};
    broken.times = {};
    cases.emplace_back("no time types", broken.bytes());
    const std::string bytes = valid.bytes();
    cases.emplace_back("empty", "");
    cases.emplace_back("not a zone file", "Europe/Berlin");
    cases.emplace_back("another magic", "TZiF" + bytes.substr(4));
    cases.emplace_back("cut in the 64-bit block", bytes.substr(0, bytes.size() - 12));
    cases.emplace_back("cut in the header", bytes.substr(0, 30));
    for (const auto& [name, text] : cases) {
        EXPECT_FALSE(TimeZone::fromZoneFile(text, "X")) << name;
    }
}

TEST(TimeZoneTests, FromTheEnvironmentAsTheCLibraryReadsTz) {
    TemporaryDirectory dir;
    const std::string berlinFile = readTextFile("/usr/share/zoneinfo/Europe/Berlin");
    writeTextFile(dir / "tzdir" / "Custom" / "Zone", berlinFile);
    writeTextFile(dir / "copied-localtime", berlinFile);
    fs::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", dir / "linked-localtime");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    const std::int64_t july = unixAt(2026, 7, 1);
    struct Case {
        std::optional<std::string> tz;
        fs::path localTime;
        std::string id;
        std::int32_t offset;
    };
    const fs::path missing = dir / "missing";
    const Case cases[] = {
        {std::nullopt, dir / "linked-localtime", "Asia/Tokyo", 9 * 3600},
        {std::nullopt, dir / "copied-localtime", (dir / "copied-localtime").string(), 7200},
        {std::nullopt, missing, "UTC", 0},
        {"", missing, "UTC", 0},
        {":", missing, "UTC", 0},
        {"Asia/Almaty", missing, "Asia/Almaty", 5 * 3600},
        {":Asia/Almaty", missing, "Asia/Almaty", 5 * 3600},
        {"/usr/share/zoneinfo/Asia/Almaty", missing, "Asia/Almaty", 5 * 3600},
        {"EST5EDT", missing, "EST5EDT", -4 * 3600},
        {"XYZ3", missing, "XYZ3", -3 * 3600},
        {"Custom/Zone", missing, "Custom/Zone", 7200},
        // Neither a zone nor a rule: UTC, as the C library takes it.
        {"Nowhere/Special", missing, "UTC", 0},
        {"../../../../etc/hostname", missing, "UTC", 0},
        {"/dev/zero", missing, "UTC", 0},
        {(dir / "fifo").string(), missing, "UTC", 0},
    };
    for (const auto& c : cases) {
        const std::string tz = c.tz.value_or("(unset)");
        std::map<std::string, std::string> variables;
        if (c.tz == "Custom/Zone") {
            variables["TZDIR"] = (dir / "tzdir").string();
        }
        if (c.tz) {
            variables["TZ"] = *c.tz;
        }
        const TimeZone zone = TimeZone::fromEnvironment(fakeEnvironment(variables), c.localTime);
        EXPECT_EQ(zone.id(), c.id) << tz;
        EXPECT_EQ(zone.offsetAt(july), c.offset) << tz;
        if (c.tz && *c.tz != "Custom/Zone" && *c.tz != (dir / "fifo").string()) {
            // The system reads TZ the same way (its TZDIR is the default one).
            const auto system = testing::systemClockReadings(*c.tz, {july});
            ASSERT_EQ(system.size(), 1u);
            EXPECT_TRUE(system[0].ends_with(offsetText(c.offset))) << tz << ": " << system[0];
        }
    }
}

} // namespace
} // namespace kestrelane
