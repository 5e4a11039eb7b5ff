/*
 * Checks PlannerEngine's queue order, drag reordering, next-task choice, workload sum and next
 * manual position against small task lists built with make. Most tests compare titles rather than
 * whole tasks, so a failure names the tasks out of place, and look tasks up by title with find.
 * The fixed days today and tomorrow let each list mix tasks of the day under test with tasks of
 * another day or of none, which every rule must leave out.
 */
#include "core/model/FocusTask.h"
#include "core/planning/PlannerEngine.h"

#include <gtest/gtest.h>

#include <climits>

namespace kestrelane {
namespace {

// Consecutive days, so a task on tomorrow stands for "another day" in every test; the fixed UTC
// calendar is what orderedTasks and nextTask receive.
const LocalDay today{2026, 3, 3};
const LocalDay tomorrow{2026, 3, 4};
const Calendar calendar = Calendar::fixed("UTC");

// Goes through FocusTask::create, so the identifier and other fields come from that factory; the
// raw createdAt number becomes an Instant, letting tests order ties by creation with small values
// such as 1 and 5.
FocusTask make(std::string title, std::optional<LocalDay> day, std::int64_t position,
               TaskStatus status = TaskStatus::pending,
               TaskPriority priority = TaskPriority::normal, double createdAt = 0) {
    FocusTask task = FocusTask::create({.title = std::move(title),
                                        .plannedDay = day,
                                        .priority = priority,
                                        .manualPosition = position,
                                        .status = status,
                                        .createdAt = Instant(createdAt)});
    return task;
}

std::vector<std::string> titles(const std::vector<FocusTask>& tasks) {
    std::vector<std::string> result;
    for (const auto& task : tasks) {
        result.push_back(task.title);
    }
    return result;
}

std::vector<std::int64_t> positions(const std::vector<FocusTask>& tasks) {
    std::vector<std::int64_t> result;
    for (const auto& task : tasks) {
        result.push_back(task.manualPosition);
    }
    return result;
}

// Returns the first task with that title, or null; the pointer points into the given vector and is
// valid only while it lives unchanged. Callers dereference it unchecked, so the title must exist.
const FocusTask* find(const std::vector<FocusTask>& tasks, const std::string& title) {
    for (const auto& task : tasks) {
        if (task.title == title) {
            return &task;
        }
    }
    return nullptr;
}

// Reads off the queue rules: the active task leads despite position 5 and low priority; "paused
// critical, first" and "pending critical, later" share position 0 and priority and split by
// createdAt 2 before 5; "pending low" at position 0 follows them; "completed" closes the queue
// even with position -1; archived, unscheduled and other-day tasks are dropped.
TEST(PlannerEngineTests, QueueOrder) {
    const std::vector<FocusTask> tasks = {
        make("pending low", today, 0, TaskStatus::pending, TaskPriority::low, 1),
        make("completed", today, -1, TaskStatus::completed, TaskPriority::critical, 0),
        make("pending critical, later", today, 0, TaskStatus::pending, TaskPriority::critical, 5),
        make("archived", today, -9, TaskStatus::archived),
        make("active", today, 5, TaskStatus::active, TaskPriority::low, 9),
        make("unscheduled", std::nullopt, -9),
        make("other day", tomorrow, -9),
        make("paused critical, first", today, 0, TaskStatus::paused, TaskPriority::critical, 2),
    };
    EXPECT_EQ(titles(PlannerEngine::queueTasks(tasks, today)),
              (std::vector<std::string>{"active", "paused critical, first",
                                        "pending critical, later", "pending low", "completed"}));
}

// "negative" at -2 leads despite low priority; among position 1, critical "more urgent" beats
// high; among the high ones createdAt 1 "older" beats 3; "same 1" and "same 2" tie on every key
// and keep input order, so the sort must be stable.
TEST(PlannerEngineTests, QueueOrderBreaksTiesByPositionPriorityCreationThenInput) {
    const std::vector<FocusTask> tasks = {
        make("same 1", today, 1, TaskStatus::pending, TaskPriority::high, 3),
        make("negative", today, -2, TaskStatus::pending, TaskPriority::low, 9),
        make("same 2", today, 1, TaskStatus::pending, TaskPriority::high, 3),
        make("older", today, 1, TaskStatus::pending, TaskPriority::high, 1),
        make("more urgent", today, 1, TaskStatus::pending, TaskPriority::critical, 8),
    };
    EXPECT_EQ(titles(PlannerEngine::queueTasks(tasks, today)),
              (std::vector<std::string>{"negative", "more urgent", "older", "same 1", "same 2"}));
}

// The starting queue is X(0), Y(1), Z(2). Dragging down lands just after the target and dragging
// up just before it: X onto Z gives Y, Z, X, renumbered 0, 1, 2.
TEST(PlannerEngineTests, ReorderMovesTheDraggedTaskToTheTarget) {
    struct Case {
        std::string name;
        std::string dragged;
        std::string target;
        std::vector<std::string> queue;
    };
    const Case cases[] = {
        {"down: just after the target", "X", "Z", {"Y", "Z", "X"}},
        {"up: just before the target", "Z", "X", {"Z", "X", "Y"}},
        {"one step down", "X", "Y", {"Y", "X", "Z"}},
        {"one step up", "Y", "X", {"Y", "X", "Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Listed out of queue order and mixed with a completed task and another day's task, so the
        // checks can see that the vector order is kept and only today's movable tasks are
        // renumbered.
        const std::vector<FocusTask> tasks = {
            make("Z", today, 2), make("done", today, 4, TaskStatus::completed),
            make("X", today, 0), make("elsewhere", tomorrow, 1),
            make("Y", today, 1),
        };
        const auto result = PlannerEngine::reorder(tasks, find(tasks, c.dragged)->id,
                                                   find(tasks, c.target)->id, today);
        // The list keeps its order; only the movable tasks of the day are renumbered.
        EXPECT_EQ(titles(result), titles(tasks));
        std::vector<std::string> queue = titles(PlannerEngine::queueTasks(result, today));
        // queueTasks puts completed tasks last, so dropping the last entry leaves only the
        // renumbered tasks.
        queue.pop_back(); // the completed task closes the queue
        EXPECT_EQ(queue, c.queue);
        for (std::size_t i = 0; i < c.queue.size(); ++i) {
            EXPECT_EQ(find(result, c.queue[i])->manualPosition, static_cast<std::int64_t>(i));
        }
        EXPECT_EQ(find(result, "done")->manualPosition, 4);
        EXPECT_EQ(find(result, "elsewhere")->manualPosition, 1);
        // Reordering rewrites manualPosition without stamping updatedAt, even for the dragged
        // task.
        EXPECT_EQ(find(result, "X")->updatedAt, find(tasks, "X")->updatedAt);
    }
}

// A is active at 7, B at 3, C at 9; dropping C onto B moves it up before B, giving queue A, C, B
// numbered 0, 1, 2, which in input order reads 0, 2, 1. The active task is renumbered rather than
// kept at 7.
TEST(PlannerEngineTests, ReorderRenumbersTheActiveTaskLikeAnyOther) {
    const std::vector<FocusTask> tasks = {
        make("A", today, 7, TaskStatus::active),
        make("B", today, 3),
        make("C", today, 9),
    };
    const auto result = PlannerEngine::reorder(tasks, tasks[2].id, tasks[1].id, today);
    EXPECT_EQ(positions(result), (std::vector<std::int64_t>{0, 2, 1}));
    EXPECT_EQ(titles(PlannerEngine::queueTasks(result, today)),
              (std::vector<std::string>{"A", "C", "B"}));
}

// Every case must return the input exactly. Completed tasks can be neither dragged nor a drop
// target; archived and other-day tasks cannot be dragged; an unknown id on either side is ignored.
TEST(PlannerEngineTests, ReorderLeavesTheListUnchanged) {
    // Irregular positions: any renumbering would show.
    const std::vector<FocusTask> tasks = {
        make("A", today, 7),
        make("B", today, 7),
        make("C", today, 3),
        make("done", today, 1, TaskStatus::completed),
        make("archived", today, 0, TaskStatus::archived),
        make("elsewhere", tomorrow, 0),
    };
    struct Case {
        std::string name;
        Uuid dragged;
        Uuid target;
    };
    const Case cases[] = {
        {"dropped on itself", tasks[0].id, tasks[0].id},
        {"an id of no task", Uuid::random(), tasks[0].id},
        {"onto an id of no task", tasks[0].id, Uuid::random()},
        {"a completed task", tasks[3].id, tasks[0].id},
        {"onto a completed task", tasks[0].id, tasks[3].id},
        {"an archived task", tasks[4].id, tasks[0].id},
        {"a task of another day", tasks[5].id, tasks[0].id},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole vectors, so any change to any field of any task fails the case.
        EXPECT_EQ(PlannerEngine::reorder(tasks, c.dragged, c.target, today), tasks);
    }
}

// Only open tasks of today are due, and only when their scheduledStart is unset or not after now:
// a start exactly at now is due, one second later is not. "later" is critical at position 0 yet
// passed over, leaving "at now" (1) before "no start" (2); an active task leads a paused one
// regardless of position.
TEST(PlannerEngineTests, NextTaskIsTheFirstDueOpenTask) {
    const Instant now(10'000);
    FocusTask later = make("later", today, 0, TaskStatus::pending, TaskPriority::critical);
    later.scheduledStart = now.advanced(1);
    FocusTask atNow = make("at now", today, 1);
    atNow.scheduledStart = now;
    const FocusTask unscheduledStart = make("no start", today, 2);
    struct Case {
        std::string name;
        std::vector<FocusTask> tasks;
        std::vector<std::string> ordered;
    };
    const Case cases[] = {
        {"a start one second ahead is passed over",
         {later, unscheduledStart, atNow},
         {"at now", "no start"}},
        {"nothing due",
         {later, make("done", today, 0, TaskStatus::completed),
          make("archived", today, 0, TaskStatus::archived), make("elsewhere", tomorrow, 0),
          make("unscheduled", std::nullopt, 0)},
         {}},
        {"paused and active are open",
         {make("paused", today, 0, TaskStatus::paused),
          make("active", today, 9, TaskStatus::active)},
         {"active", "paused"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(PlannerEngine::orderedTasks(c.tasks, today, now, calendar)), c.ordered);
        const auto next = PlannerEngine::nextTask(c.tasks, today, now, calendar);
        // Ties nextTask to orderedTasks: it is empty when nothing is ordered and otherwise the
        // first ordered task.
        if (c.ordered.empty()) {
            EXPECT_FALSE(next);
        } else {
            ASSERT_TRUE(next);
            EXPECT_EQ(next->title, c.ordered.front());
        }
    }
}

// Counts the open tasks of the day and sums their estimates: a 30, b with no estimate counts as a
// task but adds 0, c 45 active, and the task scheduled later adds 10, giving {4, 85}. Completed,
// archived, unscheduled and tomorrow's tasks are excluded; a day with no tasks gives {0, 0}.
TEST(PlannerEngineTests, Workload) {
    auto estimated = [](std::string title, std::optional<std::int64_t> minutes,
                        TaskStatus status = TaskStatus::pending,
                        std::optional<LocalDay> day = today) {
        FocusTask task = make(std::move(title), day, 0, status);
        task.estimatedMinutes = minutes;
        return task;
    };
    FocusTask scheduledLater = estimated("later today", 10);
    // A start far in the future still counts toward workload, unlike nextTask, since workload
    // takes no current time.
    scheduledLater.scheduledStart = Instant(1e9);
    const std::vector<FocusTask> tasks = {
        estimated("a", 30),
        estimated("b", std::nullopt, TaskStatus::paused),
        estimated("c", 45, TaskStatus::active),
        estimated("done", 60, TaskStatus::completed),
        estimated("archived", 60, TaskStatus::archived),
        estimated("unscheduled", 60, TaskStatus::pending, std::nullopt),
        estimated("elsewhere", 60, TaskStatus::pending, tomorrow),
        scheduledLater,
    };
    EXPECT_EQ(PlannerEngine::workload(tasks, today), (WorkloadSummary{4, 85}));
    EXPECT_EQ(PlannerEngine::workload(tasks, LocalDay{2026, 3, 5}), (WorkloadSummary{0, 0}));

    // Estimates that were never validated cannot overflow the sum.
    const std::vector<FocusTask> huge = {estimated("x", INT64_MAX), estimated("y", INT64_MAX)};
    // Two INT64_MAX estimates saturate at INT64_MAX instead of wrapping to a negative sum.
    EXPECT_EQ(PlannerEngine::workload(huge, today), (WorkloadSummary{2, INT64_MAX}));

    // A day is overloaded only beyond its capacity.
    EXPECT_FALSE(isOverloaded(480, 480));
    EXPECT_TRUE(isOverloaded(481, 480));
    EXPECT_TRUE(isOverloaded(1, 0));
    EXPECT_FALSE(isOverloaded(0, 0));
}

// Expects one past the largest position among the open tasks whose plannedDay equals the given
// one, where no day matches only unscheduled tasks: 0, 4, 2 give 5; -5 gives -4; an empty day
// gives 0. At INT64_MAX the result stays INT64_MAX rather than overflowing.
TEST(PlannerEngineTests, NextManualPosition) {
    struct Case {
        std::string name;
        std::vector<FocusTask> tasks;
        std::optional<LocalDay> day;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"an empty day", {make("elsewhere", tomorrow, 7)}, today, 0},
        {"after the largest open position",
         {make("a", today, 0), make("b", today, 4, TaskStatus::paused), make("c", today, 2)},
         today,
         5},
        {"completed and archived tasks are ignored",
         {make("a", today, 1), make("done", today, 9, TaskStatus::completed),
          make("archived", today, 12, TaskStatus::archived)},
         today,
         2},
        {"no day: the unscheduled open tasks",
         {make("a", today, 8), make("loose", std::nullopt, 3),
          make("loose done", std::nullopt, 6, TaskStatus::completed)},
         std::nullopt,
         4},
        {"a negative position", {make("a", today, -5)}, today, -4},
        {"the active task counts", {make("a", today, 6, TaskStatus::active)}, today, 7},
        // No position lies beyond the largest one: it is given again, never wrapped.
        {"the largest position",
         {make("a", today, INT64_MAX), make("b", today, 3)},
         today,
         INT64_MAX},
        {"the smallest position", {make("a", today, INT64_MIN)}, today, INT64_MIN + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeating each case for every priority requires the result not to depend on the priority
        // argument.
        for (const TaskPriority priority : allCases<TaskPriority>()) {
            EXPECT_EQ(PlannerEngine::nextManualPosition(c.tasks, c.day, priority), c.expected);
        }
    }
}

} // namespace
} // namespace kestrelane
