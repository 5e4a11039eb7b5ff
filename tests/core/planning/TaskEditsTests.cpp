/*
 * Tests TaskEdits, the operations that change tasks in a PersistedState: saving an editor's copy,
 * creating a task, moving, unscheduling, completing and reordering. storedTask gives a task with
 * every field set, so a test can see which fields an operation keeps, replaces or resets. Every
 * change is expected to stamp updatedAt with now. Operations on an id that is not stored throw
 * TaskSessionError with kind taskNotFound.
 */
#include "core/model/ProductivityValidationError.h"
#include "core/planning/TaskEdits.h"
#include "core/planning/TaskSessionError.h"
#include "tests/core/planning/PlanningTesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrelane {
namespace {

using testing::fixedID;
using testing::plainTask;

// now differs from every instant storedTask sets, so an expected updatedAt of now shows that the
// operation stamped it.
const Instant now(5000);
const LocalDay day{2026, 3, 3};
const LocalDay otherDay{2026, 3, 4};

// A stored task with a value in every field, so that each can be changed.
FocusTask storedTask() {
    // Position 4 matters for the move tests, which expect 5 at the end of its day; the set status
    // and completedAt let completion be seen overwriting them.
    FocusTask task = plainTask("A");
    task.notes = "notes";
    task.plannedDay = day;
    task.scheduledStart = Instant(100);
    task.estimatedMinutes = 30;
    task.priority = TaskPriority::high;
    task.manualPosition = 4;
    task.status = TaskStatus::active;
    task.reminder = TaskReminder{};
    task.blockingGroupID = fixedID("B");
    task.createdAt = Instant(10);
    task.updatedAt = Instant(20);
    task.startedAt = Instant(30);
    task.completedAt = Instant(40);
    task.lastSkippedAt = Instant(50);
    task.skipCount = 2;
    task.accumulatedFocusSeconds = 125.5;
    task.activeSegmentStartedAt = Instant(60);
    return task;
}

// For each field, only that field is changed in the editor's copy before it is saved over the
// stored task. Editor-owned fields come from the copy, and accumulatedFocusSeconds only when time
// spent is replaced. All other fields stay as stored, with updatedAt set to now.
TEST(TaskEditsTests, SavingTakesOverExactlyTheEditorsFields) {
    const FocusTask stored = storedTask();
    // Names every member of FocusTask: one added to it stops this from
    // compiling until it has a row below (and, if the editor owns it, a place
    // in TaskEdits::editorFields).
    [[maybe_unused]] const auto& [id, title, notes, plannedDay, scheduledStart, estimatedMinutes,
                                  priority, manualPosition, status, reminder, blockingGroupID,
                                  createdAt, updatedAt, startedAt, completedAt, lastSkippedAt,
                                  skipCount, accumulatedFocusSeconds, activeSegmentStartedAt] =
        stored;

    enum class Owner { editor, timeSpent, store };
    struct Row {
        const char* field;
        Owner owner;
        std::function<void(FocusTask&)> change;
    };
    const Row rows[] = {
        {"id", Owner::store, [](FocusTask& t) { t.id = fixedID("C"); }},
        {"title", Owner::editor, [](FocusTask& t) { t.title = " Renamed "; }},
        {"notes", Owner::editor, [](FocusTask& t) { t.notes.clear(); }},
        {"plannedDay", Owner::editor, [](FocusTask& t) { t.plannedDay.reset(); }},
        {"scheduledStart", Owner::editor, [](FocusTask& t) { t.scheduledStart = Instant(200); }},
        {"estimatedMinutes", Owner::editor, [](FocusTask& t) { t.estimatedMinutes.reset(); }},
        {"priority", Owner::editor, [](FocusTask& t) { t.priority = TaskPriority::low; }},
        {"manualPosition", Owner::store, [](FocusTask& t) { t.manualPosition = -1; }},
        {"status", Owner::store, [](FocusTask& t) { t.status = TaskStatus::completed; }},
        {"reminder", Owner::editor, [](FocusTask& t) { t.reminder->remindWhenOverdue = false; }},
        {"blockingGroupID", Owner::editor, [](FocusTask& t) { t.blockingGroupID.reset(); }},
        {"createdAt", Owner::store, [](FocusTask& t) { t.createdAt = Instant(11); }},
        {"updatedAt", Owner::store, [](FocusTask& t) { t.updatedAt = Instant(21); }},
        {"startedAt", Owner::store, [](FocusTask& t) { t.startedAt.reset(); }},
        {"completedAt", Owner::store, [](FocusTask& t) { t.completedAt.reset(); }},
        {"lastSkippedAt", Owner::store, [](FocusTask& t) { t.lastSkippedAt.reset(); }},
        {"skipCount", Owner::store, [](FocusTask& t) { t.skipCount = 0; }},
        {"accumulatedFocusSeconds", Owner::timeSpent,
         [](FocusTask& t) { t.accumulatedFocusSeconds = 600; }},
        {"activeSegmentStartedAt", Owner::store,
         [](FocusTask& t) { t.activeSegmentStartedAt.reset(); }},
    };
    for (const Row& row : rows) {
        for (const TimeSpent timeSpent : {TimeSpent::keepStored, TimeSpent::replace}) {
            SCOPED_TRACE(std::string(row.field) +
                         (timeSpent == TimeSpent::replace ? ", time spent replaced" : ""));
            FocusTask edited = stored;
            row.change(edited);
            // Guards each row: a change that left the copy equal would pass without testing
            // anything.
            ASSERT_NE(edited, stored);

            FocusTask expected = stored;
            // Applying the same change to expected marks the field as taken over from the copy.
            if (row.owner == Owner::editor ||
                (row.owner == Owner::timeSpent && timeSpent == TimeSpent::replace)) {
                row.change(expected);
            }
            // Even updatedAt's own row expects now, since update stamps it whatever the copy
            // holds.
            expected.updatedAt = now;

            // update changes result in place, taking from edited only what each field's owner
            // allows.
            FocusTask result = stored;
            TaskEdits::update(result, edited, timeSpent, now);
            EXPECT_EQ(result, expected);
        }
    }
}

// missing also has a blank title, so getting taskNotFound rather than a validation error shows
// that the lookup comes before validation.
TEST(TaskEditsTests, SaveFindsThenValidates) {
    PersistedState state;
    state.tasks = {plainTask("1"), storedTask()};

    FocusTask missing = plainTask("9");
    missing.title.clear();
    try {
        TaskEdits::save(state, missing, TimeSpent::keepStored, now);
        ADD_FAILURE() << "saved a task that is not stored";
    } catch (const TaskSessionError& error) {
        EXPECT_EQ(error.kind(), TaskSessionError::Kind::taskNotFound);
    }

    FocusTask blank = storedTask();
    blank.title = " \n";
    // A title of only whitespace counts as blank.
    EXPECT_THROW(TaskEdits::save(state, blank, TimeSpent::keepStored, now),
                 ProductivityValidationError);
    FocusTask tooLong = storedTask();
    // One minute over maximumEstimateMinutes is rejected.
    tooLong.estimatedMinutes = FocusTask::maximumEstimateMinutes + 1;
    EXPECT_THROW(TaskEdits::save(state, tooLong, TimeSpent::keepStored, now),
                 ProductivityValidationError);
    // Failed saves leave the stored task as it was.
    EXPECT_EQ(state.tasks[1], storedTask());

    FocusTask renamed = storedTask();
    renamed.title = "Renamed";
    // A valid save changes only the task with the matching id.
    TaskEdits::save(state, renamed, TimeSpent::keepStored, now);
    EXPECT_EQ(state.tasks[1].title, "Renamed");
    EXPECT_EQ(state.tasks[0], plainTask("1"));
}

// newTask trims the title, fills in defaults and stamps both timestamps with now; its position
// need only exceed that of the open task on the same day.
TEST(TaskEditsTests, NewTaskGoesBehindItsDaysOpenTasks) {
    FocusTask queued = plainTask("1");
    queued.plannedDay = day;
    queued.manualPosition = 6;
    const std::vector<FocusTask> tasks = {queued};

    const FocusTask task = TaskEdits::newTask(
        {.title = "  Write  ", .plannedDay = day, .estimatedMinutes = 45}, tasks, now);
    EXPECT_EQ(task.title, "Write");
    EXPECT_EQ(task.plannedDay, day);
    EXPECT_EQ(task.estimatedMinutes, 45);
    EXPECT_EQ(task.priority, TaskPriority::normal);
    EXPECT_EQ(task.status, TaskStatus::pending);
    EXPECT_GT(task.manualPosition, queued.manualPosition);
    EXPECT_EQ(task.createdAt, now);
    EXPECT_EQ(task.updatedAt, now);

    // Validation applies to new tasks too: a blank title or a negative estimate throws.
    EXPECT_THROW(TaskEdits::newTask({.title = " "}, tasks, now), ProductivityValidationError);
    EXPECT_THROW(TaskEdits::newTask({.title = "x", .estimatedMinutes = -1}, tasks, now),
                 ProductivityValidationError);
}

// Each case runs on a state holding only storedTask and lists the fields it should change besides
// updatedAt; the same edit with an unknown id must then throw taskNotFound.
TEST(TaskEditsTests, EditsOfOneStoredTask) {
    struct Case {
        const char* name;
        std::function<void(PersistedState&, const Uuid&)> edit;
        std::function<void(FocusTask&)> expect;
    };
    const Case cases[] = {
        {"move to a position",
         [](PersistedState& s, const Uuid& id) {
             // Priority high equals the stored one, so only the day and the position change.
             TaskEdits::move(s, id, TaskPriority::high, otherDay, 9, now);
         },
         [](FocusTask& t) {
             t.plannedDay = otherDay;
             t.manualPosition = 9;
         }},
        {"move behind the day's open tasks, itself among them",
         [](PersistedState& s, const Uuid& id) {
             // With no position the task goes behind its new day's open tasks; it is the only one,
             // at 4, so it lands at 5.
             TaskEdits::move(s, id, TaskPriority::high, otherDay, std::nullopt, now);
         },
         [](FocusTask& t) {
             t.plannedDay = otherDay;
             t.manualPosition = 5;
         }},
        {"unschedule", [](PersistedState& s, const Uuid& id) { TaskEdits::unschedule(s, id, now); },
         [](FocusTask& t) {
             // Unscheduling clears both the day and the start time.
             t.plannedDay.reset();
             t.scheduledStart.reset();
         }},
        {"complete", [](PersistedState& s, const Uuid& id) { TaskEdits::complete(s, id, now); },
         [](FocusTask& t) {
             // completedAt already held an older instant; complete overwrites it with now.
             t.status = TaskStatus::completed;
             t.completedAt = now;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PersistedState state;
        state.tasks = {storedTask()};
        c.edit(state, state.tasks[0].id);
        FocusTask expected = storedTask();
        c.expect(expected);
        expected.updatedAt = now;
        EXPECT_EQ(state.tasks[0], expected);

        try {
            // The unknown id runs against the state just edited, where no task has it.
            c.edit(state, fixedID("9"));
            ADD_FAILURE() << "edited a task that is not stored";
        } catch (const TaskSessionError& error) {
            EXPECT_EQ(error.kind(), TaskSessionError::Kind::taskNotFound);
        }
    }
}

// reorder applies the given positions only to tasks on the named day that appear in them. Tasks of
// other days and unnamed tasks keep their position and updatedAt, and the vector's order does not
// change.
TEST(TaskEditsTests, ReorderTouchesOnlyTheNamedTasksOfTheDay) {
    FocusTask first = plainTask("1");
    first.plannedDay = day;
    FocusTask second = plainTask("2");
    second.plannedDay = day;
    second.manualPosition = 1;
    FocusTask elsewhere = plainTask("3");
    elsewhere.plannedDay = otherDay;
    FocusTask unnamed = plainTask("4");
    unnamed.plannedDay = day;
    unnamed.manualPosition = 7;

    FocusTask firstMoved = first;
    firstMoved.manualPosition = 1;
    FocusTask secondMoved = second;
    secondMoved.manualPosition = 0;
    FocusTask elsewhereNamed = elsewhere;
    elsewhereNamed.manualPosition = 5;
    // Positions are taken from these copies' manualPosition values; elsewhereNamed puts a task of
    // otherDay among them.
    const TaskEdits::Positions positions =
        TaskEdits::positionsOf({secondMoved, firstMoved, elsewhereNamed});

    PersistedState state;
    state.tasks = {first, second, elsewhere, unnamed};
    TaskEdits::reorder(state, day, positions, now);

    firstMoved.updatedAt = now;
    secondMoved.updatedAt = now;
    // first gets 1 and second gets 0, swapping their order; elsewhere keeps its position despite
    // being named, and unnamed keeps 7.
    EXPECT_EQ(state.tasks, (std::vector<FocusTask>{firstMoved, secondMoved, elsewhere, unnamed}));
}

} // namespace
} // namespace kestrelane
