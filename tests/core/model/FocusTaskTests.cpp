/*
 * Tests how FocusTask reads and writes its stored JSON, how it is created and validated, and the
 * helpers for its status and priority. Most inputs start from one stored task, minimalTask, which
 * withKey edits one key at a time. The JsonTesting helpers carry each text through the reader and
 * the writer. Reading never validates: only create and validate throw ProductivityValidationError,
 * so a blank title can be read but not created.
 */
#include "core/model/FocusTask.h"
#include "core/model/ProductivityValidationError.h"
#include "tests/core/model/JsonTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::compactJSON;
using testing::readError;
using testing::readJSON;
using testing::roundTrip;

// A minimal stored task with every required key.
const std::string minimalTask =
    R"({"id":"0d4c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d","title":"Write","notes":"","priority":"high",)"
    R"("manualPosition":3,"status":"pending","createdAt":10,"updatedAt":12,"skipCount":0,)"
    R"("accumulatedFocusSeconds":1.5})";

// minimalTask with `key` removed or replaced by `replacement` ("" removes it).
std::string withKey(const std::string& key, const std::string& replacement) {
    std::string json = minimalTask;
    const std::string marker = "\"" + key + "\":";
    const auto start = json.find(marker);
    if (start == std::string::npos) {
        // A key that minimalTask lacks is added just before the closing brace, so
        // withKey("reminder", "null") ends with ..."accumulatedFocusSeconds":1.5,"reminder":null}.
        return json.substr(0, json.size() - 1) + "," + marker + replacement + "}";
    }
    // The old value ends at the next comma or closing brace, which holds because every value in
    // minimalTask is a scalar with neither inside it.
    auto end = json.find_first_of(",}", start + marker.size());
    if (replacement.empty()) {
        if (json[end] == ',') {
            // Removing a key that a comma follows drops the key, its value and that comma, so
            // removing notes joins "title":"Write", straight to "priority".
            return json.substr(0, start) + json.substr(end + 1);
        }
        // start - 1 is the comma before the key, and end is the closing brace, which is kept.
        return json.substr(0, start - 1) + json.substr(end); // the last key: drop its comma
    }
    // Replacing keeps the text up to the colon and resumes at the comma or brace after the old
    // value.
    return json.substr(0, start + marker.size()) + replacement + json.substr(end);
}

// Each case edits one key and compares the reader's error text; "" means the task reads. Missing
// required keys, wrong types, case-sensitive enum texts and faults inside nested records all fail.
// Unknown keys are ignored, and month 13 with day 40 reads because reading never checks the
// calendar.
TEST(FocusTaskTests, StrictReadingOfEveryKey) {
    struct Case {
        std::string key;
        std::string value; // "" removes the key
        std::string error; // "" reads
    };
    const Case cases[] = {
        {"notes", "", "Missing key \"notes\"."},
        {"skipCount", "", "Missing key \"skipCount\"."},
        {"accumulatedFocusSeconds", "", "Missing key \"accumulatedFocusSeconds\"."},
        {"updatedAt", "", "Missing key \"updatedAt\"."},
        {"title", "null", "Expected a string for \"title\"."},
        {"title", "\"   \"", ""}, // reading does not validate
        {"estimatedMinutes", "5000", ""},
        {"estimatedMinutes", "null", ""},
        {"estimatedMinutes", "25.5", "Expected a 64-bit integer for \"estimatedMinutes\"."},
        {"estimatedMinutes", "\"25\"", "Expected a 64-bit integer for \"estimatedMinutes\"."},
        {"manualPosition", "true", "Expected a 64-bit integer for \"manualPosition\"."},
        {"skipCount", "1.5", "Expected a 64-bit integer for \"skipCount\"."},
        {"accumulatedFocusSeconds", "\"1\"", "Expected a number for \"accumulatedFocusSeconds\"."},
        {"priority", "\"High\"", "Unknown value \"High\" for \"priority\"."},
        {"status", "\"done\"", "Unknown value \"done\" for \"status\"."},
        {"reminder", "null", ""},
        {"reminder", R"({"isEnabled":true,"remindTenMinutesBefore":false})",
         "Missing key \"remindWhenOverdue\" for \"reminder\"."},
        {"plannedDay", R"({"year":2024,"month":13})", "Missing key \"day\" for \"plannedDay\"."},
        {"plannedDay", R"({"year":2024,"month":13,"day":40})", ""},
        {"blockingGroupID", "\"group\"", "Expected a UUID for \"blockingGroupID\"."},
        {"scheduledStart", "\"2024-01-01T00:00:00Z\"", "Expected a number for \"scheduledStart\"."},
        {"createdAt", "\"0\"", "Expected a number for \"createdAt\"."},
        {"unknownKey", "[1,2]", ""},
    };
    for (const auto& c : cases) {
        // The key and value are printed so that a failing case can be told apart from the others.
        EXPECT_EQ(readError<FocusTask>(withKey(c.key, c.value)), c.error)
            << c.key << " " << c.value;
    }
}

