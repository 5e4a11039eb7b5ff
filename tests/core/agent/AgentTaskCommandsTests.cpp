/*
 * Runs task commands through the agent service and checks the exact bytes an agent reads, the
 * stored document and its audit events. Envelopes are built as text by create and update, so cases
 * can send malformed or out-of-range JSON, and each case uses a fresh fixture. The tests cover
 * listing, and creating with title, estimate, priority and day parsing. They also cover queue
 * position, the state file's size limit, and updates, where named fields change and the rest stay.
 * A refused command must leave the file as it was, or absent when nothing was seeded.
 */
#include "tests/core/agent/AgentServiceFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kestrelane::testing {
namespace {

// An identifier that no seeded state uses, for the not-found case.
const Uuid unknownID = *Uuid::parse("4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501");

// expectedRevision defaults to 0, which is the revision an unseeded fixture reports. `payload` is
// placed inside the payload object as given.
std::string create(std::string_view payload, std::int64_t revision = 0) {
    return R"({"version":1,"command":"tasks.create","expectedRevision":)" +
           std::to_string(revision) + R"(,"payload":{)" + std::string(payload) + "}}";
}

// task_id comes first, and a comma is added only when more members follow, so an empty payload
// sends the identifier alone.
std::string update(const Uuid& id, std::string_view payload, std::int64_t revision = 0) {
    return R"({"version":1,"command":"tasks.update","expectedRevision":)" +
           std::to_string(revision) + R"(,"payload":{"task_id":")" + id.text() + "\"" +
           (payload.empty() ? "" : ",") + std::string(payload) + "}}";
}

std::string error(std::string_view code, std::string_view message) {
    return R"({"error":{"code":")" + std::string(code) + R"(","message":")" + std::string(message) +
           R"("},"ok":false,"version":1})";
}

// The refusal for values that parse but fail the task's own checks, such as a blank title or an
// estimate outside 0 to 1440.
const std::string invalidDetails = error("validation_error", "The task details are invalid.");

// The one task of the state's tasks that the agent created.
const FocusTask& onlyTask(const PersistedState& state) {
    // A non-fatal check, so a wrong count is reported together with the checks on the task that
    // follow.
    EXPECT_EQ(state.tasks.size(), 1u);
    return state.tasks.front();
}

TEST(AgentTaskCommandsTests, ListAnswersEveryStoredTaskInStoredOrder) {
    AgentServiceFixture fixture;
    // An unseeded fixture answers an empty list at revision 0.
    EXPECT_EQ(fixture.run(R"({"version":1,"command":"tasks.list"})"),
              R"({"ok":true,"result":[],"revision":0,"version":1})");

    FocusTask done = storedTask("Done", TaskStatus::completed);
    // Written in lowercase hex; the expected JSON shows it encoded in uppercase.
    done.id = *Uuid::parse("00000000-0000-4000-8000-0000000000aa");
    done.plannedDay = LocalDay{2026, 3, 2};
    done.manualPosition = 3;
    done.estimatedMinutes = 25;
    done.accumulatedFocusSeconds = 1500.75;
    done.reminder = TaskReminder{};
    // Fractional on purpose: the encoding below shows startedAt to the whole second, while
    // accumulatedFocusSeconds keeps its fraction.
    done.startedAt = Instant(794136600.6);
    done.completedAt = Instant(794138100.0);
    const FocusTask archived = storedTask("Archived", TaskStatus::archived);
    const FocusTask pending = storedTask("Pending");
    fixture.seed(stateWith(4, {done, archived, pending}));

    const AgentResponseEnvelope response =
        fixture.execute(R"({"version":1,"command":"tasks.list"})");
    // Straight from the records, the agent reads the same bytes.
    EXPECT_EQ(fixture.run(R"({"version":1,"command":"tasks.list"})"), encodeResponse(response));
    ASSERT_TRUE(response.result);
    const auto* tasks = response.result->array();
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->size(), 3u);
    EXPECT_EQ(response.revision, 4);
    // Wraps the first task alone in a response, so its encoding can be compared as text with keys
    // in alphabetical order.
    EXPECT_EQ(encodeResponse({1, true, 4, tasks->front(), std::nullopt}),
              R"({"ok":true,"result":{"accumulatedFocusSeconds":1500.75,)"
              R"("completedAt":"2026-03-02T09:55:00Z","createdAt":"2026-03-01T08:00:00Z",)"
              R"("estimatedMinutes":25,"id":"00000000-0000-4000-8000-0000000000AA",)"
              R"("manualPosition":3,"notes":"","plannedDay":{"day":2,"month":3,"year":2026},)"
              R"("priority":"normal","reminder":{"isEnabled":true,"remindTenMinutesBefore":false,)"
              R"("remindWhenOverdue":true},"skipCount":0,"startedAt":"2026-03-02T09:30:00Z",)"
              R"("status":"completed","title":"Done","updatedAt":"2026-03-01T08:00:00Z"},)"
              R"("revision":4,"version":1})");
    EXPECT_EQ((*tasks)[1].object()->at("title"), JSONValue("Archived"));
    EXPECT_EQ((*tasks)[2].object()->at("id"), JSONValue(pending.id.text()));
}

