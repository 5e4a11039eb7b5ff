#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "ui/dashboard/MenuBarContent.h"
#include "ui/shell/TrayIcon.h"
#include "ui/toolkit/TextStyle.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>
#include <algorithm>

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
    PersistedState state = *model.published().taskSnapshot().state;
    state.tasks = std::move(tasks);
    testing::published(model).setTaskSnapshot(TaskStoreSnapshot(state));
}

void startSession(testing::RecoveredFixture& fixture, SessionMode mode) {
    fixture.model->setSelectedMode(mode);
    await(fixture.model->blocking().startSession());
    ASSERT_TRUE(fixture.model->published().blockingSessions().activeSession);
}

TEST(MenuBarContent, ShowsTheItemsOfEachState) {
    struct Case {
        const char* name;
        std::optional<TaskStatus> task;
        std::optional<SessionMode> session;
        QStringList items;
        // The session's block is being written, or needs attention.
        std::optional<ProtectionWork> notInForce = std::nullopt;
        // The hosts file holds a block while no session runs.
        bool leftoverBlock = false;
    };
    const Case cases[] = {
        {"idle",
         std::nullopt,
         std::nullopt,
         {"Open Kestrelane", "---", "Protection Off", "---", "Quit"}},
        {"a block without a session",
         std::nullopt,
         std::nullopt,
         {"Open Kestrelane", "---", "Websites still blocked", "---", "Quit"},
         std::nullopt,
         true},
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
        {"flexible session, its block being written",
         std::nullopt,
         SessionMode::flexible,
         {"Open Kestrelane", "---", "25:00 remaining", "Flexible mode", "Applying protection\u2026",
          "End Session", "---", "Quit"},
         ProtectionWork::applying},
        {"strict session, its block missing",
         std::nullopt,
         SessionMode::strict,
         {"Open Kestrelane", "---", "25:00 remaining", "Strict mode", "Protection needs attention",
          "---", "Quit"},
         ProtectionWork::none},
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
        TrayIcon content(*fixture.model, {});
        const QList<QAction*> made = content.menu()->actions();
        if (c.task) {
            showTasks(*fixture.model, {taskIn(*c.task, 3725)});
        }
        if (c.session) {
            startSession(fixture, *c.session);
        }
        if (c.leftoverBlock) {
            SessionEngineState sessions = fixture.model->published().blockingSessions();
            sessions.leftoverBlock = true;
            testing::published(*fixture.model).setBlockingSessions(sessions);
        }
        if (c.notInForce) {
            SessionEngineState sessions = fixture.model->published().blockingSessions();
            sessions.protectionWork = *c.notInForce;
            sessions.protectionStatus = *c.notInForce == ProtectionWork::none
                                            ? ProtectionStatus::attentionRequired
                                            : ProtectionStatus::off;
            testing::published(*fixture.model).setBlockingSessions(sessions);
        }
        settle();
        EXPECT_EQ(shownItems(*content.menu()), c.items);
        // The same fifteen items, only shown or hidden.
        EXPECT_EQ(content.menu()->actions(), made);
        EXPECT_EQ(made.size(), 15);
    }
}

TEST(MenuBarContent, WritesTheFocusedTimeInTheModelsClockFormat) {
    RecoveredFixture fixture;
    TrayIcon content(*fixture.model, {});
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
    TrayIcon content(model, {[&] { ++opened; }, [&] { ++quitted; }});
    const auto trigger = [&](const QString& text) {
        for (QAction* action : content.menu()->actions()) {
            if (action->isVisible() && action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    };
    const auto statusOfTask = [&] { return model.derived().tasks().at(0).status; };

    await(model.tasks().startTask(model.derived().tasks().at(0)));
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
    ASSERT_TRUE(waitUntil([&] { return !model.published().blockingSessions().activeSession; }));

    trigger(QStringLiteral("Open Kestrelane"));
    trigger(QStringLiteral("Quit"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quitted, 1);
    EXPECT_FALSE(model.published().editorError());
}

TEST(MenuBarContent, TextLinesReadAsTextAndCannotBeChosen) {
    RecoveredFixture fixture;
    TrayIcon content(*fixture.model, {});
    QMenu& menu = *content.menu();
    menu.setPalette(testing::lightPalette());
    showTasks(*fixture.model, {taskIn(TaskStatus::active, 3725)});
    startSession(fixture, SessionMode::strict);
    settle();
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));

    const QStringList lines{"Write & review", "01:02:05 focused", "25:00 remaining", "Strict mode"};
    const QStringList commands{"Open Kestrelane", "Pause Task", "Complete Task", "Quit"};
    QAccessibleInterface* accessibleMenu = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(accessibleMenu, nullptr);
    QStringList readLines;
    QStringList readCommands;
    for (int i = 0; i < accessibleMenu->childCount(); ++i) {
        QAccessibleInterface* item = accessibleMenu->child(i);
        if (item->state().invisible || item->role() == QAccessible::Separator) {
            continue;
        }
        if (item->role() == QAccessible::StaticText) {
            readLines << item->text(QAccessible::Name);
            // Available, not announced as a dimmed command.
            EXPECT_FALSE(item->state().disabled) << item->text(QAccessible::Name).toStdString();
            EXPECT_EQ(item->parent(), accessibleMenu);
            EXPECT_FALSE(item->rect().isEmpty());
        } else {
            EXPECT_EQ(item->role(), QAccessible::MenuItem);
            readCommands << item->text(QAccessible::Name).remove(QLatin1Char('&'));
        }
    }
    EXPECT_EQ(readLines, lines);
    EXPECT_EQ(readCommands, commands);

    int triggered = 0;
    QObject::connect(&menu, &QMenu::triggered, [&] { ++triggered; });
    for (QAction* action : menu.actions()) {
        if (!action->isVisible() || action->isSeparator() ||
            !lines.contains(action->text().replace(QStringLiteral("&&"), QStringLiteral("&")))) {
            continue;
        }
        SCOPED_TRACE(action->text().toStdString());
        // Drawn as text, not greyed out: its darkest ink is the text colour.
        const auto* line = qobject_cast<QWidgetAction*>(action);
        ASSERT_NE(line, nullptr);
        const QImage drawn = line->defaultWidget()->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                darkest = std::min(darkest, qGray(drawn.pixel(x, y)));
            }
        }
        EXPECT_LT(darkest, 80);
        // A click neither chooses it nor closes the menu.
        const QPoint middle = menu.actionGeometry(action).center();
        QTest::mouseClick(&menu, Qt::LeftButton, {}, middle);
        EXPECT_TRUE(menu.isVisible());
    }
    EXPECT_EQ(triggered, 0);

    // The keys go from command to command.
    menu.setActiveAction(nullptr);
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(&menu, Qt::Key_Down);
        ASSERT_NE(menu.activeAction(), nullptr);
        EXPECT_TRUE(commands.contains(menu.activeAction()->text()))
            << menu.activeAction()->text().toStdString();
    }
    // The title stands out in the headline font.
    const auto* title = qobject_cast<QWidgetAction*>(menu.actions().at(2));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->defaultWidget()->font().weight(), textStyleFont(TextStyle::headline).weight());
    EXPECT_EQ(title->defaultWidget()->font().pointSizeF(),
              textStyleFont(TextStyle::headline).pointSizeF());
    menu.hide();
}

} // namespace
} // namespace kestrelane
