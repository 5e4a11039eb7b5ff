/*
 * Tests ReminderPlanner: which requests a task's reminder switches, status and start produce and
 * at which offsets, the identifiers, titles and bodies each request carries, and how a
 * ReminderRequest is written to and read from JSON. The plan tests read each request's fire date
 * as seconds from one fixed start, so expected times are plain offsets.
 */
#include "core/planning/ReminderPlanner.h"
#include "tests/core/model/JsonTesting.h"
#include "tests/core/planning/PlanningTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::compactJSON;
using testing::plainTask;
using testing::readError;
using testing::roundTrip;

const Instant start = Instant(800'000'000);

// By default this gives a pending task scheduled at start with no estimate; each case overrides
// only what it tests.
FocusTask remindedTask(std::optional<TaskReminder> reminder,
                       std::optional<std::int64_t> estimate = {},
                       TaskStatus status = TaskStatus::pending,
                       std::optional<Instant> scheduledStart = start) {
    FocusTask task = plainTask("5A");
    task.reminder = reminder;
    task.estimatedMinutes = estimate;
    task.status = status;
    task.scheduledStart = scheduledStart;
    return task;
}

TEST(ReminderPlannerTests, SwitchesDecideWhichRemindersAndWhen) {
    // Switches: enabled, ten minutes before, when overdue.
    const TaskReminder defaults;
    const TaskReminder all{true, true, true};
    const TaskReminder beforeOnly{true, true, false};
    const TaskReminder startOnly{true, false, false};
    const TaskReminder disabled{false, true, true};
    struct Case {
        const char* name;
        FocusTask task;
        // Kind and seconds after the scheduled start, in list order.
        std::vector<std::pair<ReminderKind, double>> expected;
    };
    // As the rows show, an enabled plan always has a start reminder at offset 0. The pre-start
    // reminder is 600 seconds early, and the overdue one comes the estimate after the start: 25
    // minutes gives 1500 seconds, and no estimate gives 3600. Default switches plan start and
    // overdue but no pre-start. Equal times keep kind order, as with estimate 0.
    const Case cases[] = {
        {"defaults, no estimate",
         remindedTask(defaults),
         {{ReminderKind::start, 0}, {ReminderKind::overdue, 3600}}},
        {"defaults, 25 minutes",
         remindedTask(defaults, 25),
         {{ReminderKind::start, 0}, {ReminderKind::overdue, 1500}}},
        {"all three",
         remindedTask(all, 1440),
         {{ReminderKind::preStart, -600},
          {ReminderKind::start, 0},
          {ReminderKind::overdue, 86400}}},
        {"estimate 0: overdue with start, after it",
         remindedTask(all, 0),
         {{ReminderKind::preStart, -600}, {ReminderKind::start, 0}, {ReminderKind::overdue, 0}}},
        {"ten minutes before only",
         remindedTask(beforeOnly, 30),
         {{ReminderKind::preStart, -600}, {ReminderKind::start, 0}}},
        {"start only", remindedTask(startOnly, 30), {{ReminderKind::start, 0}}},
        {"active",
         remindedTask(defaults, 5, TaskStatus::active),
         {{ReminderKind::start, 0}, {ReminderKind::overdue, 300}}},
        {"paused",
         remindedTask(defaults, 5, TaskStatus::paused),
         {{ReminderKind::start, 0}, {ReminderKind::overdue, 300}}},
        // An estimate no valid task has still sorts by time.
        {"negative estimate",
         remindedTask(all, -20),
         {{ReminderKind::overdue, -1200},
          {ReminderKind::preStart, -600},
          {ReminderKind::start, 0}}},
        {"disabled", remindedTask(disabled, 30), {}},
        {"no switches", remindedTask(std::nullopt, 30), {}},
        {"no scheduled start", remindedTask(all, 30, TaskStatus::pending, std::nullopt), {}},
        {"completed", remindedTask(all, 30, TaskStatus::completed), {}},
        {"archived", remindedTask(all, 30, TaskStatus::archived), {}},
    };
    // Each request must also name its task and carry the identifier the planner derives from that
    // task and kind.
    for (const auto& c : cases) {
        std::vector<std::pair<ReminderKind, double>> planned;
        for (const ReminderRequest& request : ReminderPlanner::requests(c.task)) {
            // secondsSince turns the fire date into an offset from start, so ten minutes before
            // shows as -600.
            planned.emplace_back(request.kind, request.fireDate.secondsSince(start));
            EXPECT_EQ(request.taskID, c.task.id) << c.name;
            EXPECT_EQ(request.id, ReminderPlanner::identifier(c.task.id, request.kind)) << c.name;
        }
        EXPECT_EQ(planned, c.expected) << c.name;
    }
}

