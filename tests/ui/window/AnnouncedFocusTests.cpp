// What assistive technology is told as the focus moves: run where it
// listens (run-with-accessibility-bus: Xvfb without a window manager, the
// accessibility bus, the xcb platform's bridge), as its own ctest entry.

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/dashboard/DomainEditorView.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekColumn.h"
#include "ui/planner/WeekView.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/RowListView.h"
#include "ui/window/DashboardView.h"
#include "ui/window/EditorSheet.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace kestrelane {
namespace {

using testing::december;
using testing::settle;
using testing::waitUntil;

// Monday's and Tuesday's work.
std::vector<FocusTask> twoDays() {
    std::vector<FocusTask> tasks;
    for (const auto& [title, day] : {std::pair{"Write report", 14}, std::pair{"Plan sprint", 14},
                                     std::pair{"Call supplier", 15}}) {
        FocusTask task = testing::estimatedTask(title, december(day), 30);
        // Positions are taken from the vector's size before each push_back, so they run 0, 1, 2 in
        // list order; the tests rely on this putting "Write report" before "Plan sprint", as row 0
        // and row 1 of Monday's column and of Today's queue.
        task.manualPosition = static_cast<std::int64_t>(tasks.size());
        tasks.push_back(task);
    }
    return tasks;
}

// The main window's content, active, with the keyboard in use.
class AnnouncedFocus : public ::testing::Test {
protected:
    void SetUp() override {
        // When accessibility never becomes active within waitUntil's wait, the whole test is
        // skipped rather than failed, since no event would be recorded.
        if (!waitUntil([] { return QAccessible::isActive(); })) {
            GTEST_SKIP() << "assistive technology is not listening (run-with-accessibility-bus)";
        }
        fixture = std::make_unique<testing::PlannerFixture>(twoDays());
        view = std::make_unique<testing::LoopedDashboard>(
            *fixture->model, fixture->context, LoopOptions{std::chrono::milliseconds(300'000)});
        view->resize(1040, 780);
        view->show();
        // The window is made active before the tasks are awaited, so keyboard clicks and focus
        // changes in each test reach this window.
        activate(*view);
        ASSERT_TRUE(waitUntil([&] { return fixture->model->published().tasksLoaded(); }));
        // This attribute marks focus as having moved by keyboard, so focus handling behaves as it
        // does for a keyboard user.
        view->setAttribute(Qt::WA_KeyboardFocusChange);
    }

    void TearDown() override {
        // The view is destroyed before the fixture because it was built over *fixture->model and
        // fixture->context; in the other order it would outlive the model it refers to.
        view.reset();
        fixture.reset();
    }

    static void activate(QWidget& window) {
        window.activateWindow();
        // A failing ASSERT here returns only from activate, so the calling test goes on after
        // reporting the failure.
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    }

    void open(Destination destination) {
        fixture->model->setDestination(destination);
        // Settling lets the page change take effect before a test reads view->page().
        settle();
    }

    // The Week page's column of a day of December.
    WeekColumn& column(std::int64_t day) const {
        auto* week = qobject_cast<WeekView*>(view->page());
        EXPECT_TRUE(week);
        // Columns are indexed from December 14: day 14 gives index 0 and day 15 gives index 1; any
        // other day makes at() throw.
        return *week->dayColumns().at(static_cast<std::size_t>(day - 14));
    }

    // Waits for the open editor, active.
    TaskEditorView* editor() const {
        // The sheet opens asynchronously, so this waits until its dialog exists and is visible.
        EXPECT_TRUE(waitUntil([&] {
            QDialog* sheet = view->editorSheet()->dialog();
            return sheet && sheet->isVisible();
        }));
        QDialog* sheet = view->editorSheet()->dialog();
        // If the sheet never opened, nullptr is returned and each caller's ASSERT_TRUE stops that
        // test.
        if (!sheet) {
            return nullptr;
        }
        // Activating the sheet sends key clicks, including Close::escape's Escape, into the editor
        // rather than the main window.
        activate(*sheet);
        return qobject_cast<TaskEditorView*>(view->editorSheet()->content());
    }

    std::unique_ptr<testing::PlannerFixture> fixture;
    std::unique_ptr<DashboardView> view;
};

enum class Close { save, cancel, escape };

void close(TaskEditorView& editor, Close how) {
    switch (how) {
    case Close::save:
        editor.saveButton()->click();
        break;
    case Close::cancel:
        editor.cancelButton()->click();
        break;
    case Close::escape:
        // Escape goes to whichever widget has focus, which is inside the sheet only because
        // editor() activated it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    }
}

TEST_F(AnnouncedFocus, ClosingTheEditorGivesTheFocusBackToTheCardThatOpenedIt) {
    open(Destination::week);
    RowListView* monday = column(14).cards();
    RowListView* tuesday = column(15).cards();
    const Uuid task = fixture->stored("Plan sprint").id;
    // With twoDays' ordering, this row is 1, Monday's second card.
    const int row = *column(14).rowOf(task);
    // Each of the two ways of opening is paired with each of the three ways of closing, for six
    // rounds in the same window.
    for (const bool assistive : {false, true}) {
        for (const Close how : {Close::save, Close::cancel, Close::escape}) {
            SCOPED_TRACE(::testing::Message()
                         << (assistive ? "Edit action" : "Return") << ", closed by " << int(how));
            // The keyboard was on Tuesday's card last; Monday's second card
            // opens the editor, from the keyboard or through its action.
            tuesday->focusRow(0, -1, Qt::TabFocusReason);
            if (assistive) {
                // The "Edit" action runs on the row's accessible child, the route a screen reader
                // takes, with no key press on the list.
                ASSERT_TRUE(testing::doAccessibleAction(
                    QAccessible::queryAccessibleInterface(monday)->child(row),
                    QStringLiteral("Edit")));
            } else {
                monday->focusRow(row, -1, Qt::TabFocusReason);
                QTest::keyClick(monday, Qt::Key_Return);
            }
            TaskEditorView* editor = this->editor();
            ASSERT_TRUE(editor);

            // Recording begins only now, so the events compared below are the ones caused by
            // closing the editor.
            testing::AccessibilityEvents events;
            close(*editor, how);
            // The dialog must be gone before focus can return, so these waits run in that order.
            ASSERT_TRUE(waitUntil([&] { return !view->editorSheet()->dialog(); }));
            ASSERT_TRUE(waitUntil([&] { return monday->hasFocus(); }));
            settle();
            // On the card, told once (not its column first), and nothing
            // else claims the focus.
            EXPECT_EQ(monday->currentIndex().row(), row);
            EXPECT_EQ(monday->focusedPart(), -1);
            // An exact single name means one focus event for the card, with nothing announced
            // before or after it.
            EXPECT_EQ(events.focused().join(" | ").toStdString(), "Plan sprint");
            QAccessibleInterface* sidebar = QAccessible::queryAccessibleInterface(view->sidebar());
            // Every sidebar entry is checked, with its name printed on failure, so a stray focused
            // state is identified.
            for (int i = 0; i < sidebar->childCount(); ++i) {
                EXPECT_FALSE(sidebar->child(i)->state().focused)
                    << sidebar->child(i)->text(QAccessible::Name).toStdString();
            }
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(tuesday)->child(0)->state().focused);
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(monday)->child(row)->state().focused);

            // "Move" from the keyboard is that card's.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            // Right then Space opens the Move menu; this expects it to belong to Monday's column,
            // not to Tuesday's, where focus started.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QMenu* menu = column(14).moveMenu();
            ASSERT_TRUE(menu && menu->isVisible());
            EXPECT_TRUE(!column(15).moveMenu() || !column(15).moveMenu()->isVisible());
            EXPECT_EQ(menu->actions().size(), 8);
            // Hiding the menu and reactivating the window returns each round to the same starting
            // state.
            menu->hide();
            activate(*view);
        }
    }
}

TEST_F(AnnouncedFocus, ClosingTheEditorGivesTheFocusBackToTheRowThatOpenedIt) {
    open(Destination::today);
    auto* today = qobject_cast<TodayView*>(view->page());
    ASSERT_TRUE(today);
    // openRows().at(1) is "Plan sprint" because of the positions set in twoDays; the ASSERT guards
    // that ordering.
    TaskRow* row = today->queue()->openRows().at(1);
    ASSERT_EQ(row->task().title, "Plan sprint");
    for (const Close how : {Close::save, Close::cancel, Close::escape}) {
        SCOPED_TRACE(int(how));
        row->editButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->editButton(), Qt::Key_Space);
        TaskEditorView* editor = this->editor();
        ASSERT_TRUE(editor);

        testing::AccessibilityEvents events;
        close(*editor, how);
        ASSERT_TRUE(waitUntil([&] { return row->editButton()->hasFocus(); }));
        settle();
        // The single expected event is the edit button's own accessible name, proving that focus
        // went back to that button and nowhere else.
        EXPECT_EQ(events.focused().join(" | ").toStdString(), "Edit Plan sprint");
    }
}

TEST_F(AnnouncedFocus, AfterAMoveTheMovedCardHasTheFocusToldOnce) {
    open(Destination::week);
    RowListView* monday = column(14).cards();
    // Part 0 is passed here, unlike -1 elsewhere; after the move, focusedPart must read -1.
    monday->focusRow(0, 0, Qt::TabFocusReason);
    settle();
    QTest::keyClick(monday, Qt::Key_Space);
    QMenu* menu = column(14).moveMenu();
    ASSERT_TRUE(menu && menu->isVisible());

    // Tuesday, chosen with the keyboard.
    menu->setActiveAction(menu->actions().at(1));
    // Recording starts just before Return, so only the move and the focus change it causes are
    // counted.
    testing::AccessibilityEvents events;
    QTest::keyClick(menu, Qt::Key_Return);
    // The move is confirmed in stored data, the task's plannedDay becoming December 15, before
    // focus is checked.
    ASSERT_TRUE(
        waitUntil([&] { return fixture->stored("Write report").plannedDay == december(15); }));
    RowListView* tuesday = column(15).cards();
    ASSERT_TRUE(waitUntil([&] { return tuesday->hasFocus(); }));
    settle();
    EXPECT_EQ(tuesday->currentIndex().row(), *column(15).rowOf(fixture->stored("Write report").id));
    EXPECT_EQ(tuesday->focusedPart(), -1);
    // The card, once: not the column it left, nor the one it entered.
    EXPECT_EQ(events.focused().join(" | ").toStdString(), "Write report");
}

TEST_F(AnnouncedFocus, OpeningTheEditorTellsOfItsTitleAlone) {
    open(Destination::today);
    auto* today = qobject_cast<TodayView*>(view->page());
    ASSERT_TRUE(today);
    TaskRow* row = today->queue()->openRows().at(1);
    row->editButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return row->editButton()->hasFocus(); }));
    settle();

    // Recording starts before Space, so everything spoken while the editor opens is captured.
    testing::AccessibilityEvents events;
    QTest::keyClick(row->editButton(), Qt::Key_Space);
    TaskEditorView* editor = this->editor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->titleField()->hasFocus(); }));
    settle();
    // Not the entries of its closed pickers ("Normal", "None") first.
    EXPECT_EQ(events.focused().join(" | ").toStdString(), "Task title");
    // The editor is cancelled so that no sheet stays open when TearDown destroys the view.
    close(*editor, Close::cancel);
}

