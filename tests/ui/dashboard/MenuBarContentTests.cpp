/*
 * Tests the tray menu and tooltip that TrayIcon builds over a recovered app model. Each test puts
 * the model into a state by publishing task snapshots or session engine state directly, or by
 * starting a real session. After settle it reads the menu's visible actions (separators as "---"),
 * its accessible tree, its keyboard navigation, its rendered image or the icon's tooltip. The
 * helpers build a task with a fixed title and focused time, publish a list of tasks, and start a
 * session in a chosen mode.
 */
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
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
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
            // Hidden actions are skipped; tests that must rule them out also compare the total
            // action count with the shown items.
            items << (action->isSeparator() ? QStringLiteral("---") : action->text());
        }
    }
    return items;
}

FocusTask taskIn(TaskStatus status, double focusedSeconds) {
    // The title contains "&", which a menu action's text must double as "&&" to show a literal
    // ampersand; the expected items use that doubled form.
    FocusTask task = testing::makeTask("Write & review", std::nullopt, AppFixture::start());
    task.status = status;
    task.accumulatedFocusSeconds = focusedSeconds;
    return task;
}

void showTasks(AppModel& model, std::vector<FocusTask> tasks) {
    // Copies the state currently published, replaces only its tasks and republishes it as a
    // snapshot, without going through the store.
    PersistedState state = *model.published().taskSnapshot().state;
    state.tasks = std::move(tasks);
    testing::published(model).setTaskSnapshot(TaskStoreSnapshot(state));
}

void startSession(testing::RecoveredFixture& fixture, SessionMode mode) {
    // The mode is set before starting, so the session takes it; an ASSERT inside a helper returns
    // only from the helper, not from the calling test.
    fixture.model->setSelectedMode(mode);
    await(fixture.model->blocking().startSession());
    ASSERT_TRUE(fixture.model->published().blockingSessions().activeSession);
}

// Each combination of task and session state gives exactly the listed rows, with no hidden actions
// left among them.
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
         {"Open Kestrelane", "---", "25:00 remaining", "Flexible mode", "Blocking active",
          "End Session", "---", "Quit"}},
        {"strict session",
         std::nullopt,
         SessionMode::strict,
         {"Open Kestrelane", "---", "25:00 remaining", "Strict mode", "Blocking active", "---",
          "Quit"}},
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
          "Complete Task", "---", "25:00 remaining", "Flexible mode", "Blocking active",
          "End Session", "---", "Quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveredFixture fixture;
        TrayIcon content(*fixture.model, {});
        if (c.task) {
            // 3725 seconds is 1 h 2 min 5 s, which shows as "01:02:05 focused".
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
        // notInForce overrides the engine's protection work: none goes with attentionRequired, and
        // applying with off, so the line reads "Protection needs attention" or "Applying
        // protection…" instead of "Blocking active".
        if (c.notInForce) {
            SessionEngineState sessions = fixture.model->published().blockingSessions();
            sessions.protectionWork = *c.notInForce;
            sessions.protectionStatus = *c.notInForce == ProtectionWork::none
                                            ? ProtectionStatus::attentionRequired
                                            : ProtectionStatus::off;
            testing::published(*fixture.model).setBlockingSessions(sessions);
        }
        settle();
        // Exactly the rows shown: nothing hidden behind them.
        EXPECT_EQ(shownItems(*content.menu()), c.items);
        // Equal counts prove that no action is hidden behind the shown ones.
        EXPECT_EQ(content.menu()->actions().size(), c.items.size());
    }
}