TEST(AgentTaskCommandsTests, CreateStoresAndReturnsAMinimalTask) {
    AgentServiceFixture fixture;
    fixture.seed(stateWith(12));
    const AgentResponseEnvelope response =
        fixture.execute(create(R"("title":"  Write report\n")", 12));

    const PersistedState state = fixture.stored();
    const FocusTask& task = onlyTask(state);
    EXPECT_EQ(task.title, "Write report");
    EXPECT_EQ(task.createdAt, testNow);
    EXPECT_EQ(task.updatedAt, testNow);
    EXPECT_EQ(task.status, TaskStatus::pending);
    // Revision 12 becomes 13, and one agent audit event names the new task.
    EXPECT_EQ(state.revision, 13);
    ASSERT_EQ(state.auditEvents.size(), 1u);
    EXPECT_EQ(state.auditEvents[0].source, MutationSource::agent);
    EXPECT_EQ(state.auditEvents[0].action, "task.create");
    EXPECT_EQ(state.auditEvents[0].taskID, task.id);
    EXPECT_EQ(state.auditEvents[0].timestamp, testNow);

    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.revision, 13);
    ASSERT_TRUE(response.result && response.result->object());
    const JSONValue::Object& result = *response.result->object();
    std::set<std::string> keys;
    for (const auto& member : result) {
        keys.insert(member.first);
    }
    // Exactly these ten keys. Optional fields that were never set, such as estimatedMinutes and
    // plannedDay, are left out rather than written as null.
    EXPECT_EQ(keys, (std::set<std::string>{"id", "title", "notes", "priority", "manualPosition",
                                           "status", "createdAt", "updatedAt", "skipCount",
                                           "accumulatedFocusSeconds"}));
    EXPECT_EQ(result.at("id"), JSONValue(task.id.text()));
    EXPECT_EQ(result.at("title"), JSONValue("Write report"));
    EXPECT_EQ(result.at("notes"), JSONValue(""));
    EXPECT_EQ(result.at("priority"), JSONValue("normal"));
    EXPECT_EQ(result.at("status"), JSONValue("pending"));
    EXPECT_EQ(result.at("manualPosition"), JSONValue(0));
    EXPECT_EQ(result.at("createdAt"), JSONValue(testNowText));
    EXPECT_EQ(result.at("updatedAt"), JSONValue(testNowText));
}

