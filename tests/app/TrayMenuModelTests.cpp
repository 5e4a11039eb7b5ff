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

const Instant t0 = AppFixture::start();

FocusTask taskInFocus(TaskStatus status) {
    FocusTask task = makeTask("Write report", std::nullopt, t0);
    task.status = status;
    task.accumulatedFocusSeconds = 75;
    if (status == TaskStatus::active) {
        task.activeSegmentStartedAt = t0;
    }
    return task;
}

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
        TrayPresentation shown;
    };
    const QString flexible = QStringLiteral("Flexible mode");
    const Case cases[] = {
        {"nothing", std::nullopt, SessionEngineState{}, {{false, ""}, {}, false}},
        {"a running task: its time runs on",
         taskInFocus(TaskStatus::active),
         SessionEngineState{},
         {{false, "01:45"},
          {Task{"Write report", "01:45 focused", true, false}, std::nullopt},
          true}},
        {"a paused task's time stands still, and names the tray over a session",
         taskInFocus(TaskStatus::paused),
         session(SessionMode::flexible),
         {{true, "01:15"},
          {Task{"Write report", "01:15 focused", false, true},
           Session{"24:30 remaining", flexible, true}},
          false}},
        {"a strict session cannot end early",
         std::nullopt,
         session(SessionMode::strict),
         {{true, "24:30"}, {std::nullopt, Session{"24:30 remaining", "Strict mode", false}}, true}},
        {"a session past its end",
         std::nullopt,
         [] {
             SessionEngineState over = session(SessionMode::flexible);
             over.activeSession->endsAt = t0;
             return over;
         }(),
         {{true, "00:00"}, {std::nullopt, Session{"00:00 remaining", flexible, true}}, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trayPresentation(c.inFocus, c.sessions, t0.advanced(30)), c.shown) << c.name;
    }
}

TEST(TrayMenuModel, RefreshesForTheTasksAndTheSessionsAndTheClockOnlyWhileATimeRuns) {
    AppFixture fixture;
    const auto model = fixture.compose();
    TrayMenuModel tray(*model);
    int heard = 0;
    QObject::connect(&tray, &PageModel::changed, [&heard] { ++heard; });

    testing::published(*model).setNow(t0.advanced(1));
    testing::published(*model).setProtectionError(std::string("Protection needs attention."));
    EXPECT_EQ(heard, 0);

    PersistedState stored = PersistedState::initial();
    stored.tasks = {taskInFocus(TaskStatus::paused)};
    testing::published(*model).setTaskSnapshot(TaskStoreSnapshot(stored));
    EXPECT_EQ(heard, 1);
    ASSERT_TRUE(tray.task());
    EXPECT_EQ(tray.task()->title, "Write report");

    testing::published(*model).setBlockingSessions(session(SessionMode::strict));
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(tray.at(t0).label, (TrayLabel{true, "01:15"}));
    testing::published(*model).setNow(t0.advanced(2));
    EXPECT_EQ(heard, 2) << "a paused task's time stands still";

    // The session's countdown runs once the task is done.
    stored = PersistedState::initial();
    testing::published(*model).setTaskSnapshot(TaskStoreSnapshot(std::move(stored)));
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(tray.at(t0).label, (TrayLabel{true, "25:00"}));
    testing::published(*model).setNow(t0.advanced(3));
    EXPECT_EQ(heard, 4);
}

} // namespace
} // namespace kestrelane