// A session that starts and ends leaves the menu as it was: the same rows,
// and nothing of the session drawn over them ("24:54 remaining" over
// "Protection Off", "Flexible mode" over "Quit"); a reapply's "Applying
// protection…" goes once the block is written.
TEST(MenuBarContent, RowsFollowASessionThatStartsAndEnds) {
    RecoveredFixture fixture;
    TrayIcon content(*fixture.model, {});
    QMenu& menu = *content.menu();
    // A fixed light palette keeps the grabbed images comparable.
    menu.setPalette(testing::lightPalette());
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    settle();
    // The idle menu is grabbed as the baseline that the menu must match again after the session
    // ends.
    const QImage idle = menu.grab().toImage();
    const QStringList idleRows{"Open Kestrelane", "---", "Protection Off", "---", "Quit"};
    ASSERT_EQ(shownItems(menu), idleRows);

    startSession(fixture, SessionMode::flexible);
    settle();
    EXPECT_EQ(shownItems(menu),
              (QStringList{"Open Kestrelane", "---", "25:00 remaining", "Flexible mode",
                           "Blocking active", "End Session", "---", "Quit"}));

    // Reapplying: the line says so while the block is written, then no more.
    SessionEngineState sessions = fixture.model->published().blockingSessions();
    sessions.protectionWork = ProtectionWork::applying;
    testing::published(*fixture.model).setBlockingSessions(sessions);
    settle();
    // Index 4 is the protection line: Open, separator, remaining time, mode, then protection.
    EXPECT_EQ(shownItems(menu).at(4), QStringLiteral("Applying protection\u2026"));
    sessions.protectionWork = ProtectionWork::none;
    testing::published(*fixture.model).setBlockingSessions(sessions);
    settle();
    EXPECT_EQ(shownItems(menu).at(4), QStringLiteral("Blocking active"));
    EXPECT_EQ(shownItems(menu).count(QStringLiteral("Applying protection\u2026")), 0);

    await(fixture.model->blocking().endFlexible());
    settle();
    EXPECT_EQ(shownItems(menu), idleRows);
    EXPECT_EQ(menu.actions().size(), idleRows.size());
    // No widget of an earlier row is left in the menu to be drawn.
    for (const QWidget* child : menu.findChildren<QWidget*>()) {
        EXPECT_FALSE(child->isVisible()) << child->metaObject()->className();
    }
    menu.hide();
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    settle();
    // Opened again, the menu must be pixel for pixel equal to the baseline.
    EXPECT_EQ(menu.grab().toImage(), idle);
    menu.hide();
}

// Focused time under an hour shows as MM:SS and from an hour as HH:MM:SS; 59.9 seconds truncates
// to "00:59" rather than rounding up.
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
        // Index 3 is the line below the task title.
        EXPECT_EQ(shownItems(*content.menu()).at(3), QString::fromUtf8(text));
    }
    // A completed task is no task in focus.
    showTasks(*fixture.model, {taskIn(TaskStatus::completed, 10)});
    settle();
    // A completed task adds no task rows, so index 2 is the protection line again.
    EXPECT_EQ(shownItems(*content.menu()).at(2), QStringLiteral("Protection Off"));
}

TEST(MenuBarContent, CommandsCallTheModelAndTheShell) {
    PersistedState state = PersistedState::initial();
    state.tasks = {testing::makeTask("Write report", std::nullopt, AppFixture::start())};
    RecoveredFixture fixture(state);
    AppModel& model = *fixture.model;
    int opened = 0;
    int quitted = 0;
    // The two callbacks count the shell's open and quit requests.
    TrayIcon content(model, {[&] { ++opened; }, [&] { ++quitted; }});
    // Triggers the first visible action whose text matches exactly; a missing item is recorded as
    // a non-fatal failure and the test goes on.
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

    // The task is started through the model, so the menu shows the Pause and Complete commands.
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
    // None of the commands published an error.
    EXPECT_FALSE(model.published().editorError());
}