TEST(AgentTaskCommandsTests, CreateReadsTheEstimateStrictly) {
    struct Case {
        const char* estimate;
        std::optional<std::int64_t> stored; // none: refused with `response`
        std::string response;
    };
    const std::string invalid = error("invalid_payload", "Invalid estimated_minutes.");
    // Any number with an integral value, however written, is read, so 25.0 and 2.5e1 both store
    // 25. Non-numbers and values that are no 64-bit integer give invalid_payload. Integers outside
    // 0 to 1440 give invalidDetails, so the first group is decided before the range is checked.
    const Case cases[] = {
        {"25", 25, ""},
        {"25.0", 25, ""},
        {"2.5e1", 25, ""},
        {"0", 0, ""},
        {"1440", 1440, ""},
        {"25.5", std::nullopt, invalid},
        {R"("25")", std::nullopt, invalid},
        {"true", std::nullopt, invalid},
        {"null", std::nullopt, invalid},
        {"[25]", std::nullopt, invalid},
        {"1e19", std::nullopt, invalid},
        // Integer literals beyond 64 bits are numbers too, read as the nearest
        // double: -2^63 - 1 is -2^63, the others are no 64-bit integer.
        {"123456789012345678901234", std::nullopt, invalid},
        {"-99999999999999999999", std::nullopt, invalid},
        {"-9223372036854775809", std::nullopt, invalidDetails},
        {"1441", std::nullopt, invalidDetails},
        {"-5", std::nullopt, invalidDetails},
        {"-9223372036854775808", std::nullopt, invalidDetails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.estimate);
        AgentServiceFixture fixture;
        const std::string input =
            create(R"("title":"Write","estimated_minutes":)" + std::string(c.estimate));
        if (c.stored) {
            EXPECT_TRUE(fixture.execute(input).ok);
            EXPECT_EQ(onlyTask(fixture.stored()).estimatedMinutes, c.stored);
        } else {
            EXPECT_EQ(fixture.run(input), c.response);
            // The fixture was never seeded, so a refusal must not create the state file.
            EXPECT_FALSE(std::filesystem::exists(fixture.stateFile));
        }
    }
}

TEST(AgentTaskCommandsTests, CreateRefusesAMissingOrBlankTitle) {
    struct Case {
        std::string input;
        std::string response;
    };
    // A title that is missing or not a string gives Missing title. A string that is empty or only
    // whitespace, the ideographic space included, gives invalidDetails.
    const Case cases[] = {
        {create(""), error("invalid_payload", "Missing title.")},
        {create(R"("title":5)"), error("invalid_payload", "Missing title.")},
        {create(R"("title":null)"), error("invalid_payload", "Missing title.")},
        {create(R"("title":["Write"])"), error("invalid_payload", "Missing title.")},
        // The title is read before the estimate.
        {create(R"("estimated_minutes":"x")"), error("invalid_payload", "Missing title.")},
        {create(R"("title":"")"), invalidDetails},
        // Blank is refused before the store is asked, so also when the revision is stale.
        {create(R"("title":" \n\t\u3000")", 41), invalidDetails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        AgentServiceFixture fixture;
        EXPECT_EQ(fixture.run(c.input), c.response);
        EXPECT_FALSE(std::filesystem::exists(fixture.stateFile));
    }
}

// A change that would make the state file larger than the readers take is
// refused with a message that says so, and stores nothing, so the file stays
// readable for the next command. (Before, the agent read only "The command
// could not be completed.") The limit is lowered to a few kilobytes for the
// test.
TEST(AgentTaskCommandsTests, CreateRefusesATaskThatWouldMakeTheFileTooLargeToRead) {
    // The setup's limit reaches both the task store and the blocking engine's store.
    AgentServiceFixture fixture(AgentServiceSetup{.largestStateFile = 16 * 1024});
    fixture.seed(stateWith(3, {storedTask("Write")}));
    const PersistedState before = fixture.stored();

    const AgentResponseEnvelope refused =
        fixture.execute(create(R"("title":")" + std::string(20 * 1024, 'x') + "\"", 3));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, "operation_failed");
    EXPECT_EQ(refused.error->message,
              "Could not write \"" + fixture.stateFile.string() +
                  "\": The new file would be larger than 16384 bytes, the most Kestrelane can "
                  "read, so the file was left as it was");
    // No revision is reported, since nothing was written.
    EXPECT_EQ(refused.revision, std::nullopt);
    EXPECT_EQ(fixture.stored(), before);
    const AgentResponseEnvelope listed = fixture.execute(R"({"version":1,"command":"tasks.list"})");
    EXPECT_TRUE(listed.ok);
    // The refused write left revision 3 in place, which is why the following create can still send
    // 3 and succeed.
    EXPECT_EQ(listed.revision, 3);
    // A task that fits is still taken.
    EXPECT_TRUE(fixture.execute(create(R"("title":"Plan")", 3)).ok);
}