// The id is read in lower case but written in upper case. Keys come out sorted, and optional keys
// minimalTask lacks are left out.
TEST(FocusTaskTests, WritesSortedKeysWithoutAbsentOptionalsAndUpperCaseIdentifiers) {
    const auto task = readJSON<FocusTask>(minimalTask);
    EXPECT_EQ(
        compactJSON(task),
        R"({"accumulatedFocusSeconds":1.5,"createdAt":10,"id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
        R"("manualPosition":3,"notes":"","priority":"high","skipCount":0,"status":"pending",)"
        R"("title":"Write","updatedAt":12})");
}

// Every optional field is set, so the round trip covers every key. Notes keep their whitespace,
// although create trims the title.
TEST(FocusTaskTests, EveryFieldRoundTrips) {
    const FocusTask task = FocusTask::create({
        .title = "Deep work",
        .notes = "  keep notes as typed \n",
        .plannedDay = LocalDay{2026, 3, 2},
        .scheduledStart = Instant(794000000.25),
        .estimatedMinutes = 90,
        .priority = TaskPriority::critical,
        .manualPosition = -4,
        .status = TaskStatus::paused,
        .reminder = TaskReminder{true, true, false},
        .blockingGroupID = Uuid::random(),
        .createdAt = Instant(1.5),
        .updatedAt = Instant(2.5),
        .startedAt = Instant(3.5),
        .completedAt = Instant(4.5),
        .lastSkippedAt = Instant(5.5),
        .skipCount = 7,
        .accumulatedFocusSeconds = 1234.125,
        .activeSegmentStartedAt = Instant(6.5),
    });
    EXPECT_EQ(task.notes, "  keep notes as typed \n");
    EXPECT_EQ(roundTrip(task), task);
}

// Writing this text back unchanged shows that it is already in the writer's form, nested
// plannedDay and reminder keys sorted too.
TEST(FocusTaskTests, WritesEveryFieldUnderItsKeyInByteOrder) {
    const std::string stored =
        R"({"accumulatedFocusSeconds":1234.125,"activeSegmentStartedAt":6.5,)"
        R"("blockingGroupID":"5A1F3C2B-9D8E-4F7A-8B6C-1D2E3F4A5B6C","completedAt":4.5,)"
        R"("createdAt":1.5,"estimatedMinutes":90,"id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
        R"("lastSkippedAt":5.5,"manualPosition":-4,"notes":"n","plannedDay":{"day":2,"month":3,)"
        R"("year":2026},"priority":"critical","reminder":{"isEnabled":true,)"
        R"("remindTenMinutesBefore":true,"remindWhenOverdue":false},"scheduledStart":794000000.25,)"
        R"("skipCount":7,"startedAt":3.5,"status":"paused","title":"Deep work","updatedAt":2.5})";
    EXPECT_EQ(compactJSON(readJSON<FocusTask>(stored)), stored);
}

