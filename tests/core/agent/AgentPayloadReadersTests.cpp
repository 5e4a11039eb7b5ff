/*
 * Checks the free functions that read agent command payloads. It covers how parseDay reads
 * dash-separated days, that extreme parsed days convert to no calendar date, the refusal messages
 * of requireString, optionalInt and requireUUID, and that requireRevision needs an expected
 * revision. Each table-driven test runs its cases under SCOPED_TRACE, so a failure names its case.
 * The refusal helper turns a thrown AgentServiceError into its message, so passing reads and
 * refusals compare as plain strings.
 */
#include "core/agent/AgentPayloadReaders.h"
#include "core/agent/AgentServiceError.h"
#include "core/support/Calendar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrelane::agent {
namespace {

// Going by the table, the text is split at dashes, pieces that do not read as a non-negative
// integer are dropped, and exactly three readable pieces must remain. For example, "2026-x-03-09"
// keeps 2026, 3 and 9, while "2026-03-9x" keeps only two pieces and gives none.
TEST(AgentPayloadReadersTests, ParseDayTakesThreeIntegersBetweenDashes) {
    struct Case {
        const char* text;
        std::optional<LocalDay> day;
    };
    // A negative piece refuses the whole text rather than being dropped. "-2026-03-09-" still has
    // 2026, 03 and 09 to read, yet it gives none.
    const Case cases[] = {
        {"2026-03-09", LocalDay{2026, 3, 9}},
        {"2026-3-9", LocalDay{2026, 3, 9}},
        {"2026--03-09", LocalDay{2026, 3, 9}},
        {"2026-x-03-09", LocalDay{2026, 3, 9}},
        {"2026-03-09-", LocalDay{2026, 3, 9}},
        {"+2026-+03-09", LocalDay{2026, 3, 9}},
        {"2026-0003-009", LocalDay{2026, 3, 9}},
        // No range test: the store keeps whatever day was given.
        {"2026-13-45", LocalDay{2026, 13, 45}},
        {"0-0-0", LocalDay{0, 0, 0}},
        {"2026-1-4294967297", LocalDay{2026, 1, 4294967297}},
        {"99999999999-1-1", LocalDay{99999999999, 1, 1}},
        // A piece with a space is unreadable, and dropped.
        {"2026-03 -03-09", LocalDay{2026, 3, 9}},
        {"9223372036854775807-9223372036854775807-1", LocalDay{INT64_MAX, INT64_MAX, 1}},
        // A piece beyond 64 bits does not read, like any other bad piece.
        {"99999999999999999999-2026-03-09", LocalDay{2026, 3, 9}},
        {"2026-03", std::nullopt},
        {"2026-03-09-01", std::nullopt},
        {" 2026-03-09", std::nullopt},
        {"2026-03-09 ", std::nullopt},
        {"2026-03-9x", std::nullopt},
        {"2026-++03-09", std::nullopt},
        {"2026-0x3-09", std::nullopt},
        {"2026-٣-09", std::nullopt},
        {"2026/03/09", std::nullopt},
        {"next week", std::nullopt},
        {"", std::nullopt},
        {"---", std::nullopt},
        // A sign is not a digit: a minus sign (at the start, or after "+")
        // makes a number negative, which no piece of a day is.
        {"-1-1-1", std::nullopt},
        {"-2026-03-09", std::nullopt},
        {"-2026-03-09-", std::nullopt},
        {"-9223372036854775807-1-1", std::nullopt},
        {"+-1-1-1", std::nullopt},
        {"2026-+-03-09", std::nullopt},
        {"2026-03-+-9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDay(c.text), c.day);
    }
}

// Days are stored unchecked; every calendar conversion of one checks its range
// and answers none instead of overflowing.
TEST(AgentPayloadReadersTests, ExtremeDaysConvertToNoDate) {
    const Calendar calendar = Calendar::fixed("Europe/Berlin", Calendar::monday);
    const char* texts[] = {
        "9223372036854775807-9223372036854775807-9223372036854775807",
        "2026-9223372036854775807-1",
        "1-1-9223372036854775807",
        "99999999-1-1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto day = parseDay(text);
        // This is ASSERT rather than EXPECT because the lines below dereference the optional, so a
        // failed parse must end the test here.
        ASSERT_TRUE(day);
        EXPECT_EQ(day->date(calendar), std::nullopt);
        EXPECT_EQ(Calendar::gregorianSuccessor(day->civil()), std::nullopt);
    }
    // This is the control case: a month of 13 and a day of 45 still give a date, so the refusals
    // above come from the size of the numbers.
    EXPECT_TRUE(parseDay("2026-13-45")->date(calendar));
}

// The message of the AgentServiceError that `read` throws, or "" when it reads.
std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const AgentServiceError& error) {
        return error.message();
    }
    return {};
}