TEST(AgentTaskCommandsTests, CreateFallsBackToNormalPriorityAndNoDay) {
    struct Case {
        const char* payload;
        TaskPriority priority;
        std::optional<LocalDay> day;
    };
    // Priorities are matched by exact lowercase name, and anything else falls back to normal. A
    // day must be a year-month-day string of digits, with an optional leading plus and optional
    // leading zeros, and is stored without a range check. Other strings, numbers and objects leave
    // the task undated.
    const Case cases[] = {
        {R"("priority":"critical")", TaskPriority::critical, std::nullopt},
        {R"("priority":"low")", TaskPriority::low, std::nullopt},
        {R"("priority":"High")", TaskPriority::normal, std::nullopt},
        {R"("priority":3)", TaskPriority::normal, std::nullopt},
        {R"("priority":null)", TaskPriority::normal, std::nullopt},
        {R"("planned_day":"2026-03-09")", TaskPriority::normal, LocalDay{2026, 3, 9}},
        {R"("planned_day":"2026-3-9")", TaskPriority::normal, LocalDay{2026, 3, 9}},
        {R"("planned_day":"2026-13-45")", TaskPriority::normal, LocalDay{2026, 13, 45}},
        {R"("planned_day":"next week")", TaskPriority::normal, std::nullopt},
        {R"("planned_day":"")", TaskPriority::normal, std::nullopt},
        {R"("planned_day":20260309)", TaskPriority::normal, std::nullopt},
        {R"("planned_day":{"year":2026,"month":3,"day":9})", TaskPriority::normal, std::nullopt},
        // A sign is not a digit: a negative year is no day, not year 1.
        {R"("planned_day":"-1-1-1")", TaskPriority::normal, std::nullopt},
        {R"("planned_day":"-9223372036854775807-1-1")", TaskPriority::normal, std::nullopt},
        {R"("planned_day":"+-1-1-1")", TaskPriority::normal, std::nullopt},
        {R"("planned_day":"+2026-03-09")", TaskPriority::normal, LocalDay{2026, 3, 9}},
        // Stored as given; calendar conversions of it answer no date.
        {R"("planned_day":"9223372036854775807-12-31")", TaskPriority::normal,
         LocalDay{INT64_MAX, 12, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        AgentServiceFixture fixture;
        ASSERT_TRUE(fixture.execute(create(R"("title":"Write",)" + std::string(c.payload))).ok);
        const FocusTask task = onlyTask(fixture.stored());
        EXPECT_EQ(task.priority, c.priority);
        EXPECT_EQ(task.plannedDay, c.day);
    }
}

TEST(AgentTaskCommandsTests, CreateQueuesTheTaskAfterTheOpenTasksOfItsDay) {
    const LocalDay day{2026, 3, 9};
    // Builds a stored task with a given day, position and status, for seeding the queue.
    const auto on = [](std::optional<LocalDay> plannedDay, std::int64_t position,
                       TaskStatus status) {
        FocusTask task = storedTask("Task", status);
        task.plannedDay = plannedDay;
        task.manualPosition = position;
        return task;
    };
    // On 9 March the open tasks sit at 0, 4 and 1, so a new task there gets 4+1=5; the completed
    // task at 9 and the archived one at 12 do not count. 11 March has no tasks, which gives 0.
    // "none" is no date, so that task is undated and follows the undated pending task at 7 with 8.
    // The task at 20 on 10 March counts for no other day.
    const std::vector<FocusTask> tasks = {
        on(day, 0, TaskStatus::pending),
        on(day, 4, TaskStatus::paused),
        on(day, 1, TaskStatus::active),
        on(day, 9, TaskStatus::completed),
        on(day, 12, TaskStatus::archived),
        on(LocalDay{2026, 3, 10}, 20, TaskStatus::pending),
        on(std::nullopt, 7, TaskStatus::pending),
    };
    struct Case {
        const char* day;
        std::int64_t position;
    };
    const Case cases[] = {
        {R"("planned_day":"2026-03-09")", 5},
        {R"("planned_day":"2026-03-11")", 0},
        {R"("planned_day":"none")", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        AgentServiceFixture fixture;
        fixture.seed(stateWith(3, tasks));
        const auto response = fixture.execute(create(R"("title":"New",)" + std::string(c.day), 3));
        ASSERT_TRUE(response.ok);
        // The position must agree in the response and in the store.
        EXPECT_EQ(response.result->object()->at("manualPosition"), JSONValue(c.position));
        EXPECT_EQ(fixture.stored().tasks.back().manualPosition, c.position);
    }

    // No position follows the largest one: the new task shares it instead of
    // overflowing, and the queue orders the two by priority and creation time.
    AgentServiceFixture fixture;
    // A single open task already at the largest position.
    const FocusTask last = on(day, INT64_MAX, TaskStatus::pending);
    fixture.seed(stateWith(3, {last}));
    ASSERT_TRUE(fixture.execute(create(R"("title":"New","planned_day":"2026-03-09")", 3)).ok);
    EXPECT_EQ(fixture.stored().tasks.back().manualPosition, INT64_MAX);
}

TEST(AgentTaskCommandsTests, UpdateWithOnlyTheTaskStillRecordsAChange) {
    AgentServiceFixture fixture;
    const FocusTask task = storedTask("Write");
    fixture.seed(stateWith(7, {task}));
    // An update that names only the task still succeeds and moves the revision from 7 to 8.
    EXPECT_EQ(fixture.run(update(task.id, "", 7)), R"({"ok":true,"revision":8,"version":1})");

    const PersistedState state = fixture.stored();
    FocusTask expected = task;
    // Only updatedAt changes, and it becomes now.
    expected.updatedAt = testNow;
    EXPECT_EQ(state.tasks, std::vector{expected});
    EXPECT_EQ(state.revision, 8);
    ASSERT_EQ(state.auditEvents.size(), 1u);
    EXPECT_EQ(state.auditEvents[0].source, MutationSource::agent);
    EXPECT_EQ(state.auditEvents[0].action, "task.update");
    EXPECT_EQ(state.auditEvents[0].taskID, task.id);
}

TEST(AgentTaskCommandsTests, UpdateChangesOnlyWhatThePayloadNames) {
    FocusTask original = storedTask("Write", TaskStatus::completed);
    original.plannedDay = LocalDay{2026, 3, 9};
    original.estimatedMinutes = 45;
    original.priority = TaskPriority::high;
    original.manualPosition = 2;
    original.notes = "Draft first";

    struct Case {
        std::string payload;
        std::function<void(FocusTask&)> change; // none: refused with `response`
        std::string response;
    };
    // Unlike create, an update ignores a non-string title, an unknown priority, a null or numeric
    // day, and notes and status, which are never read. An unparseable day string clears the day. A
    // null estimate is refused, whereas an absent one leaves the estimate as it was.
    const Case cases[] = {
        {R"("title":"  Rewrite\n")", [](FocusTask& t) { t.title = "Rewrite"; }, ""},
        {R"("title":5)", [](FocusTask&) {}, ""},
        {R"("title":null)", [](FocusTask&) {}, ""},
        {R"("title":"   ")", nullptr, invalidDetails},
        {R"("estimated_minutes":30)", [](FocusTask& t) { t.estimatedMinutes = 30; }, ""},
        {R"("estimated_minutes":30.0)", [](FocusTask& t) { t.estimatedMinutes = 30; }, ""},
        {R"("estimated_minutes":null)", nullptr,
         error("invalid_payload", "Invalid estimated_minutes.")},
        {R"("estimated_minutes":"30")", nullptr,
         error("invalid_payload", "Invalid estimated_minutes.")},
        {R"("estimated_minutes":1441)", nullptr, invalidDetails},
        {R"("priority":"low")", [](FocusTask& t) { t.priority = TaskPriority::low; }, ""},
        {R"("priority":"urgent")", [](FocusTask&) {}, ""},
        {R"("priority":1)", [](FocusTask&) {}, ""},
        // A new day keeps the task's position.
        {R"("planned_day":"2026-04-01")",
         [](FocusTask& t) {
             t.plannedDay = LocalDay{2026, 4, 1};
         },
         ""},
        {R"("planned_day":"")", [](FocusTask& t) { t.plannedDay.reset(); }, ""},
        {R"("planned_day":"someday")", [](FocusTask& t) { t.plannedDay.reset(); }, ""},
        {R"("planned_day":"-2026-04-01")", [](FocusTask& t) { t.plannedDay.reset(); }, ""},
        {R"("planned_day":null)", [](FocusTask&) {}, ""},
        {R"("planned_day":7)", [](FocusTask&) {}, ""},
        {R"("title":"Plan","priority":"critical","planned_day":"2026-3-10","estimated_minutes":0,"notes":"x","status":"pending")",
         [](FocusTask& t) {
             t.title = "Plan";
             t.priority = TaskPriority::critical;
             t.plannedDay = LocalDay{2026, 3, 10};
             t.estimatedMinutes = 0;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        AgentServiceFixture fixture;
        const FocusTask other = storedTask("Other");
        // Another task is stored first, so the test also sees that it and the list order stay
        // untouched.
        fixture.seed(stateWith(5, {other, original}));
        const std::string response = fixture.run(update(original.id, c.payload, 5));
        if (c.change) {
            EXPECT_EQ(response, R"({"ok":true,"revision":6,"version":1})");
            FocusTask expected = original;
            c.change(expected);
            expected.updatedAt = testNow;
            EXPECT_EQ(fixture.stored().tasks, (std::vector{other, expected}));
        } else {
            EXPECT_EQ(response, c.response);
            // A refusal must leave the whole state, revision 5 included, exactly as seeded.
            EXPECT_EQ(fixture.stored(), stateWith(5, {other, original}));
        }
    }
}

TEST(AgentTaskCommandsTests, UpdateNeedsAKnownTaskIdentifier) {
    const FocusTask task = storedTask("Write");
    const std::string invalid = error("invalid_payload", "Invalid task_id.");
    const auto withTaskID = [](std::string_view value) {
        return R"({"version":1,"command":"tasks.update","expectedRevision":2,"payload":{"task_id":)" +
               std::string(value) + "}}";
    };
    struct Case {
        std::string input;
        std::string response;
    };
    // A task_id that is absent, not a string, malformed, or preceded by a space gives Invalid
    // task_id. A well-formed but unknown one gives Task not found. Lowercase text of a stored id
    // is accepted and moves the revision from 2 to 3.
    const Case cases[] = {
        {R"({"version":1,"command":"tasks.update","expectedRevision":2,"payload":{"title":"x"}})",
         invalid},
        {withTaskID("5"), invalid},
        {withTaskID("null"), invalid},
        {withTaskID(R"("not-a-uuid")"), invalid},
        {withTaskID("\" " + task.id.text() + "\""), invalid},
        {update(unknownID, "", 2), error("invalid_payload", "Task not found.")},
        {withTaskID("\"" + task.id.lowerText() + "\""), R"({"ok":true,"revision":3,"version":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        AgentServiceFixture fixture;
        fixture.seed(stateWith(2, {task}));
        EXPECT_EQ(fixture.run(c.input), c.response);
    }
}

} // namespace
} // namespace kestrelane::testing
