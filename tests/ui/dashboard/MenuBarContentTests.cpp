#include "DashboardTesting.h"
#include "dashboard/MenuBarContent.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::await;
using testing::RecoveredFixture;
using testing::settle;
using testing::waitUntil;

// The menu as a person sees it: the shown items, separators as "---".
QStringList shownItems(const QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible()) {
            items << (action->isSeparator() ? QStringLiteral("---") : action->text());
        }
    }
    return items;
}

FocusTask taskIn(TaskStatus status, double focusedSeconds) {
    FocusTask task = testing::makeTask("Write & review", std::nullopt, AppFixture::start());
    task.status = status;
    task.accumulatedFocusSeconds = focusedSeconds;
    return task;
}

void showTasks(AppModel& model, std::vector<FocusTask> tasks) {
    PersistedState state = *model.taskSnapshot().state;
    state.tasks = std::move(tasks);
    model.setTaskSnapshot(TaskStoreSnapshot(state));
}

void startSession(testing::RecoveredFixture& fixture, SessionMode mode) {
    fixture.model->setSelectedMode(mode);
    await(fixture.model->start());
    ASSERT_TRUE(fixture.model->engine().activeSession);
}

TEST(MenuBarContent, ShowsTheItemsOfEachState) {
    struct Case {
        const char* name;
        std::optional<TaskStatus> task;
        std::optional<SessionMode> session;
        QStringList items;
    };
    const Case cases[] = {
        {"idle",
         std::nullopt,
         std::nullopt,
         {"Open Kestrelane", "---", "Protection Off", "---", "Quit"}},
        {"active task",
         TaskStatus::active,
         std::nullopt,
         {"Open Kestrelane", "---", "Write && review", "01:02:05 focused", "Pause Task",
          "Complete Task", "---", "Protection Off", "---", "Quit"}},
        {"paused task",
         TaskStatus::paused,
         std::nullopt,
         {"Open Kestrelane", "---", "Write && review", "01:02:05 focused", "Resume Task", "---",
          "Protection Off", "---", "Quit"}},
        {"flexible session",
         std::nullopt,
         SessionMode::flexible,
         {"Open Kestrelane", "---", "25:00 remaining", "Flexible mode", "End Session", "---",
          "Quit"}},
        {"strict session",
         std::nullopt,
         SessionMode::strict,
         {"Open Kestrelane", "---", "25:00 remaining", "Strict mode", "---", "Quit"}},
        {"both",
         TaskStatus::active,
         SessionMode::flexible,
         {"Open Kestrelane", "---", "Write && review", "01:02:05 focused", "Pause Task",
          "Complete Task", "---", "25:00 remaining", "Flexible mode", "End Session", "---",
          "Quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveredFixture fixture;
        MenuBarContent content(*fixture.model, {});
        const QList<QAction*> made = content.menu()->actions();
        if (c.task) {
            showTasks(*fixture.model, {taskIn(*c.task, 3725)});
        }
        if (c.session) {
            startSession(fixture, *c.session);
        }
        settle();
        EXPECT_EQ(shownItems(*content.menu()), c.items);
        // The same fourteen items, only shown or hidden.
        EXPECT_EQ(content.menu()->actions(), made);
        EXPECT_EQ(made.size(), 14);
    }
}

TEST(MenuBarContent, WritesTheFocusedTimeInTheModelsClockFormat) {
    RecoveredFixture fixture;
    MenuBarContent content(*fixture.model, {});
    const std::pair<double, const char*> cases[] = {
        {3725, "01:02:05 focused"},
        {59.9, "00:59 focused"},
        {0, "00:00 focused"},
    };
    for (const auto& [seconds, text] : cases) {
        showTasks(*fixture.model, {taskIn(TaskStatus::paused, seconds)});
        settle();
        EXPECT_EQ(shownItems(*content.menu()).at(3), QString::fromUtf8(text));
    }
    // A completed task is no task in focus.
    showTasks(*fixture.model, {taskIn(TaskStatus::completed, 10)});
    settle();
    EXPECT_EQ(shownItems(*content.menu()).at(2), QStringLiteral("Protection Off"));
}

TEST(MenuBarContent, CommandsCallTheModelAndTheShell) {
    PersistedState state = PersistedState::initial();
    state.tasks = {testing::makeTask("Write report", std::nullopt, AppFixture::start())};
    RecoveredFixture fixture(state);
    AppModel& model = *fixture.model;
    int opened = 0;
    int quitted = 0;
    MenuBarContent content(model, {[&] { ++opened; }, [&] { ++quitted; }});
    const auto trigger = [&](const QString& text) {
        for (QAction* action : content.menu()->actions()) {
            if (action->isVisible() && action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    };
    const auto statusOfTask = [&] { return model.tasks().at(0).status; };

    await(model.startTask(model.tasks().at(0)));
    settle();
    trigger(QStringLiteral("Pause Task"));
    ASSERT_TRUE(waitUntil([&] { return statusOfTask() == TaskStatus::paused; }));
    settle();
    trigger(QStringLiteral("Resume Task"));
    ASSERT_TRUE(waitUntil([&] { return statusOfTask() == TaskStatus::active; }));
    settle();
    trigger(QStringLiteral("Complete Task"));
    ASSERT_TRUE(waitUntil([&] { return statusOfTask() == TaskStatus::completed; }));

    startSession(fixture, SessionMode::flexible);
    settle();
    trigger(QStringLiteral("End Session"));
    ASSERT_TRUE(waitUntil([&] { return !model.engine().activeSession; }));

    trigger(QStringLiteral("Open Kestrelane"));
    trigger(QStringLiteral("Quit"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quitted, 1);
    EXPECT_FALSE(model.editorError());
}

} // namespace
} // namespace kestrelane