// Trimming covers Unicode spaces such as U+00A0 and U+2003 as well as ASCII whitespace. Estimates
// must lie in 0...1440, and 1441 gets the same text as a negative value. The last case shows that
// the title is checked before the estimate.
TEST(FocusTaskTests, CreationTrimsTheTitleAndValidates) {
    struct Case {
        std::string title;
        std::optional<std::int64_t> estimate;
        std::string expectedTitle; // when created
        std::string error;         // when refused
    };
    const Case cases[] = {
        {"  Write report \n", std::nullopt, "Write report", ""},
        {"\u00A0Plan\u2003", 0, "Plan", ""},
        {"Plan", 1440, "Plan", ""},
        {" \n\t ", std::nullopt, "", "Enter a task title."},
        {"", 30, "", "Enter a task title."},
        {"Plan", -1, "", "Estimated time cannot be negative."},
        {"Plan", 1441, "", "Estimated time cannot be negative."},
        {"  ", -1, "", "Enter a task title."}, // the title is checked first
    };
    // A case with an error must throw, and a case without one must give the trimmed title.
    for (const auto& c : cases) {
        try {
            const auto task = FocusTask::create(
                {.title = c.title, .estimatedMinutes = c.estimate, .createdAt = Instant(5)});
            EXPECT_EQ(task.title, c.expectedTitle);
            EXPECT_EQ(c.error, "") << c.title;
        } catch (const ProductivityValidationError& error) {
            EXPECT_EQ(error.message(), c.error) << c.title;
        }
    }
}

// updatedAt falls back to createdAt, but an explicit earlier value is kept. Each create gives a
// new random id.
TEST(FocusTaskTests, CreationDefaults) {
    const auto task = FocusTask::create({.title = "Plan", .createdAt = Instant(5)});
    EXPECT_EQ(task.updatedAt, Instant(5));
    EXPECT_EQ(task.priority, TaskPriority::normal);
    EXPECT_EQ(task.status, TaskStatus::pending);
    EXPECT_EQ(task.notes, "");
    EXPECT_EQ(task.reminder, std::nullopt);
    const auto earlier =
        FocusTask::create({.title = "Plan", .createdAt = Instant(5), .updatedAt = Instant(1)});
    EXPECT_EQ(earlier.updatedAt, Instant(1));
    EXPECT_NE(FocusTask::create({.title = "Plan"}).id, FocusTask::create({.title = "Plan"}).id);
}

// validate throws for a title that is blank after trimming, yet it never changes the stored title,
// and " x " passes untouched.
TEST(FocusTaskTests, ValidationOfAStoredTaskLeavesTheTitleAlone) {
    auto task = readJSON<FocusTask>(withKey("title", "\" \""));
    EXPECT_THROW(task.validate(), ProductivityValidationError);
    EXPECT_EQ(task.title, " ");
    task.title = " x ";
    EXPECT_NO_THROW(task.validate());
}

// Pending, active and paused are open; completed and archived are not. Only active and paused have
// a focus stage.
TEST(FocusTaskTests, StatusesThatAreOpenAndInFocus) {
    struct Case {
        TaskStatus status;
        bool open;
        FocusStage stage;
    };
    const Case cases[] = {
        {TaskStatus::pending, true, FocusStage::notInFocus},
        {TaskStatus::active, true, FocusStage::running},
        {TaskStatus::paused, true, FocusStage::paused},
        {TaskStatus::completed, false, FocusStage::notInFocus},
        {TaskStatus::archived, false, FocusStage::notInFocus},
    };
    for (const Case& c : cases) {
        // The raw status text labels any failure in this loop.
        SCOPED_TRACE(rawValue(c.status));
        EXPECT_EQ(isOpen(c.status), c.open);
        EXPECT_EQ(focusStage(c.status), c.stage);
        EXPECT_EQ(isInFocus(c.status), c.stage != FocusStage::notInFocus);
    }
}

// rank is each priority's position in allCases order, starting at 0.
TEST(FocusTaskTests, PriorityRanksAndTexts) {
    const auto cases = allCases<TaskPriority>();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rank(cases[i]), static_cast<int>(i));
    }
    EXPECT_EQ(rawValue(TaskPriority::critical), "critical");
    EXPECT_EQ(fromRawValue<TaskStatus>("archived"), TaskStatus::archived);
}

} // namespace
} // namespace kestrelane