TEST_F(AnnouncedFocus, ARowMovedFromTheKeyboardTellsItsNewPlace) {
    open(Destination::today);
    auto* today = qobject_cast<TodayView*>(view->page());
    ASSERT_TRUE(today);
    TaskQueue* queue = today->queue();
    TaskRow* write = queue->openRows().at(0);
    ASSERT_EQ(write->task().title, "Write report");
    QWidget* edit = write->editButton();
    // The name is captured before the move so that later checks can compare against the unchanged
    // name.
    const QString ownName = edit->accessibleName();
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    settle();

    testing::AccessibilityEvents events;
    // Alt+Down moves the row down one place from the keyboard while focus stays on its edit
    // button.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    // The same TaskRow object is expected at index 1, so the widget is moved rather than rebuilt,
    // and edit stays valid.
    ASSERT_TRUE(waitUntil([&] { return queue->openRows().at(1) == write; }));
    settle();
    // Told where the screen reader listens, on the control with the focus,
    // once (a change of its name: what this Qt passes on to AT-SPI); the
    // focus stays and is not told again.
    const auto told = [&] {
        QStringList names;
        for (const auto& event : events.events()) {
            if (event.object == edit && (event.type == QAccessible::NameChanged ||
                                         event.type == QAccessible::DescriptionChanged)) {
                names << event.name;
            }
        }
        return names;
    };
    EXPECT_EQ(told(), QStringList{ownName + QStringLiteral(". Place 2 of 2 in your queue.")});
    // An empty focus list means the move caused no focus event at all.
    EXPECT_TRUE(events.focused().isEmpty());
    EXPECT_TRUE(edit->hasFocus());

    // A heartbeat tells nothing more; moved back up, it tells that place.
    testing::await(fixture->model->heartbeat().beat());
    settle();
    // Still one after the heartbeat: a beat must not announce the place again.
    EXPECT_EQ(told().size(), 1);
    QTest::keyClick(edit, Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return queue->openRows().at(0) == write; }));
    settle();
    // Two in total, so moving back up added exactly one more announcement.
    EXPECT_EQ(told().size(), 2);
    EXPECT_EQ(told().back(), ownName + QStringLiteral(". Place 1 of 2 in your queue."));

    // Once the focus goes on, the control has its own name again.
    queue->openRows().at(1)->editButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !edit->hasFocus(); }));
    EXPECT_EQ(edit->accessibleName(), ownName);
}

