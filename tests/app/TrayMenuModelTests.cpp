/*
 * Tests the tray in three layers. trayPresentation turns the task in focus, the blocking-session
 * state and a moment in time into a label, a menu state and a flag saying whether the shown time
 * moves with the clock. trayMenuRows flattens that menu state into lines, commands and separators.
 * TrayMenuModel is fed through an AppModel's published state and emits changed when the tasks or
 * sessions change, and on clock ticks only while the shown time runs. The cases share t0, a task
 * with 75 focused seconds and a 1500-second session.
 */
#include "app/SessionEngineState.h"
#include "app/TrayMenuModel.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/store/TaskStoreSnapshot.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::makeTask;

// All times derive from this: sessions end 1500 seconds after it, and presentations are mostly
// read 30 seconds later.
const Instant t0 = AppFixture::start();

// The task already holds 75 focused seconds, and an active one also has a segment running since
// t0. Read at t0+30, an active task shows 01:45 (75+30=105 s) while a paused one stays at 01:15.
FocusTask taskInFocus(TaskStatus status) {
    FocusTask task = makeTask("Write report", std::nullopt, t0);
    task.status = status;
    task.accumulatedFocusSeconds = 75;
    if (status == TaskStatus::active) {
        task.activeSegmentStartedAt = t0;
    }
    return task;
}

// Protection is active and the session runs from t0 to t0+1500 s. Read at t0+30 that leaves 1470
// s, shown as 24:30.
SessionEngineState session(SessionMode mode) {
    SessionEngineState sessions;
    sessions.protectionStatus = ProtectionStatus::active;
    sessions.activeSession =
        BlockSession{.mode = mode, .startedAt = t0, .endsAt = t0.advanced(1500)};
    return sessions;
}

TEST(TrayMenuModel, ShowsTheTaskInFocusElseTheSessionAndFollowsTheClockWhileOneRuns) {
    using Task = TrayMenuState::Task;
    using Session = TrayMenuState::Session;
    struct Case {
        const char* name;
        std::optional<FocusTask> inFocus;
        SessionEngineState sessions;
        // shown holds the label (protection flag, short text, multi-line summary), the menu state
        // (task part, session part) and whether the shown time follows the clock.
        TrayPresentation shown;
    };
    const QString flexible = QStringLiteral("Flexible mode");
    const QString blocking = QStringLiteral("Blocking active");
    // The last field is true when the label's time moves: a running task or a session countdown. A
    // paused task names the label with its still time even while a session runs, so that case
    // needs no ticks.
    const Case cases[] = {
        {"nothing", std::nullopt, SessionEngineState{}, {{false, "", "Kestrelane"}, {}, false}},
        {"a running task: its time runs on",
         taskInFocus(TaskStatus::active),
         SessionEngineState{},
         {{false, "01:45", "Kestrelane\nWrite report: 01:45 focused"},
          {Task{"Write report", "01:45 focused", true, false}, std::nullopt},
          true}},
        {"a paused task's time stands still, and names the tray over a session",
         taskInFocus(TaskStatus::paused),
         session(SessionMode::flexible),
         {{true, "01:15",
           "Kestrelane\nWrite report (paused): 01:15 focused\n24:30 remaining \u00b7 Blocking "
           "active"},
          {Task{"Write report", "01:15 focused", false, true},
           Session{"24:30 remaining", flexible, true, blocking, ProtectionLevel::active}},
          false}},
        {"a strict session cannot end early",
         std::nullopt,
         session(SessionMode::strict),
         {{true, "24:30", "Kestrelane\n24:30 remaining \u00b7 Blocking active"},
          {std::nullopt,
           Session{"24:30 remaining", "Strict mode", false, blocking, ProtectionLevel::active}},
          true}},
        {"a session past its end",
         std::nullopt,
         [] {
             SessionEngineState over = session(SessionMode::flexible);
             // Ending at t0 puts the read at t0+30 past the end, and the remaining time is held at
             // 00:00 instead of going negative.
             over.activeSession->endsAt = t0;
             return over;
         }(),
         {{true, "00:00", "Kestrelane\n00:00 remaining \u00b7 Blocking active"},
          {std::nullopt,
           Session{"00:00 remaining", flexible, true, blocking, ProtectionLevel::active}},
          true}},
    };
    for (const Case& c : cases) {
        // Every case is read at t0+30, so all the times above include those 30 seconds.
        EXPECT_EQ(trayPresentation(c.inFocus, c.sessions, t0.advanced(30)), c.shown) << c.name;
    }
}