TEST(AgentPayloadReadersTests, ReadersNameTheKeyTheyRefuse) {
    // One payload serves every case, with each key holding a different JSON kind, so each reader
    // can be tried against the kinds it refuses.
    const JSONValue::Object payload{
        {"text", "Write"},
        {"empty", ""},
        {"number", 5},
        {"whole", 25.0},
        {"fraction", 25.5},
        {"numeric text", "25"},
        {"flag", true},
        {"nothing", nullptr},
        {"list", JSONValue::Array{}},
        {"huge", 1e19},
        {"id", "4b402e53-3c5d-4a66-a9c5-c0dfb9c6a501"},
        {"upper id", "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501"},
        {"braced id", "{4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501}"},
    };
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message;
    };
    // As the messages show, requireString answers "Missing <key>." for an absent or non-string
    // value, while optionalInt and requireUUID answer "Invalid <key>.". optionalInt takes the
    // whole double 25.0 as 25 but refuses 25.5, numeric text, a boolean, null and 1e19.
    // requireUUID reads upper and lower case as the same id but refuses braces.
    const Case cases[] = {
        {"text", [&] { EXPECT_EQ(requireString("text", payload), "Write"); }, ""},
        {"empty text", [&] { EXPECT_EQ(requireString("empty", payload), ""); }, ""},
        {"absent text", [&] { requireString("title", payload); }, "Missing title."},
        {"number as text", [&] { requireString("number", payload); }, "Missing number."},
        {"null as text", [&] { requireString("nothing", payload); }, "Missing nothing."},
        {"list as text", [&] { requireString("list", payload); }, "Missing list."},
        {"absent int", [&] { EXPECT_EQ(optionalInt("absent", payload), std::nullopt); }, ""},
        {"int", [&] { EXPECT_EQ(optionalInt("number", payload), 5); }, ""},
        {"whole double", [&] { EXPECT_EQ(optionalInt("whole", payload), 25); }, ""},
        {"fraction", [&] { optionalInt("fraction", payload); }, "Invalid fraction."},
        {"numeric text", [&] { optionalInt("numeric text", payload); }, "Invalid numeric text."},
        {"boolean", [&] { optionalInt("flag", payload); }, "Invalid flag."},
        {"null int", [&] { optionalInt("nothing", payload); }, "Invalid nothing."},
        {"out of range", [&] { optionalInt("huge", payload); }, "Invalid huge."},
        {"lower-case id", [&] { requireUUID("id", payload); }, ""},
        {"upper-case id",
         [&] { EXPECT_EQ(requireUUID("upper id", payload), requireUUID("id", payload)); }, ""},
        {"absent id", [&] { requireUUID("task_id", payload); }, "Invalid task_id."},
        {"id not a text", [&] { requireUUID("number", payload); }, "Invalid number."},
        {"id not a UUID", [&] { requireUUID("text", payload); }, "Invalid text."},
        {"braced id", [&] { requireUUID("braced id", payload); }, "Invalid braced id."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.read), c.message);
    }
}

TEST(AgentPayloadReadersTests, RequireRevisionTakesAnyIntegerButNone) {
    // The third field is the expected revision, as the reset below shows. It comes back as -4
    // unchanged, so requireRevision applies no sign or range check.
    AgentCommandEnvelope envelope{1, "tasks.create", -4, false, {}};
    EXPECT_EQ(requireRevision(envelope), -4);
    envelope.expectedRevision.reset();
    try {
        requireRevision(envelope);
        // Reaching this line inside the try means requireRevision threw nothing.
        FAIL() << "no revision was accepted";
    } catch (const AgentServiceError& error) {
        EXPECT_EQ(error, AgentServiceError::expectedRevisionRequired());
    }
}

} // namespace
} // namespace kestrelane::agent