// The lines that tell a fact are menu items like the commands: the arrow
// keys reach each of them and a screen reader reads them as available; chosen,
// they do nothing.
TEST(MenuBarContent, LinesAreReachedByTheKeysAndReadButDoNothing) {
    RecoveredFixture fixture;
    TrayIcon content(*fixture.model, {});
    QMenu& menu = *content.menu();
    menu.setPalette(testing::lightPalette());
    showTasks(*fixture.model, {taskIn(TaskStatus::active, 3725)});
    startSession(fixture, SessionMode::strict);
    settle();
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));

    // Accessible names drop the "&&" doubling, so the rows list a single ampersand.
    const QStringList rows{"Open Kestrelane", "Write & review",  "01:02:05 focused",
                           "Pause Task",      "Complete Task",   "25:00 remaining",
                           "Strict mode",     "Blocking active", "Quit"};
    QAccessibleInterface* accessibleMenu = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(accessibleMenu, nullptr);
    QStringList read;
    for (int i = 0; i < accessibleMenu->childCount(); ++i) {
        QAccessibleInterface* item = accessibleMenu->child(i);
        if (item->role() == QAccessible::Separator) {
            continue;
        }
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        // Available, not announced as a dimmed command.
        EXPECT_FALSE(item->state().disabled) << item->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(item->state().invisible) << item->text(QAccessible::Name).toStdString();
        read << item->text(QAccessible::Name);
    }
    EXPECT_EQ(read, rows);

    // Down goes through every row, lines and commands, in order, and round.
    menu.setActiveAction(nullptr);
    QStringList reached;
    // One step more than the number of rows checks that Down wraps from Quit back to the first
    // row.
    for (qsizetype step = 0; step < rows.size() + 1; ++step) {
        QTest::keyClick(&menu, Qt::Key_Down);
        ASSERT_NE(menu.activeAction(), nullptr);
        // Action texts keep the doubled ampersand, so it is undone before comparing with the
        // accessible names.
        reached << menu.activeAction()->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    }
    EXPECT_EQ(reached, rows + QStringList{rows.front()});

    // Return on a line chooses nothing the model hears of.
    int triggered = 0;
    QObject::connect(&menu, &QMenu::triggered, [&triggered] { ++triggered; });
    const std::vector<FocusTask> before = fixture.model->derived().tasks();
    // Indexes count separators: 0 is Open, 1 a separator, 2 the title, 3 the focused time.
    menu.setActiveAction(menu.actions().at(3)); // "01:02:05 focused"
    QTest::keyClick(&menu, Qt::Key_Return);
    settle();
    // The menu reports a trigger, but the task list and its active status stay unchanged.
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(fixture.model->derived().tasks(), before);
    EXPECT_EQ(fixture.model->derived().tasks().at(0).status, TaskStatus::active);

    // The title stands out in the headline font; the protection line carries
    // the status dot.
    QAction* title = menu.actions().at(2);
    EXPECT_EQ(title->font().weight(), textStyleFont(TextStyle::headline).weight());
    EXPECT_EQ(title->font().pointSizeF(), textStyleFont(TextStyle::headline).pointSizeF());
    // Index 9 is "Blocking active", counting the separators at 1 and 6.
    EXPECT_FALSE(menu.actions().at(9)->icon().isNull());
    menu.hide();
}

// A title of any length (an agent may store 200,000 characters) is cut to
// what the menu and the tooltip can show; only its start is measured.
TEST(MenuBarContent, ALongTitleIsCutToALine) {
    RecoveredFixture fixture;
    TrayIcon tray(*fixture.model, {});
    FocusTask task = taskIn(TaskStatus::active, 10);
    // 200,000 characters, far more than any line can show.
    task.title = std::string(200'000, 'w');
    showTasks(*fixture.model, {task});
    settle();
    const QString title = tray.menu()->actions().at(2)->text();
    EXPECT_TRUE(title.endsWith(QChar(0x2026))) << title.size();
    // The cut title must fit within maximumLineWidth in the action's own font.
    EXPECT_LE(QFontMetrics(tray.menu()->actions().at(2)->font()).horizontalAdvance(title),
              MenuBarContent::maximumLineWidth);
    // The tooltip keeps only a short start of the title, after the app's name line.
    EXPECT_LT(tray.icon()->toolTip().size(), 200);
    EXPECT_TRUE(tray.icon()->toolTip().startsWith(QStringLiteral("Kestrelane\nwww")));
}

// The tooltip names the app, then the task in focus ("paused" while it is)
// and the session: never a bare "01:11".
TEST(MenuBarContent, TheTooltipSaysWhatIsGoingOn) {
    RecoveredFixture fixture;
    TrayIcon tray(*fixture.model, {});
    // With no task or session, the tooltip is the app's name alone.
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Kestrelane"));
    showTasks(*fixture.model, {taskIn(TaskStatus::paused, 71)});
    settle();
    // 71 seconds gives "01:11", marked paused and set after the title.
    EXPECT_EQ(tray.icon()->toolTip(),
              QStringLiteral("Kestrelane\nWrite & review (paused): 01:11 focused"));
    startSession(fixture, SessionMode::strict);
    settle();
    // The session adds a third line with the remaining time and the protection state.
    EXPECT_EQ(tray.icon()->toolTip(),
              QStringLiteral("Kestrelane\nWrite & review (paused): 01:11 focused\n25:00 remaining "
                             "\u00b7 Blocking active"));
}

} // namespace
} // namespace kestrelane