// One row per fact: the task's lines and commands, then the session's lines,
// whether its websites are blocked and "End Session", or "Protection Off".
TEST(TrayMenuModel, MakesOneRowPerFactAndCommand) {
    using Kind = TrayMenuRow::Kind;
    using Look = TrayMenuRow::Look;
    // A row as "text" (lines), "[text]" (commands) or "---".
    const auto read = [](const TrayMenuState& state) {
        // Flattening to strings lets one comparison cover the order and kind of all rows; look and
        // level are checked separately below.
        QStringList rows;
        for (const TrayMenuRow& row : trayMenuRows(state)) {
            switch (row.kind) {
            case Kind::separator:
                rows << QStringLiteral("---");
                break;
            case Kind::command:
                rows << QStringLiteral("[") + row.text + QStringLiteral("]");
                break;
            case Kind::line:
                rows << row.text;
                break;
            }
        }
        return rows;
    };
    // With no task and no session, the menu keeps only the open and quit commands and a line
    // saying protection is off.
    EXPECT_EQ(read({}),
              (QStringList{"[Open Kestrelane]", "---", "Protection Off", "---", "[Quit]"}));
    const SessionEngineState applying = [] {
        SessionEngineState sessions = session(SessionMode::flexible);
        // Protection is off while work is still applying, so the protection row reads "Applying
        // protection…" and its level is waiting rather than active.
        sessions.protectionStatus = ProtectionStatus::off;
        sessions.protectionWork = ProtectionWork::applying;
        return sessions;
    }();
    const TrayPresentation both =
        trayPresentation(taskInFocus(TaskStatus::active), applying, t0.advanced(30));
    EXPECT_EQ(
        read(both.menu),
        (QStringList{"[Open Kestrelane]", "---", "Write report", "01:45 focused", "[Pause Task]",
                     "[Complete Task]", "---", "24:30 remaining", "Flexible mode",
                     "Applying protection\u2026", "[End Session]", "---", "[Quit]"}));
    const std::vector<TrayMenuRow> rows = trayMenuRows(both.menu);
    // Counting in the list above, rows[2] is the task title, shown as a heading, and rows[9] is
    // the protection line.
    EXPECT_EQ(rows[2].look, Look::heading);
    EXPECT_EQ(rows[9].look, Look::protection);
    EXPECT_EQ(rows[9].level, ProtectionLevel::waiting);
    // With no session the protection line's level is ready.
    EXPECT_EQ(trayMenuRows({}).at(2).look, Look::protection);
    EXPECT_EQ(trayMenuRows({}).at(2).level, ProtectionLevel::ready);

    // A strict session gets no End Session command, and a paused task offers only Resume Task.
    const TrayPresentation paused = trayPresentation(taskInFocus(TaskStatus::paused),
                                                     session(SessionMode::strict), t0.advanced(30));
    EXPECT_EQ(
        read(paused.menu),
        (QStringList{"[Open Kestrelane]", "---", "Write report", "01:15 focused", "[Resume Task]",
                     "---", "24:30 remaining", "Strict mode", "Blocking active", "---", "[Quit]"}));
}

TEST(TrayMenuModel, RefreshesForTheTasksAndTheSessionsAndTheClockOnlyWhileATimeRuns) {
    AppFixture fixture;
    const auto model = fixture.compose();
    TrayMenuModel tray(*model);
    int heard = 0;
    // heard counts changed signals, so each expectation below pins how many signals each
    // publication caused.
    QObject::connect(&tray, &PageModel::changed, [&heard] { ++heard; });

    // Neither a clock tick with nothing running nor a protection error changes what the tray
    // shows, so no signal is emitted.
    testing::published(*model).setNow(t0.advanced(1));
    testing::published(*model).setProtectionError(std::string("Protection needs attention."));
    EXPECT_EQ(heard, 0);

    PersistedState stored = PersistedState::initial();
    stored.tasks = {taskInFocus(TaskStatus::paused)};
    // Publishing the tasks makes the paused task the tray's task, which is one signal.
    testing::published(*model).setTaskSnapshot(TaskStoreSnapshot(stored));
    EXPECT_EQ(heard, 1);
    ASSERT_TRUE(tray.task());
    EXPECT_EQ(tray.task()->title, "Write report");

    // The session brings a second signal. The label still shows the paused task's 01:15, so the
    // tick to t0+2 emits nothing.
    testing::published(*model).setBlockingSessions(session(SessionMode::strict));
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(tray.at(t0).label.text, "01:15");
    testing::published(*model).setNow(t0.advanced(2));
    EXPECT_EQ(heard, 2) << "a paused task's time stands still";

    // The session's countdown runs once the task is done.
    stored = PersistedState::initial();
    // An empty task list leaves only the session, whose full 1500 s read at t0 shows 25:00. The
    // countdown now runs, so the tick to t0+3 emits a fourth signal.
    testing::published(*model).setTaskSnapshot(TaskStoreSnapshot(std::move(stored)));
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(tray.at(t0).label.text, "25:00");
    EXPECT_TRUE(tray.at(t0).label.protectionActive);
    testing::published(*model).setNow(t0.advanced(3));
    EXPECT_EQ(heard, 4);
}

} // namespace
} // namespace kestrelane