TEST_F(AnnouncedFocus, OneSpaceOnADomainSwitchIsOneChangeOfItsState) {
    open(Destination::blocking);
    auto* blocking = qobject_cast<BlockingDashboardView*>(view->page());
    ASSERT_TRUE(blocking);
    DomainEditorView* editor = blocking->domainEditor();
    // The rule is copied before the toggle, so its id and domain remain usable after the model
    // changes.
    const DomainRule rule = fixture->model->derived().selectedGroup().rules.front();
    RowListView* list = editor->domainList();
    const int row = editor->indexOf(rule.id).row();
    list->focusRow(row, -1, Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    settle();
    // The row starts checked; otherwise Space would test the opposite change.
    ASSERT_TRUE(list->rowInterface(row)->state().checked);

    testing::AccessibilityEvents events;
    QTest::keyClick(list, Qt::Key_Space);
    // The wait is on the model's isEnabled, not on the widget, so the toggle is known to have
    // reached the data.
    ASSERT_TRUE(waitUntil(
        [&] { return !fixture->model->derived().selectedGroup().rules.front().isEnabled; }));
    // A few heartbeats later, nothing more.
    for (int beat = 0; beat < 3; ++beat) {
        // The fixture's clock is advanced by one before each of the three beats, so each beat runs
        // at a new time.
        fixture->clock.advance(1);
        testing::await(fixture->model->heartbeat().beat());
        settle();
    }
    EXPECT_FALSE(list->rowInterface(row)->state().checked);
    // Exactly one checked-state change for this domain, counted across the toggle and all three
    // heartbeats.
    EXPECT_EQ(events.checkedChanges(qtext(rule.domain)), 1);
}

} // namespace
} // namespace kestrelane
