// Walks every page of the window (and the task editor and the tray's menu)
// as a person meets it: what it says, to the eye and to assistive
// technology, and how its buttons look.

#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/ReminderText.h"
#include "app/TaskActions.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/UiTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/shell/TrayIcon.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Label.h"
#include "ui/window/DashboardView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <functional>
#include <set>

namespace kestrelane {
namespace {

using testing::await;
using testing::december;
using testing::plannerTask;
using testing::settle;

// A day with work in focus, open and completed, and work later in the week
// (so that every page has something to say).
PersistedState aDay() {
    PersistedState state = PersistedState::initial();
    const Instant start = testing::AppFixture::start();
    state.tasks = {
        plannerTask("Write the report", december(14),
                    [&](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.estimatedMinutes = 50;
                        t.startedAt = start.advanced(-600);
                        t.activeSegmentStartedAt = start.advanced(-600);
                    }),
        plannerTask("Ship the release", december(14),
                    [&](FocusTask& t) {
                        t.status = TaskStatus::completed;
                        t.completedAt = start.advanced(-60);
                        t.accumulatedFocusSeconds = 1500;
                    }),
        plannerTask("Prepare the workshop", december(16),
                    [](FocusTask& t) { t.estimatedMinutes = 90; }),
        plannerTask("Renew the passport", std::nullopt),
    };
    state.revision = 1;
    return state;
}

// Every text a person reads or hears in `root`'s window, or could come to:
// the widgets' texts, placeholders and tooltips, and the names,
// descriptions and values of the accessibility tree (rows a list draws
// included), hidden ones too: automation tools and screen readers reach
// what is built but not shown.
QStringList textsOf(QWidget* root) {
    QStringList texts{root->window()->windowTitle()};
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts << button->text();
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            texts << field->text() << field->placeholderText();
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
            texts << notes->placeholderText();
        }
    }
    std::set<QAccessibleInterface*> seen;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || !seen.insert(node).second) {
            return;
        }
        for (const QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
            texts << node->text(kind);
        }
        for (int i = 0; i < node->childCount(); ++i) {
            walk(node->child(i));
        }
    };
    walk(QAccessible::queryAccessibleInterface(root));
    texts.removeAll(QString());
    return texts;
}

// The words that would be false on this system: another maker's devices
// and the places of their settings.
QStringList platformWords(const QStringList& texts) {
    const QRegularExpression words(
        QStringLiteral("\\b(Mac|macOS|iCloud|iPhone|iOS|System Settings|Screen Time)\\b"));
    QStringList found;
    for (const QString& text : texts) {
        if (words.match(text).hasMatch()) {
            found << text;
        }
    }
    found.removeDuplicates();
    return found;
}

// Runs `visit` on every page of the window, then on the open task editor,
// with no blocking session and with a running flexible one.
void visitEveryPage(const std::function<void(const QString& where, QWidget& shown)>& visit) {
    for (const bool session : {false, true}) {
        testing::RecoveredFixture fixture(aDay());
        if (session) {
            await(fixture.model->blocking().startSession());
        }
        fixture.model->dismissError();
        // A save whose reminders found no notification service.
        testing::published(*fixture.model)
            .setReminderWarning(reminderMessage(ReminderWarning::permissionDenied()));
        QPointer<HeartbeatLoop> loop;
        const auto finishLoop =
            qScopeGuard([&] { EXPECT_TRUE(testing::waitUntil([&] { return loop.isNull(); })); });
        testing::LoopedDashboard view(*fixture.model, fixture.context);
        loop = view.loop();
        view.resize(MainWindow::defaultSize);
        view.show();
        const QString state = session ? QStringLiteral(" during a session") : QString();
        for (const Destination destination : Destination::allCases) {
            fixture.model->setDestination(destination);
            settle();
            settle();
            visit(qtext(destination.rawValue()) + state, view);
        }
        fixture.model->setSelectedTask(fixture.model->derived().tasks().front());
        settle();
        auto* editor = view.findChild<TaskEditorView*>();
        ASSERT_TRUE(editor);
        visit(QStringLiteral("the task editor") + state, *editor->window());
        fixture.model->setSelectedTask(std::nullopt);
        settle();

        TrayIcon tray(*fixture.model, {});
        settle();
        QStringList menu{tray.icon()->toolTip()};
        for (const QAction* action : tray.menu()->actions()) {
            menu << action->text();
        }
        EXPECT_TRUE(platformWords(menu).isEmpty())
            << "the tray" << state.toStdString() << ": "
            << platformWords(menu).join(QStringLiteral(" | ")).toStdString();
    }
}

TEST(EveryPage, SpeaksOfThisComputerNotOfAMacOrICloud) {
    // The words are caught where they hide.
    EXPECT_EQ(platformWords({QStringLiteral("Pair your iPhone"),
                             QStringLiteral("Notifications are disabled in System Settings."),
                             QStringLiteral("Machine"), QStringLiteral("iPhones")}),
              (QStringList{QStringLiteral("Pair your iPhone"),
                           QStringLiteral("Notifications are disabled in System Settings.")}));
    visitEveryPage([](const QString& where, QWidget& shown) {
        const QStringList texts = textsOf(&shown);
        EXPECT_GT(texts.size(), 5) << where.toStdString();
        EXPECT_TRUE(platformWords(texts).isEmpty())
            << where.toStdString() << ": "
            << platformWords(texts).join(QStringLiteral(" | ")).toStdString();
    });
}

TEST(EveryPage, GivesEachButtonRoleOneLook) {
    std::map<ButtonRole, std::set<std::pair<int, int>>> fonts;
    std::set<int> cornerShares;
    visitEveryPage([&](const QString& where, QWidget& shown) {
        for (QPushButton* button : shown.findChildren<QPushButton*>()) {
            // Buttons with words; icon buttons (a week's chevrons) are
            // another kind.
            if (!button->isVisibleTo(shown.window()) || button->text().isEmpty()) {
                continue;
            }
            SCOPED_TRACE(where.toStdString() + ": " + button->text().toStdString());
            auto* action = qobject_cast<ActionButton*>(button);
            ASSERT_TRUE(action) << "a page's button of the style's own look";
            fonts[action->role()].insert({button->font().weight(), button->font().pointSize()});
            if (action->role() == ButtonRole::prominent) {
                cornerShares.insert(
                    static_cast<int>(std::lround(100 * action->cornerRadius() / action->height())));
            }
        }
    });
    // One weight and size of label per role, whatever the button's size,
    // and that of the window's text; one shape of prominent corners.
    const QFont text = QApplication::font();
    for (const auto& [role, seen] : fonts) {
        EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{text.weight(), text.pointSize()}}))
            << static_cast<int>(role);
    }
    EXPECT_EQ(fonts.count(ButtonRole::prominent), 1u);
    EXPECT_EQ(cornerShares.size(), 1u);
}

} // namespace
} // namespace kestrelane
