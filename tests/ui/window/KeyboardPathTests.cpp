/*
 * Tests that the main window works from the keyboard alone: Return and keypad Enter press a
 * focused button, every focus stop has an accessible name, no scrolling page is a stop of its own,
 * and Shift+Tab from End Session reaches the sidebar. Each test builds a `Window`, which loads two
 * tasks into a looped dashboard and shows it at 1040 x 780. Tests move between pages with `open`
 * and find buttons with `button`. They then send real key clicks and wait for the model or the
 * focus to change.
 */
#include "app/AppModel.h"
#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/PublishedState.h"
#include "core/model/PlanningProposal.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/window/DashboardView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <functional>

namespace kestrelane {
namespace {

using testing::december;
using testing::plannerTask;
using testing::settle;
using testing::waitUntil;

// The main window's content over a day with a task to start and complete, a
// completed one and a task skipped often enough to be worth a proposal.
struct Window : testing::PlannerFixture {
    Window()
        : PlannerFixture({plannerTask("Write report", december(14),
                                      [](FocusTask& t) {
                                          t.estimatedMinutes = 25;
                                          t.skipCount = 2;
                                      }),
                          plannerTask("Read mail", december(14), [](FocusTask& t) {
                              t.status = TaskStatus::completed;
                              t.completedAt = testing::AppFixture::start().advanced(-60);
                          })}) {
        // Hands the loop a 300,000 ms option, the same value the small-window focus tests use.
        view = std::make_unique<testing::LoopedDashboard>(
            *model, context, LoopOptions{std::chrono::milliseconds(300'000)});
        view->resize(1040, 780);
        view->show();
        view->activateWindow();
        // Settles both before and after the wait for the tasks to load, so that the rows built
        // from the loaded tasks are laid out before any test looks for them.
        settle();
        waitUntil([&] { return model->published().tasksLoaded(); });
        settle();
    }

    void open(Destination destination) {
        model->setDestination(destination);
        settle();
    }

    // The shown button named or titled `name` on the page.
    QAbstractButton* button(const QString& name) const {
        // Returns the first match in `findChildren` order, or nullptr when there is none, which
        // callers assert against. `isVisible` skips buttons in collapsed parts; for example, "Edit
        // Read mail" is found only after "Completed (1)" opens its list.
        for (QAbstractButton* button : view->page()->findChildren<QAbstractButton*>()) {
            if (button->isVisible() &&
                (button->accessibleName() == name || button->text() == name)) {
                return button;
            }
        }
        return nullptr;
    }

    std::unique_ptr<DashboardView> view;
};

TEST(MainWindow, ReturnAndEnterPressTheFocusedButtonOnEveryPage) {
    struct Case {
        const char* name;
        Destination page;
        const char* button;
        std::function<bool(Window&)> pressed;
    };
    // Finds the week strip's button for December 16, whose accessible name holds that day's label
    // followed by a comma. The last match wins, and the result is empty if no button matches.
    const auto wednesday = [](Window& w) {
        QString name;
        for (QAbstractButton* button : w.view->page()->findChildren<QAbstractButton*>()) {
            if (button->accessibleName().contains(
                    QString::fromStdString(w.model->derived().dayLabel(december(16))) +
                    QLatin1Char(','))) {
                name = button->accessibleName();
            }
        }
        return name;
    };
    // The fixture's start instant; the week buttons count as pressed only when the review week
    // moves strictly before or after it.
    const Instant reviewed = testing::AppFixture::start();
    const std::vector<Case> cases{
        {"a day of the week strip", Destination::today, nullptr,
         [](Window& w) { return w.model->published().selectedDay() == december(16); }},
        {"Start Focus", Destination::today, "Start Focus",
         [](Window& w) { return w.stored("Write report").status == TaskStatus::active; }},
        {"Edit", Destination::today, "Edit",
         [](Window& w) { return w.model->published().selectedTask().has_value(); }},
        {"a row's done button", Destination::today, "Mark Write report done",
         [](Window& w) { return w.stored("Write report").status == TaskStatus::completed; }},
        {"Completed (1)", Destination::today, "Completed (1)",
         [](Window& w) { return w.button(QStringLiteral("Edit Read mail")) != nullptr; }},
        {"Previous week", Destination::review, "Previous week",
         [&](Window& w) { return w.model->published().reviewWeekInstant() < reviewed; }},
        {"Next week", Destination::review, "Next week",
         [&](Window& w) { return w.model->published().reviewWeekInstant() > reviewed; }},
        {"Generate", Destination::review, "Generate",
         [](Window& w) { return !w.model->derived().pendingProposals().empty(); }},
    };
    // Keypad Enter carries KeypadModifier, as it does when it comes from a real keypad.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
    };
    // Each case and key gets a fresh `Window`, so a task started or completed by an earlier press
    // cannot change a later case. The 8 cases and 2 keys make 16 windows.
    for (const Case& c : cases) {
        for (const auto& [key, modifiers] : keys) {
            SCOPED_TRACE(::testing::Message() << c.name << ", key " << key);
            Window w;
            w.open(c.page);
            const QString name = c.button ? QString::fromUtf8(c.button) : wednesday(w);
            QAbstractButton* button = w.button(name);
            ASSERT_TRUE(button) << name.toStdString();
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
            QTest::keyClick(button, key, modifiers);
            // The wait settles inside its predicate, so work queued by the press runs between
            // checks.
            EXPECT_TRUE(waitUntil([&] {
                settle();
                return c.pressed(w);
            }));
        }
    }
}

TEST(MainWindow, EveryFocusStopHasAName) {
    const Destination pages[] = {Destination::today,   Destination::week,
                                 Destination::review,  Destination::blocking,
                                 Destination::devices, Destination::dataSafety};
    Window w;
    for (const Destination page : pages) {
        SCOPED_TRACE(std::string(page.rawValue()));
        w.open(page);
        QStringList unnamed;
        QWidget* first = w.view->window();
        // Follows the focus chain from the window around until it comes back to the window. A
        // widget counts as a stop only if it has every TabFocus bit and is both visible and
        // enabled.
        for (QWidget* widget = first->nextInFocusChain(); widget && widget != first;
             widget = widget->nextInFocusChain()) {
            const bool stop = (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                              widget->isVisible() && widget->isEnabled();
            if (!stop) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            // A widget with no accessibility interface counts as unnamed, and so does one whose
            // name is only whitespace, since the name is trimmed.
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
                unnamed << QString::fromLatin1(widget->metaObject()->className());
            }
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
    }
}

// The widgets Tab stops at on the shown page (the sidebar and its inset
// included), in order.
std::vector<QWidget*> tabStops(Window& w) {
    // Uses the same stop test as EveryFocusStopHasAName, keeping the chain's order.
    std::vector<QWidget*> stops;
    QWidget* first = w.view->window();
    for (QWidget* widget = first->nextInFocusChain(); widget && widget != first;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisible() &&
            widget->isEnabled()) {
            stops.push_back(widget);
        }
    }
    return stops;
}

TEST(MainWindow, NoPageIsAStopOfItsOwn) {
    // A scrolling page shows no focus and takes no typing: Tab goes from
    // control to control.
    Window w;
    for (const Destination page : Destination::allCases) {
        SCOPED_TRACE(std::string(page.rawValue()));
        w.open(page);
        QStringList areas;
        for (QWidget* stop : tabStops(w)) {
            // Scroll areas found among the stops are reported by their accessible names.
            if (qobject_cast<QScrollArea*>(stop)) {
                areas << stop->accessibleName();
            }
        }
        EXPECT_TRUE(areas.isEmpty()) << areas.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(MainWindow, ShiftTabFromEndSessionLeavesThePageForTheSidebar) {
    Window w;
    // A running session is what puts End Session on the blocking page.
    testing::await(w.model->blocking().startSession());
    w.open(Destination::blocking);
    QAbstractButton* end = w.button(QStringLiteral("End Session"));
    ASSERT_TRUE(end);
    end->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return end->hasFocus(); }));
    // Backtab is sent to whichever widget actually holds the focus, with Shift held, as a real
    // Shift+Tab arrives.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.view->sidebar()));
    // Ends the flexible session started at the top of the test.
    testing::await(w.model->blocking().endFlexible());
}

} // namespace
} // namespace kestrelane