// Titles pass through untouched, surrounding spaces included, while notes and priority have no
// effect on the requests.
TEST(ReminderPlannerTests, IdentifiersTitlesAndBodies) {
    FocusTask task = remindedTask(TaskReminder{true, true, true}, 30);
    // The id is parsed in lower case, yet the identifier prefix below carries it in upper case,
    // followed by the kind's name.
    task.id = *Uuid::parse("5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d");
    task.title = "  Write the report  ";
    task.notes = "Notes do not matter";
    task.priority = TaskPriority::critical;
    const auto requests = ReminderPlanner::requests(task);
    // ASSERT stops the test before the loop indexes past a shorter list.
    ASSERT_EQ(requests.size(), 3u);
    const std::string prefix = "kestrelane.task.5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D.";
    // The order follows the fire times: pre-start, start, overdue.
    const std::pair<std::string, std::string> expected[] = {
        {prefix + "preStart", "Starts in 10 minutes"},
        {prefix + "start", "Ready to begin"},
        {prefix + "overdue", "Still unfinished\xE2\x80\x94reschedule or complete it"},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].id, expected[i].first);
        EXPECT_EQ(requests[i].body, expected[i].second);
        EXPECT_EQ(requests[i].title, "  Write the report  ");
    }
}

// Compact output writes keys in alphabetical order and the fire date as seconds with its fraction
// kept.
TEST(ReminderPlannerTests, RequestJson) {
    const ReminderRequest request{.id =
                                      "kestrelane.task.5A000000-0000-4000-8000-000000000000.start",
                                  .taskID = testing::fixedID("5A"),
                                  .kind = ReminderKind::start,
                                  .fireDate = Instant(794'160'600.5),
                                  .title = "Plan \"Q2\"",
                                  .body = "Ready to begin"};
    EXPECT_EQ(compactJSON(request),
              R"({"body":"Ready to begin","fireDate":794160600.5,)"
              R"("id":"kestrelane.task.5A000000-0000-4000-8000-000000000000.start",)"
              R"("kind":"start","taskID":"5A000000-0000-4000-8000-000000000000",)"
              R"("title":"Plan \"Q2\""})");
    std::string iso;
    // The iso8601 option writes the fire date as a text timestamp instead of a number.
    json::Writer w(iso, json::Writer::Style::compact, json::Writer::Instants::iso8601);
    write(w, request);
    EXPECT_NE(iso.find(R"("fireDate":"2026-03-02T16:10:00Z")"), std::string::npos) << iso;
    // Reading back what was written gives an equal request.
    EXPECT_EQ(roundTrip(request), request);
    // Kind names are matched exactly, so a capitalised one is rejected as unknown.
    EXPECT_EQ(readError<ReminderRequest>(
                  R"({"body":"b","fireDate":1,"id":"i","kind":"Start",)"
                  R"("taskID":"5A000000-0000-4000-8000-000000000000","title":"t"})"),
              R"(Unknown value "Start" for "kind".)");
    // A missing key is reported by name.
    EXPECT_EQ(readError<ReminderRequest>(R"({"body":"b","fireDate":1,"id":"i","kind":"start",)"
                                         R"("taskID":"5A000000-0000-4000-8000-000000000000"})"),
              R"(Missing key "title".)");
}

} // namespace
} // namespace kestrelane
