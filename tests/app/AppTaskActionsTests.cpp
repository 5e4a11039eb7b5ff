/*
 * Exercises the app model's task actions end to end against a real state file. Each test builds an
 * ActionScene or an AppFixture over a PersistedState, calls one action through model->tasks(),
 * backups() or heartbeat(), and awaits its future. It then checks the stored file, the published
 * snapshot, and the notification, runner and hosts fakes. The helpers at the top build tasks
 * relative to the fixture's start instant. expectRecorded checks what every successful action
 * shares: one revision bump, one audit event at the clock's time, and derived and published state
 * that match the file. Failing actions are checked for an editor error and an unchanged file.
 */
#include "app/BackupActions.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/ReminderText.h"
#include "app/StateFileOpening.h"
#include "app/TaskActions.h"
#include "core/blocking/BlockingEngine.h"
#include "core/model/FocusTask.h"
#include "core/planning/RecommendationError.h"
#include "core/planning/ReminderPlanner.h"
#include "core/planning/ReminderWarning.h"
#include "core/store/LocalStore.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrelane {
namespace {

using testing::ActionScene;
using testing::AppFixture;
using testing::await;
using testing::makeTask;

// Three consecutive planning days that tests move tasks among. The add tests expect a new task to
// land on monday.
const LocalDay monday{2026, 12, 14};
const LocalDay tuesday{2026, 12, 15};
const LocalDay wednesday{2026, 12, 16};

// The error the actions are expected to publish when the task they are given is not in the store.
// It is shared by the failing-save test and the missing-task edit test.
const std::string taskGone = "The task no longer exists.";

// Builds a task on a given day (or none) at a manual position, created a day (86,400 s) before the
// fixture's start. The status defaults to pending. Only a completed task gets completedAt, set an
// hour (3,600 s) before the start.
FocusTask taskOn(const char* title, std::optional<LocalDay> day, std::int64_t position,
                 TaskStatus status = TaskStatus::pending) {
    FocusTask task = makeTask(title, day, AppFixture::start().advanced(-86'400));
    task.manualPosition = position;
    task.status = status;
    if (status == TaskStatus::completed) {
        task.completedAt = AppFixture::start().advanced(-3600);
    }
    return task;
}

// A task whose focus segment started `seconds` before the fixture's start.
FocusTask runningTask(const char* title, double seconds) {
    // startedAt and activeSegmentStartedAt are the same instant. A task built with 120 therefore
    // has 120 s in its open segment at the start, and the pause and skip test adds those to the
    // stored seconds.
    FocusTask task = taskOn(title, monday, 0, TaskStatus::active);
    task.startedAt = AppFixture::start().advanced(-seconds);
    task.activeSegmentStartedAt = task.startedAt;
    return task;
}

// Starts from PersistedState::initial(), so the revision and the other collections keep their
// initial values and only the task list is replaced. The tests that pass revision 0 as the value
// before the first action rely on this.
PersistedState stateWith(std::vector<FocusTask> tasks) {
    PersistedState state = PersistedState::initial();
    state.tasks = std::move(tasks);
    return state;
}

// Looks a task up by id and throws when it is absent. gtest reports the exception as a failure of
// the running test.
FocusTask find(const std::vector<FocusTask>& tasks, const Uuid& id) {
    for (const FocusTask& task : tasks) {
        if (task.id == id) {
            return task;
        }
    }
    throw std::runtime_error("no such task");
}

// Matches the exact title and returns nullopt rather than throwing, so a missing task surfaces
// through the caller's ASSERT_TRUE.
std::optional<FocusTask> findTitled(const std::vector<FocusTask>& tasks, const std::string& title) {
    for (const FocusTask& task : tasks) {
        if (task.title == title) {
            return task;
        }
    }
    return std::nullopt;
}

// The change was stored as one transaction of the model, stamped with the
// clock's current time, and its snapshot published.
void expectRecorded(const ActionScene& scene, std::int64_t revisionBefore, const char* action,
                    MutationSource source, std::optional<Uuid> taskID) {
    // Reads the file once, so every check below compares against the same snapshot.
    const PersistedState stored = scene.stored();
    EXPECT_EQ(stored.revision, revisionBefore + 1);
    EXPECT_EQ(scene.model->published().taskSnapshot().revision, revisionBefore + 1);
    EXPECT_EQ(scene.model->derived().tasks(), stored.tasks);
    // ASSERT here returns only from this void helper, which keeps back() from running on an empty
    // list while the caller's later checks still run.
    ASSERT_FALSE(stored.auditEvents.empty());
    const TaskAuditEvent& event = stored.auditEvents.back();
    EXPECT_EQ(event.action, action);
    EXPECT_EQ(event.source, source);
    EXPECT_EQ(event.taskID, taskID);
    // The event's timestamp and the published now must both equal the fake clock's current
    // instant. Tests move that instant with scene.later() before they act.
    EXPECT_EQ(event.timestamp, scene.fixture.clock.now());
    EXPECT_EQ(scene.model->published().now(), scene.fixture.clock.now());
}

// ---- Task edits -------------------------------------------------------------

TEST(AppTaskActions, AddTaskStoresATrimmedTaskBehindTheDaysOpenTasks) {
    // position is the manualPosition expected for the added task.
    struct Case {
        const char* name;
        std::vector<FocusTask> stored;
        std::int64_t position;
    };
    // In the first case, monday's open tasks are Open at 0 and Paused at 3, so the new task goes
    // one past the largest, to 4. The completed 9, the archived 12 and tuesday's 20 are ignored.
    // In the second case monday has no open task, so the new one starts at 0.
    const std::vector<Case> cases{
        {"behind the open tasks",
         {taskOn("Open", monday, 0), taskOn("Paused", monday, 3, TaskStatus::paused),
          taskOn("Done", monday, 9, TaskStatus::completed),
          taskOn("Archived", monday, 12, TaskStatus::archived), taskOn("Elsewhere", tuesday, 20)},
         4},
        {"first of a day whose tasks are all closed",
         {taskOn("Done", monday, 5, TaskStatus::completed),
          taskOn("Archived", monday, 7, TaskStatus::archived)},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(stateWith(c.stored));
        // The surrounding spaces are expected to be trimmed, leaving the stored title "Write
        // report".
        scene.model->setQuickTitle("  Write report  ");
        // A stale error is set first so the test can show that a successful add clears it.
        testing::published(*scene.model).setEditorError("An earlier failure");
        // later() returns the instant the action is expected to stamp as both createdAt and
        // updatedAt.
        const Instant now = scene.later();

        await(scene.model->tasks().addTask());

        const auto added = findTitled(scene.stored().tasks, "Write report");
        ASSERT_TRUE(added);
        // The revision before the add is 0 because stateWith starts from the initial state.
        expectRecorded(scene, 0, "task.create", MutationSource::user, added->id);
        // The new task is appended at the end of the stored list; its order comes from
        // manualPosition, not from where it sits in the list.
        EXPECT_EQ(scene.stored().tasks.back(), *added);
        EXPECT_EQ(added->plannedDay, monday);
        EXPECT_EQ(added->manualPosition, c.position);
        EXPECT_EQ(added->status, TaskStatus::pending);
        EXPECT_EQ(added->priority, TaskPriority::normal);
        EXPECT_EQ(added->notes, "");
        EXPECT_FALSE(added->estimatedMinutes || added->scheduledStart || added->reminder ||
                     added->blockingGroupID);
        EXPECT_EQ(added->createdAt, now);
        EXPECT_EQ(added->updatedAt, now);
        // A successful add empties the quick title field.
        EXPECT_EQ(scene.model->published().quickTitle(), "");
        EXPECT_FALSE(scene.model->published().editorError());
    }
}

TEST(AppTaskActions, AddTaskWithABlankTitleStoresNothing) {
    // A title of only spaces, newlines and tabs trims to nothing and is refused. The file and the
    // typed quick title stay as they were, but the published now still moves to the clock.
    ActionScene scene;
    const PersistedState before = scene.stored();
    scene.model->setQuickTitle(" \n\t  \n");
    scene.later();

    await(scene.model->tasks().addTask());

    EXPECT_EQ(scene.model->published().editorError(), "Enter a task title.");
    EXPECT_EQ(scene.stored(), before);
    EXPECT_EQ(scene.model->published().quickTitle(), " \n\t  \n");
    EXPECT_EQ(scene.model->published().now(), scene.fixture.clock.now());
}

// A task that would make the state file larger than the programs read is
// refused with a message that says so, and nothing is stored: the file stays
// readable. (The limit is lowered to a few kilobytes for the test.)
TEST(AppTaskActions, AddTaskThatWouldMakeTheFileTooLargeToReadStoresNothing) {
    AppFixture fixture;
    fixture.writeState(stateWith({taskOn("Open", monday, 0)}));
    AppEnvironment environment = fixture.environment();
    // A 16 KiB limit against a 20 KiB title, so the serialized state exceeds the limit whatever
    // else the file holds.
    constexpr std::uint64_t largest = 16 * 1024;
    environment.stateFileOpening = std::make_shared<StateFileOpening>(
        LocalStore(fixture.stateFile()).withLargestFile(largest));
    const auto model = AppModel::compose(std::move(environment));
    // The model is composed by hand rather than through ActionScene because the environment's
    // state file opening is replaced. recover() loads the file before any action runs.
    await(model->heartbeat().recover());
    const PersistedState before = fixture.readState();
    const std::string title(20 * 1024, 'x');
    model->setQuickTitle(title);

    await(model->tasks().addTask());

    // The message quotes the limit in bytes: 16 * 1024 = 16384.
    EXPECT_EQ(model->published().editorError(),
              "Could not write \"" + fixture.stateFile().string() +
                  "\": The new file would be larger than 16384 bytes, the most Kestrelane can "
                  "read, so the file was left as it was");
    EXPECT_EQ(fixture.readState(), before);
    EXPECT_EQ(model->derived().tasks(), before.tasks);
    EXPECT_EQ(model->published().quickTitle(), title);
}

TEST(AppTaskActions, SaveTaskCopiesOnlyTheNineEditableFieldsAndKeepsARunningSegment) {
    // The stored task is running, with a 300 s open segment, 125.5 accumulated seconds, position 2
    // and one skip.
    FocusTask stored = runningTask("Draft", 300);
    stored.accumulatedFocusSeconds = 125.5;
    stored.manualPosition = 2;
    stored.skipCount = 1;
    ActionScene scene(stateWith({stored}));
    scene.model->setSelectedTask(stored);

    // The nine fields the editor owns are title, notes, plannedDay, scheduledStart,
    // estimatedMinutes, priority, reminder, blockingGroupID and accumulatedFocusSeconds.
    FocusTask edited = stored;
    edited.title = " New title ";
    edited.notes = "Outline first";
    edited.plannedDay = tuesday;
    edited.scheduledStart = AppFixture::start().advanced(86'400);
    edited.estimatedMinutes = 45;
    edited.priority = TaskPriority::high;
    edited.reminder = TaskReminder{};
    edited.blockingGroupID = DomainGroup::socialDistractions().id;
    edited.accumulatedFocusSeconds = 600;
    // What the editor does not own, changed in the copy, stays as stored.
    edited.status = TaskStatus::completed;
    edited.completedAt = AppFixture::start();
    edited.manualPosition = 99;
    edited.skipCount = 7;
    edited.startedAt.reset();
    edited.activeSegmentStartedAt.reset();
    edited.lastSkippedAt = AppFixture::start();
    edited.createdAt = AppFixture::start();
    const Instant now = scene.later();

    // With TimeSpent::replace, the edited 600 s overwrite the stored 125.5. The segment fields
    // stay as stored, so the save does not close the running segment.
    await(scene.model->tasks().saveTask(edited, TimeSpent::replace));

    expectRecorded(scene, 0, "task.update", MutationSource::user, stored.id);
    FocusTask expected = stored;
    // The title is stored with its spaces, unlike addTask, which trims. A blank title is still
    // refused, as the failing-save test shows.
    expected.title = " New title ";
    expected.notes = edited.notes;
    expected.plannedDay = edited.plannedDay;
    expected.scheduledStart = edited.scheduledStart;
    expected.estimatedMinutes = edited.estimatedMinutes;
    expected.priority = edited.priority;
    expected.reminder = edited.reminder;
    expected.blockingGroupID = edited.blockingGroupID;
    expected.accumulatedFocusSeconds = 600;
    expected.updatedAt = now;
    EXPECT_EQ(scene.stored().tasks, std::vector{expected});
    // A successful save closes the editor that was open on this task and shows no reminder
    // warning.
    EXPECT_FALSE(scene.model->published().selectedTask());
    EXPECT_FALSE(scene.model->published().reminderWarning());
}

TEST(AppTaskActions, ASaveClosesOnlyTheEditorItCameFrom) {
    const FocusTask stored = taskOn("Draft", monday, 0);
    ActionScene scene(stateWith({stored}));
    scene.model->setSelectedTask(stored);
    FocusTask edited = stored;
    edited.title = "Renamed";

    // The future is not awaited yet, so the selection changes below happen while the save is in
    // flight.
    QFuture<void> saving = scene.model->tasks().saveTask(edited);
    // The editor closed at once, and the user opened the task again before
    // the save was stored: the save leaves that editor open.
    scene.model->setSelectedTask(std::nullopt);
    scene.model->setSelectedTask(stored);
    await(saving);

    EXPECT_EQ(scene.stored().tasks.at(0).title, "Renamed");
    // The reopened editor still holds the task as it was opened, with the old title, not the saved
    // copy.
    EXPECT_EQ(scene.model->published().selectedTask(), stored);
}

TEST(AppTaskActions, SaveTaskKeepsTheStoredTimeSpentUnlessTheUserChangedIt) {
    struct Case {
        const char* name;
        TimeSpent timeSpent;
        bool pausedWhileEditing;
    };
    const std::vector<Case> cases{
        {"unchanged, running", TimeSpent::keepStored, false},
        {"unchanged, paused from the tray meanwhile", TimeSpent::keepStored, true},
        {"set by the user", TimeSpent::replace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusTask stored = runningTask("Draft", 30);
        // 100.75 s is one whole minute plus 40.75 s. With keepStored, the 60.0 that the editor
        // copy carries must not overwrite it.
        stored.accumulatedFocusSeconds = 100.75; // seconds past the last whole minute
        ActionScene scene(stateWith({stored}));
        // The editor opens on a copy that shows whole minutes.
        FocusTask edited = scene.model->derived().tasks()[0];
        edited.title = "Renamed";
        // Only the replace case carries a real change: 1,200 s, which is 20 minutes.
        edited.accumulatedFocusSeconds = c.timeSpent == TimeSpent::replace ? 1200.0 : 60.0;
        if (c.pausedWhileEditing) {
            // Pausing 45 s later folds the open segment into the file's accumulated seconds. The
            // file then differs from the copy the editor was opened on, and keepStored must take
            // the newer value.
            scene.later(45);
            await(scene.model->tasks().pauseRunningTask());
        }
        // Read after any pause, so the expectation follows the file the save meets rather than the
        // one the editor saw.
        const FocusTask atSave = scene.stored().tasks[0];
        scene.later();

        await(scene.model->tasks().saveTask(edited, c.timeSpent));

        const FocusTask saved = scene.stored().tasks[0];
        EXPECT_EQ(saved.title, "Renamed");
        EXPECT_EQ(saved.accumulatedFocusSeconds,
                  c.timeSpent == TimeSpent::replace ? 1200.0 : atSave.accumulatedFocusSeconds);
        // Status and segment start are never taken from the edit: a task paused in the meantime
        // stays paused, with no open segment.
        EXPECT_EQ(saved.status, atSave.status);
        EXPECT_EQ(saved.activeSegmentStartedAt, atSave.activeSegmentStartedAt);
    }
}

TEST(AppTaskActions, SaveTaskShowsAReminderWarningUntilAnotherWarningReplacesIt) {
    auto withReminder = [](const char* title) {
        FocusTask task = taskOn(title, monday, 0);
        task.scheduledStart = AppFixture::start().advanced(3600);
        task.reminder = TaskReminder{};
        return task;
    };
    const FocusTask first = withReminder("First");
    const FocusTask second = withReminder("Second");
    ActionScene scene(stateWith({first, second}));
    auto& notifications = *scene.fixture.notifications;

    // What the start scheduled of the stored tasks is not this test's.
    notifications.pending.clear();
    const std::string denied = reminderMessage(ReminderWarning::permissionDenied());
    // With authorization denied, the save is still stored (revision 1). Nothing is scheduled, and
    // the permission message is shown.
    notifications.status = ReminderAuthorization::denied;
    await(scene.model->tasks().saveTask(first));
    EXPECT_EQ(scene.model->published().reminderWarning(), denied);
    EXPECT_EQ(scene.stored().revision, 1);
    EXPECT_TRUE(notifications.pending.empty());

    // A save whose reminders schedule fine leaves the warning shown.
    notifications.status = ReminderAuthorization::authorized;
    // This save schedules fine, yet the earlier warning remains, because only a new warning
    // replaces it.
    await(scene.model->tasks().saveTask(second));
    EXPECT_EQ(scene.model->published().reminderWarning(), denied);
    // Only second's requests are pending: first's were never scheduled, and the list was cleared
    // above.
    EXPECT_EQ(notifications.pendingRequests(), ReminderPlanner::requests(second));

    // Set so that the fake's scheduling fails on this save, as the expected scheduling-failed
    // warning shows. The save is still stored, bringing the revision to 3.
    notifications.failAfter = 0;
    await(scene.model->tasks().saveTask(first));
    EXPECT_EQ(scene.model->published().reminderWarning(),
              "The task was saved, but its reminder could not be scheduled.");
    EXPECT_EQ(scene.stored().revision, 3);
}

// Before, reminders were planned only when a task was saved in the editor: a
// task with its reminder on that another program wrote, that a restore
// brought back, or whose requests "Pending Reminders.json" lost showed
// "Reminder on" and never fired, and the requests of tasks gone stayed.
TEST(AppTaskActions, TheStoredRemindersAreScheduledAtStartAndAfterARestore) {
    // Each task is 30 minutes long, with a reminder ten minutes before its start. startsIn is in
    // seconds from the fixture's start and is negative for a start already past.
    const auto withReminder = [](const char* title, double startsIn,
                                 TaskStatus status = TaskStatus::pending) {
        FocusTask task = taskOn(title, monday, 0, status);
        task.scheduledStart = AppFixture::start().advanced(startsIn);
        task.estimatedMinutes = 30;
        task.reminder = TaskReminder{.remindTenMinutesBefore = true};
        return task;
    };
    const FocusTask ahead = withReminder("Ahead", 3600);
    const FocusTask done = withReminder("Done", 3600, TaskStatus::completed);
    // Of these tasks, only Ahead should keep planned requests. Done is completed, Off has its
    // reminder disabled, Past started 7,200 s ago, and Gone is never written to the file.
    FocusTask off = withReminder("Off", 3600);
    off.reminder->isEnabled = false;
    const FocusTask past = withReminder("Past", -7200);
    const FocusTask gone = withReminder("Gone", 3600);
    AppFixture fixture;
    fixture.writeState(stateWith({ahead, done, off, past}));
    auto& notifications = *fixture.notifications;
    // What "Pending Reminders.json" held: another schedule of "Ahead", the
    // requests of tasks that want none or are gone, and one of "Past" that
    // came due while the app was closed (the backend shows it).
    FocusTask earlier = ahead;
    earlier.scheduledStart = AppFixture::start().advanced(600);
    // Past's last request is expected to survive recovery, listed ahead of Ahead's requests.
    ReminderRequest due = ReminderPlanner::requests(past).back();
    // Each stale task is planned as if it were pending and enabled, so ReminderPlanner yields
    // requests for it even though the stored copy wants none.
    for (const FocusTask& task : {earlier, done, off, gone}) {
        FocusTask planned = task;
        planned.status = TaskStatus::pending;
        planned.reminder->isEnabled = true;
        for (const ReminderRequest& request : ReminderPlanner::requests(planned)) {
            // Keyed by request id, so a later request with the same id replaces an earlier one.
            notifications.pending.insert_or_assign(request.id, request);
        }
    }
    notifications.pending.insert_or_assign(due.id, due);
    const auto model = fixture.compose();

    // Recovery is expected to cancel the stale requests, leave the due one and schedule Ahead's
    // current ones, with no warning.
    await(model->heartbeat().recover());

    std::vector<ReminderRequest> expected = ReminderPlanner::requests(ahead);
    expected.insert(expected.begin(), due);
    EXPECT_EQ(notifications.pendingRequests(), expected);
    EXPECT_FALSE(model->published().reminderWarning());

    // A restore brings its own tasks: theirs are scheduled, and the tasks it
    // took away lose theirs.
    const FocusTask restored = withReminder("Restored", 7200);
    const std::filesystem::path backup = fixture.folder / "Backup.json";
    LocalStore(backup).save(stateWith({restored, done}));
    await(model->backups().restoreBackup(backup));
    // The streamed error text explains a failed restore in the test output.
    ASSERT_FALSE(model->published().editorError()) << *model->published().editorError();
    EXPECT_EQ(notifications.pendingRequests(), ReminderPlanner::requests(restored));

    // Nothing to do when the requests are as planned: no call changes them.
    notifications.calls.clear();
    await(model->heartbeat().recover());
    // A second recover with nothing changed makes no call whose name starts with cancel or
    // schedule.
    for (const std::string& call : notifications.calls) {
        EXPECT_FALSE(call.starts_with("cancel") || call.starts_with("schedule")) << call;
    }
}

TEST(AppTaskActions, ReminderMessagesNameTheWarning) {
    // The denied text asks the user to start the desktop's notification service. The
    // scheduling-failed text leaves out the detail passed in ("bus error").
    EXPECT_EQ(reminderMessage(ReminderWarning::permissionDenied()),
              "No notification service answered, so reminders cannot show. Start your "
              "desktop's notification service, then save the task again.");
    EXPECT_EQ(reminderMessage(ReminderWarning::schedulingFailed("bus error")),
              "The task was saved, but its reminder could not be scheduled.");
}

TEST(AppTaskActions, ASaveThatFailsStoresNothingAndPlansNoReminder) {
    struct Case {
        const char* name;
        // Changes the edited copy (or the file behind the model's back).
        std::function<void(FocusTask&, ActionScene&)> arrange;
        std::string error;
    };
    const std::vector<Case> cases{
        {"the task no longer exists",
         [](FocusTask& edited, ActionScene&) { edited.id = Uuid::random(); }, taskGone},
        {"a blank title", [](FocusTask& edited, ActionScene&) { edited.title = " \n "; },
         "Enter a task title."},
        {"an estimate over a day",
         [](FocusTask& edited, ActionScene&) { edited.estimatedMinutes = 1441; },
         "Estimated time cannot be negative."},
        {"the file changed meanwhile",
         [](FocusTask&, ActionScene& scene) {
             // Bumps the file's revision without the model knowing. The model's expected revision
             // 0 then no longer matches, and both numbers appear in the message.
             LocalStore(scene.fixture.stateFile()).updateAtomically([](PersistedState& state) {
                 state.revision += 1;
             });
         },
         "The task list changed. Refresh and try again (expected revision 0, current 1)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusTask stored = taskOn("Draft", monday, 0);
        // The stored task has a reminder, so any save that reached scheduling would leave a call
        // in the fake.
        stored.scheduledStart = AppFixture::start().advanced(3600);
        stored.reminder = TaskReminder{};
        ActionScene scene(stateWith({stored}));
        // The start scheduled the stored reminder; the save is what counts.
        scene.fixture.notifications->calls.clear();
        scene.model->setSelectedTask(stored);
        FocusTask edited = stored;
        edited.notes = "Changed";
        c.arrange(edited, scene);
        const PersistedState before = scene.stored();

        await(scene.model->tasks().saveTask(edited));

        EXPECT_EQ(scene.model->published().editorError(), c.error);
        // Unlike a failed reorder, a failed save does not republish: the snapshot stays at
        // revision 0 even when the file has moved on to 1. The editor also stays open on the
        // stored task.
        EXPECT_EQ(scene.stored(), before);
        EXPECT_EQ(scene.model->published().taskSnapshot().revision, 0);
        EXPECT_EQ(scene.model->published().selectedTask(), stored);
        EXPECT_TRUE(scene.fixture.notifications->calls.empty());
    }
}

TEST(AppTaskActions, EditsOfATaskThatNoLongerExistsChangeNothing) {
    using Act = std::function<QFuture<void>(AppModel&, const FocusTask&)>;
    // Each action is given a task with its own id, which is absent from the store.
    const std::vector<std::pair<const char*, Act>> cases{
        {"move", [](AppModel& m, const FocusTask& t) { return m.tasks().moveTask(t, tuesday); }},
        {"unschedule", [](AppModel& m, const FocusTask& t) { return m.tasks().unscheduleTask(t); }},
        {"complete", [](AppModel& m, const FocusTask& t) { return m.tasks().completeTask(t); }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        ActionScene scene(stateWith({taskOn("Kept", monday, 0)}));
        const PersistedState before = scene.stored();
        scene.later();

        await(act(*scene.model, taskOn("Ghost", monday, 1)));

        EXPECT_EQ(scene.model->published().editorError(), taskGone);
        EXPECT_EQ(scene.stored(), before);
        EXPECT_EQ(scene.model->derived().tasks(), before.tasks);
        // Even a refused edit moves the published now to the clock, and no notification call is
        // made.
        EXPECT_EQ(scene.model->published().now(), scene.fixture.clock.now());
        EXPECT_TRUE(scene.fixture.notifications->calls.empty());
    }
}

TEST(AppTaskActions, MoveTaskPutsTheTaskBehindTheOpenTasksOfItsNewDay) {
    struct Case {
        const char* name;
        LocalDay day;
        std::optional<std::int64_t> position;
        std::int64_t expected;
    };
    // The expected values fit "one past the largest manualPosition among the target day's open
    // tasks, counting the moved task's own 5". For tuesday that gives 5 + 1 = 6. For wednesday it
    // gives max(2, 8, 5) + 1 = 9, ignoring the completed 20. For monday it gives max(5, 1) + 1 =
    // 6. A given position, 3, is used as is.
    const std::vector<Case> cases{
        {"to a day without other open tasks", tuesday, std::nullopt, 6},
        {"behind the open tasks of the new day", wednesday, std::nullopt, 9},
        {"to the day it is on", monday, std::nullopt, 6},
        {"to a given position", tuesday, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusTask moved = taskOn("Moved", monday, 5);
        moved.scheduledStart = AppFixture::start().advanced(3600);
        ActionScene scene(
            stateWith({moved, taskOn("Early", monday, 1), taskOn("Wednesday", wednesday, 2),
                       taskOn("Wednesday too", wednesday, 8),
                       taskOn("Done", wednesday, 20, TaskStatus::completed)}));
        const Instant now = scene.later();

        await(scene.model->tasks().moveTask(moved, c.day, c.position));

        expectRecorded(scene, 0, "task.move", MutationSource::user, moved.id);
        const FocusTask stored = find(scene.stored().tasks, moved.id);
        EXPECT_EQ(stored.plannedDay, c.day);
        EXPECT_EQ(stored.manualPosition, c.expected);
        EXPECT_EQ(stored.updatedAt, now);
        // Moving keeps the task pending with its scheduledStart, and makes no notification call.
        EXPECT_EQ(stored.scheduledStart, moved.scheduledStart);
        EXPECT_EQ(stored.status, TaskStatus::pending);
        EXPECT_TRUE(scene.fixture.notifications->calls.empty());
    }
}

TEST(AppTaskActions, UnscheduleTaskClearsItsDayAndStartAndCancelsItsReminders) {
    FocusTask task = taskOn("Later", monday, 2);
    task.scheduledStart = AppFixture::start().advanced(3600);
    task.reminder = TaskReminder{};
    ActionScene scene(stateWith({task}));
    // Puts the task's requests into the fake directly, so the test can see them cancelled.
    scene.fixture.notifications->schedule(ReminderPlanner::requests(task));
    const Instant now = scene.later();

    await(scene.model->tasks().unscheduleTask(task));

    expectRecorded(scene, 0, "task.unschedule", MutationSource::user, task.id);
    const FocusTask stored = scene.stored().tasks[0];
    EXPECT_FALSE(stored.plannedDay);
    EXPECT_FALSE(stored.scheduledStart);
    // The manual position stays at 2; only the day and the start are cleared.
    EXPECT_EQ(stored.manualPosition, 2);
    EXPECT_EQ(stored.updatedAt, now);
    EXPECT_TRUE(scene.fixture.notifications->pending.empty());
}

TEST(AppTaskActions, ReorderTaskStampsTheDayAlsoWhenNothingMoves) {
    const FocusTask a = taskOn("A", monday, 0);
    const FocusTask b = taskOn("B", monday, 1);
    const FocusTask c = taskOn("C", monday, 2);
    const FocusTask done = taskOn("Done", monday, 3, TaskStatus::completed);
    const FocusTask elsewhere = taskOn("Elsewhere", tuesday, 0);
    struct Case {
        const char* name;
        Uuid dragged;
        Uuid target;
        std::vector<std::int64_t> positions; // of A, B, C, Done
    };
    // Dropping C on A puts C at A's 0 and shifts A and B to 1 and 2, while Done stays at 3.
    // Dropping a task on itself, or dragging a completed task, leaves the positions unchanged.
    // Both still record a transaction.
    const std::vector<Case> cases{
        {"the last dropped on the first", c.id, a.id, {1, 2, 0, 3}},
        {"a task dropped on itself", b.id, b.id, {0, 1, 2, 3}},
        {"a completed task", done.id, a.id, {0, 1, 2, 3}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ActionScene scene(stateWith({a, b, c, done, elsewhere}));
        const Instant now = scene.later();

        await(scene.model->tasks().reorderTask(row.dragged, row.target));

        expectRecorded(scene, 0, "task.reorder", MutationSource::user, row.dragged);
        const PersistedState stored = scene.stored();
        std::vector<std::int64_t> positions;
        // Done is checked too: the updatedAt stamp reaches every monday task, closed ones
        // included. The tuesday task stays untouched.
        for (const FocusTask& task : {a, b, c, done}) {
            positions.push_back(find(stored.tasks, task.id).manualPosition);
            EXPECT_EQ(find(stored.tasks, task.id).updatedAt, now) << task.title;
        }
        EXPECT_EQ(positions, row.positions);
        EXPECT_EQ(find(stored.tasks, elsewhere.id), elsewhere);
    }
}

TEST(AppTaskActions, AFailedReorderShowsTheStoreAsItNowIs) {
    const FocusTask a = taskOn("A", monday, 0);
    const FocusTask b = taskOn("B", monday, 1);
    ActionScene scene(stateWith({a, b}));
    // Renames the first task in the file and bumps it to revision 1 without the model knowing.
    LocalStore(scene.fixture.stateFile()).updateAtomically([](PersistedState& state) {
        state.tasks[0].title = "Renamed elsewhere";
        state.revision += 1;
    });

    await(scene.model->tasks().reorderTask(b.id, a.id));

    EXPECT_EQ(scene.model->published().editorError(),
              "The task list changed. Refresh and try again (expected revision 0, current 1).");
    // After the refusal the model republishes from the file, so revision 1 and the outside rename
    // show, and B keeps position 1.
    EXPECT_EQ(scene.model->published().taskSnapshot().revision, 1);
    EXPECT_EQ(scene.model->derived().tasks()[0].title, "Renamed elsewhere");
    EXPECT_EQ(scene.stored().tasks[1].manualPosition, 1);
}

TEST(AppTaskActions, CompleteTaskOfATaskThatIsNotRunningIsAPlainTransaction) {
    FocusTask paused = taskOn("Paused", monday, 0, TaskStatus::paused);
    paused.startedAt = AppFixture::start().advanced(-600);
    paused.accumulatedFocusSeconds = 300;
    paused.scheduledStart = AppFixture::start().advanced(3600);
    paused.reminder = TaskReminder{};
    ActionScene scene(stateWith({paused}));
    scene.fixture.notifications->schedule(ReminderPlanner::requests(paused));
    // The window was closed an hour ago: no heartbeat has moved the clock.
    const Instant now = scene.later(3600);

    await(scene.model->tasks().completeTask(paused));

    expectRecorded(scene, 0, "task.complete", MutationSource::user, paused.id);
    const FocusTask stored = scene.stored().tasks[0];
    EXPECT_EQ(stored.status, TaskStatus::completed);
    // completedAt is the clock's instant at the call, an hour after the scene started.
    EXPECT_EQ(stored.completedAt, now);
    EXPECT_EQ(stored.updatedAt, now);
    // The paused task's 300 s stay as they were, because there is no open segment to add.
    EXPECT_EQ(stored.accumulatedFocusSeconds, 300);
    EXPECT_TRUE(scene.fixture.notifications->pending.empty());
    // The blocking runner fake records no call for a task that is not running.
    EXPECT_EQ(scene.fixture.runner->calls(), 0);
}

TEST(AppTaskActions, CompleteTaskOfTheRunningTaskEndsItsFlexibleSession) {
    FocusTask task = taskOn("Focus", monday, 0);
    task.blockingGroupID = DomainGroup::socialDistractions().id;
    task.estimatedMinutes = 30;
    ActionScene scene(stateWith({task}));
    // The start is the first transaction (revision 1) and opens a session for the task's group.
    await(scene.model->tasks().startTask(task));
    ASSERT_TRUE(scene.model->published().blockingSessions().activeSession);
    // The running copy is taken from the derived tasks after the start.
    const FocusTask running = scene.model->derived().tasks()[0];
    const Instant now = scene.later(600);

    await(scene.model->tasks().completeTask(running));

    // The revision before this action is 1 because of the start. Completing a running task is
    // recorded with the app as its source.
    expectRecorded(scene, 1, "task.complete", MutationSource::app, task.id);
    const FocusTask stored = scene.stored().tasks[0];
    EXPECT_EQ(stored.status, TaskStatus::completed);
    EXPECT_EQ(stored.completedAt, now);
    // 600 s: the ten minutes the clock moved between the start and the completion.
    EXPECT_EQ(stored.accumulatedFocusSeconds, 600);
    EXPECT_FALSE(scene.model->published().blockingSessions().activeSession);
    // No domain of the group is left in the hosts text, and the last notification call cancels the
    // task's reminders by id.
    EXPECT_EQ(scene.fixture.hostsText().find("facebook.com"), std::string::npos);
    EXPECT_EQ(scene.fixture.notifications->calls.back(), "cancel " + task.id.text());
}

// ---- Focus ------------------------------------------------------------------

TEST(AppTaskActions, StartTaskRunsItsGroupForTheFullEstimate) {
    const Uuid seeded = DomainGroup::socialDistractions().id;
    struct Case {
        const char* name;
        std::optional<std::int64_t> estimate;
        std::optional<Uuid> group;
        TaskStatus status;
        std::optional<double> sessionLength;
    };
    // Session lengths are in seconds. No estimate gives 1,500 (25 minutes), and an estimate of 0
    // gives 60. A paused task with 45 minutes gets the full 2,700 again. A removed group or no
    // group gives no session, though the task still starts.
    const std::vector<Case> cases{
        {"no estimate", std::nullopt, seeded, TaskStatus::pending, 1500},
        {"an estimate of 0", 0, seeded, TaskStatus::pending, 60},
        {"resumed: the full estimate again", 45, seeded, TaskStatus::paused, 2700},
        {"a group that was removed", 45, Uuid::random(), TaskStatus::pending, std::nullopt},
        {"no group", 45, std::nullopt, TaskStatus::pending, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusTask task = taskOn("Focus", monday, 0, c.status);
        task.estimatedMinutes = c.estimate;
        task.blockingGroupID = c.group;
        ActionScene scene(stateWith({task}));
        // Strict mode is chosen before the start, and any session is expected to carry it.
        scene.model->setSelectedMode(SessionMode::strict);
        testing::published(*scene.model).setEditorError("An earlier failure");
        const Instant now = scene.later();

        // The paused case goes through resumeTask. Both paths are recorded as task.start with the
        // app as source.
        await(c.status == TaskStatus::paused ? scene.model->tasks().resumeTask(task)
                                             : scene.model->tasks().startTask(task));

        expectRecorded(scene, 0, "task.start", MutationSource::app, task.id);
        const FocusTask stored = scene.stored().tasks[0];
        EXPECT_EQ(stored.status, TaskStatus::active);
        EXPECT_EQ(stored.activeSegmentStartedAt, now);
        // A successful start clears the earlier error set above.
        EXPECT_FALSE(scene.model->published().editorError());
        const auto& session = scene.model->published().blockingSessions().activeSession;
        ASSERT_EQ(session.has_value(), c.sessionLength.has_value());
        if (session) {
            EXPECT_EQ(session->endsAt.secondsSince(session->startedAt), *c.sessionLength);
            EXPECT_EQ(session->startedAt, now);
            EXPECT_EQ(session->mode, SessionMode::strict);
        }
    }
}

TEST(AppTaskActions, AFailedStartShowsTheTaskAsTheStoreHoldsIt) {
    struct Case {
        const char* name;
        bool anotherActive;
        bool promptDismissed;
        std::string error;
    };
    const std::vector<Case> cases{
        {"the administrator prompt was dismissed", false, true,
         BlockingError::authorizationCancelled().message()},
        {"another task is running", true, false, "Finish or pause the active task first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusTask task = taskOn("Focus", monday, 1);
        task.blockingGroupID = DomainGroup::socialDistractions().id;
        std::vector<FocusTask> tasks{task};
        if (c.anotherActive) {
            tasks.push_back(runningTask("Other", 60));
        }
        ActionScene scene(stateWith(tasks));
        // Makes the runner fake act as if the administrator prompt were dismissed.
        scene.fixture.runner->setDismissing(c.promptDismissed);

        await(scene.model->tasks().startTask(task));

        EXPECT_EQ(scene.model->published().editorError(), c.error);
        const PersistedState stored = scene.stored();
        // Whatever the failure, the published revision and the derived tasks match the file, the
        // task stays pending and no session runs.
        EXPECT_EQ(scene.model->published().taskSnapshot().revision, stored.revision);
        EXPECT_EQ(scene.model->derived().tasks(), stored.tasks);
        EXPECT_EQ(find(stored.tasks, task.id).status, TaskStatus::pending);
        EXPECT_FALSE(scene.model->published().blockingSessions().activeSession);
    }
}

TEST(AppTaskActions, PauseAndSkipActOnTheRunningTask) {
    struct Case {
        const char* name;
        std::function<QFuture<void>(AppModel&)> act;
        const char* action;
        TaskStatus status;
        std::int64_t skipCount;
    };
    // Pause leaves the task paused. Skip returns it to pending and counts one skip.
    const std::vector<Case> cases{
        {"pause", [](AppModel& m) { return m.tasks().pauseRunningTask(); }, "task.pause",
         TaskStatus::paused, 0},
        {"skip", [](AppModel& m) { return m.tasks().skipRunningTask(); }, "task.skip",
         TaskStatus::pending, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusTask task = runningTask("Focus", 120);
        task.accumulatedFocusSeconds = 30;
        ActionScene scene(stateWith({task}));
        scene.later(60);

        await(c.act(*scene.model));

        expectRecorded(scene, 0, c.action, MutationSource::app, task.id);
        const FocusTask stored = scene.stored().tasks[0];
        EXPECT_EQ(stored.status, c.status);
        EXPECT_EQ(stored.skipCount, c.skipCount);
        // 30 stored s + 120 s the segment had at the start + 60 s the clock moved = 210 s, and the
        // open segment is closed.
        EXPECT_EQ(stored.accumulatedFocusSeconds, 30 + 120 + 60);
        EXPECT_FALSE(stored.activeSegmentStartedAt);
    }
}

TEST(AppTaskActions, PauseAndSkipAreRefusedWithoutARunningTaskOrDuringAStrictSession) {
    struct Case {
        const char* name;
        bool strictSession;
        std::string error;
    };
    const std::vector<Case> cases{
        {"nothing runs", false, "No task is currently active."},
        {"a strict session runs", true,
         "Strict sessions cannot be ended before their timer expires."},
    };
    for (const Case& c : cases) {
        // Each case runs for both pause and skip, four runs in all.
        for (const bool skip : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (skip ? ", skip" : ", pause"));
            FocusTask task = taskOn("Focus", monday, 0);
            task.blockingGroupID = DomainGroup::socialDistractions().id;
            ActionScene scene(stateWith({task}));
            if (c.strictSession) {
                scene.model->setSelectedMode(SessionMode::strict);
                // The strict start makes the task the running one, so the refusal comes from the
                // session, not from a missing task.
                await(scene.model->tasks().startTask(task));
                ASSERT_TRUE(scene.model->published().blockingSessions().activeSession);
            }
            const PersistedState before = scene.stored();
            // Captured after any start, so a refused action is checked against state that already
            // includes it.
            const auto published = scene.model->published().taskSnapshot().revision;

            await(skip ? scene.model->tasks().skipRunningTask()
                       : scene.model->tasks().pauseRunningTask());

            EXPECT_EQ(scene.model->published().editorError(), c.error);
            EXPECT_EQ(scene.stored(), before);
            EXPECT_EQ(scene.model->published().taskSnapshot().revision, published);
        }
    }
}

// ---- Proposals --------------------------------------------------------------

PlanningProposal proposalFor(const FocusTask& task, std::optional<LocalDay> from,
                             std::optional<LocalDay> to) {
    // A reschedule of task between two days, created a minute (60 s) before the start. The approve
    // test finds it among the pending proposals.
    return PlanningProposal{.kind = ProposalKind::reschedule,
                            .taskID = task.id,
                            .reason = "Too much on " + task.title,
                            .originalPlannedDay = from,
                            .suggestedPlannedDay = to,
                            .createdAt = AppFixture::start().advanced(-60)};
}

TEST(AppTaskActions, GenerateRecommendationsReplacesThePendingProposals) {
    struct Case {
        const char* name;
        std::int64_t estimate;
        std::size_t proposals;
    };
    // A 60-minute task needs no change, and a 600-minute one yields one proposal stamped now.
    // Either way the stored proposal is no longer pending, and the agent is recorded as source
    // with no task id.
    const std::vector<Case> cases{
        {"nothing needs to change", 60, 0},
        {"an overloaded day", 600, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusTask task = taskOn("Big", monday, 0);
        task.estimatedMinutes = c.estimate;
        PersistedState state = stateWith({task});
        state.proposals = {proposalFor(task, monday, tuesday)};
        ActionScene scene(state);
        const Instant now = scene.later();

        await(scene.model->tasks().generateRecommendations());

        expectRecorded(scene, 0, "proposals.generate", MutationSource::agent, std::nullopt);
        const auto pending = scene.model->derived().pendingProposals();
        ASSERT_EQ(pending.size(), c.proposals);
        for (const PlanningProposal& proposal : pending) {
            EXPECT_EQ(proposal.createdAt, now);
            EXPECT_EQ(proposal.taskID, task.id);
        }
    }
}

TEST(AppTaskActions, ApproveAndDismissHandleOneProposal) {
    const FocusTask task = taskOn("Heavy", monday, 0);
    PersistedState state = stateWith({task});
    state.proposals = {proposalFor(task, monday, tuesday)};
    struct Case {
        const char* name;
        bool approve;
        const char* action;
        ProposalStatus status;
        std::optional<LocalDay> day;
    };
    const std::vector<Case> cases{
        {"approve", true, "proposal.approve", ProposalStatus::approved, tuesday},
        {"dismiss", false, "proposal.dismiss", ProposalStatus::dismissed, monday},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(state);
        const PlanningProposal proposal = scene.model->derived().pendingProposals().at(0);
        scene.later();

        await(c.approve ? scene.model->tasks().approveProposal(proposal)
                        : scene.model->tasks().dismissProposal(proposal));

        expectRecorded(scene, 0, c.action, MutationSource::user, std::nullopt);
        EXPECT_EQ(scene.stored().proposals[0].status, c.status);
        // Approving moves the task to the suggested tuesday; dismissing leaves it on monday.
        EXPECT_EQ(scene.stored().tasks[0].plannedDay, c.day);
        EXPECT_TRUE(scene.model->derived().pendingProposals().empty());

        // Asked again with the same proposal: refused, after a refresh.
        await(c.approve ? scene.model->tasks().approveProposal(proposal)
                        : scene.model->tasks().dismissProposal(proposal));
        EXPECT_EQ(scene.model->published().editorError(),
                  "The recommendation was already handled.");
        EXPECT_EQ(scene.stored().revision, 1);
    }
}

TEST(AppTaskActions, HandlingAllProposalsGoesOnAfterAFailure) {
    const FocusTask first = taskOn("First", monday, 0);
    const FocusTask second = taskOn("Second", monday, 1);
    const FocusTask third = taskOn("Third", monday, 2);
    PersistedState state = stateWith({first, second, third});
    // The second task moved after its proposal was made.
    state.proposals = {proposalFor(first, monday, tuesday), proposalFor(second, tuesday, wednesday),
                       proposalFor(third, monday, wednesday)};
    struct Case {
        const char* name;
        bool approve;
        std::vector<ProposalStatus> statuses;
        std::int64_t revision;
        std::optional<std::string> error;
    };
    // Each handled proposal is its own transaction. Approving all stores first and third (revision
    // 2), keeps the second pending and shows its error. Dismissing needs no day to match, so all
    // three go, reaching revision 3 with no error.
    const std::vector<Case> cases{
        {"approve all",
         true,
         {ProposalStatus::approved, ProposalStatus::pending, ProposalStatus::approved},
         2,
         RecommendationError::taskChanged().message()},
        {"dismiss all",
         false,
         {ProposalStatus::dismissed, ProposalStatus::dismissed, ProposalStatus::dismissed},
         3,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene(state);
        scene.later();

        await(c.approve ? scene.model->tasks().approveAllProposals()
                        : scene.model->tasks().dismissAllProposals());

        const PersistedState stored = scene.stored();
        std::vector<ProposalStatus> statuses;
        for (const PlanningProposal& proposal : stored.proposals) {
            statuses.push_back(proposal.status);
        }
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(stored.revision, c.revision);
        EXPECT_EQ(scene.model->published().taskSnapshot().revision, c.revision);
        EXPECT_EQ(scene.model->published().editorError(), c.error);
    }
}

} // namespace
} // namespace kestrelane
