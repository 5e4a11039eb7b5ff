// The control with the keyboard focus stays whole in view in a small window
// (1024 x 700) when the focus moves by program or the control moves under
// it: after Return adds a domain, after a card's keyboard "Move", after
// Alt+Down, after the editor closes. Run where windows are real (Xvfb, the
// xcb platform: run-with-accessibility-bus), as its own ctest entry: there a
// window's activation and layout come as they do on a desktop.

#include "app/AppModel.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/dashboard/DomainEditorView.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekColumn.h"
#include "ui/planner/WeekView.h"
#include "ui/toolkit/RowListView.h"
#include "ui/window/DashboardView.h"
#include "ui/window/EditorSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace kestrelane {
namespace {

using testing::december;
using testing::settle;
using testing::waitUntil;

// `count` open tasks on `day`, in queue order.
std::vector<FocusTask> openTasks(std::int64_t day, int count, const std::string& prefix) {
    std::vector<FocusTask> tasks;
    for (int i = 0; i < count; ++i) {
        FocusTask task =
            testing::estimatedTask(prefix + " " + std::to_string(i + 1), december(day), 15);
        task.manualPosition = i;
        tasks.push_back(task);
    }
    return tasks;
}

// Whether `part` of `widget` shows whole in every scroll area around it.
::testing::AssertionResult shownWhole(QWidget* widget, QRect part) {
    for (QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) {
            continue;
        }
        const QRect at(widget->mapTo(area->viewport(), part.topLeft()), part.size());
        if (!area->viewport()->rect().contains(at)) {
            return ::testing::AssertionFailure()
                   << "shows at y " << at.top() << " to " << at.bottom() << ", x " << at.left()
                   << " to " << at.right() << " of a view " << area->viewport()->width() << " x "
                   << area->viewport()->height();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult shownWhole(QWidget* widget) {
    return shownWhole(widget, widget->rect());
}

// A list's current row.
::testing::AssertionResult currentRowShownWhole(RowListView* list) {
    const QRect row = list->visualRect(list->currentIndex());
    return shownWhole(list, QRect(list->viewport()->mapTo(list, row.topLeft()), row.size()));
}

// The main window's content at 1024 x 700, the keyboard in use.
struct SmallWindow : testing::PlannerFixture {
    explicit SmallWindow(std::vector<FocusTask> tasks) : PlannerFixture(std::move(tasks)) {
        view = std::make_unique<testing::LoopedDashboard>(
            *model, context, LoopOptions{std::chrono::milliseconds(300'000)});
        view->resize(1024, 700);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return view->isActiveWindow(); }));
        EXPECT_TRUE(waitUntil([&] { return model->published().tasksLoaded(); }));
        view->setAttribute(Qt::WA_KeyboardFocusChange);
        settle();
    }

    void open(Destination destination) {
        model->setDestination(destination);
        settle();
        settle();
    }

    std::unique_ptr<DashboardView> view;
};

TEST(FocusInView, TheDomainFieldStaysInViewAsReturnAddsDomains) {
    SmallWindow window({});
    window.open(Destination::blocking);
    auto* blocking = qobject_cast<BlockingDashboardView*>(window.view->page());
    ASSERT_TRUE(blocking);
    QLineEdit* field = blocking->domainEditor()->domainField();
    field->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(field->hasFocus());
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        QTest::keyClicks(field, QStringLiteral("site%1.example").arg(i));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty(); }));
        settle();
        EXPECT_TRUE(field->hasFocus());
        EXPECT_TRUE(shownWhole(field));
    }
    // The rows went in above it: the page did scroll to keep it.
    EXPECT_GT(blocking->verticalScrollBar()->value(), 0);
}

TEST(FocusInView, AMovedCardShowsWholeInItsNewColumn) {
    std::vector<FocusTask> tasks = openTasks(15, 14, "Tuesday");
    FocusTask moved = testing::estimatedTask("Write report", december(14), 30);
    tasks.push_back(moved);
    SmallWindow window(tasks);
    window.open(Destination::week);
    auto* week = qobject_cast<WeekView*>(window.view->page());
    ASSERT_TRUE(week);
    WeekColumn* monday = week->dayColumns().at(0);
    WeekColumn* tuesday = week->dayColumns().at(1);
    monday->cards()->focusRow(*monday->rowOf(moved.id), 0, Qt::TabFocusReason);
    settle();
    QTest::keyClick(monday->cards(), Qt::Key_Space);
    QMenu* menu = monday->moveMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    menu->setActiveAction(menu->actions().at(1));
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return tuesday->rowOf(moved.id).has_value(); }));
    window.view->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return tuesday->cards()->hasFocus(); }));
    settle();
    ASSERT_EQ(tuesday->cards()->currentIndex().row(), *tuesday->rowOf(moved.id));
    EXPECT_TRUE(currentRowShownWhole(tuesday->cards()));
}

TEST(FocusInView, ARowMovedDownWithTheKeysStaysWholeInView) {
    SmallWindow window(openTasks(14, 16, "Task"));
    window.open(Destination::today);
    auto* today = qobject_cast<TodayView*>(window.view->page());
    ASSERT_TRUE(today);
    TaskQueue* queue = today->queue();
    // The last row that shows whole, the one below it cut by the page's end.
    TaskRow* row = nullptr;
    for (std::size_t i = 0; i + 1 < queue->openRows().size(); ++i) {
        if (shownWhole(queue->openRows()[i]) && !shownWhole(queue->openRows()[i + 1])) {
            row = queue->openRows()[i];
            break;
        }
    }
    ASSERT_TRUE(row);
    row->editButton()->setFocus(Qt::TabFocusReason);
    settle();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const auto placeOf = [&] {
            const std::vector<TaskRow*>& rows = queue->openRows();
            return std::find(rows.begin(), rows.end(), row) - rows.begin();
        };
        const auto before = placeOf();
        QTest::keyClick(row->editButton(), Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([&] { return placeOf() == before + 1; }));
        settle();
        EXPECT_TRUE(row->editButton()->hasFocus());
        EXPECT_TRUE(shownWhole(row));
    }
}

TEST(FocusInView, TheControlThatOpenedTheEditorShowsWholeWhenItCloses) {
    SmallWindow window(openTasks(14, 16, "Task"));
    window.open(Destination::today);
    auto* today = qobject_cast<TodayView*>(window.view->page());
    ASSERT_TRUE(today);
    TaskRow* last = today->queue()->openRows().back();
    last->editButton()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(shownWhole(last->editButton()));
    QTest::keyClick(last->editButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        QDialog* sheet = window.view->editorSheet()->dialog();
        return sheet && sheet->isVisible();
    }));
    // Meanwhile the page went back to its top.
    today->verticalScrollBar()->setValue(0);
    settle();
    ASSERT_FALSE(shownWhole(last->editButton()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !window.view->editorSheet()->dialog(); }));
    window.view->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return last->editButton()->hasFocus(); }));
    settle();
    EXPECT_TRUE(shownWhole(last->editButton()));
}

TEST(FocusInView, WhatTheUserScrolledAwayStaysAway) {
    SmallWindow window(openTasks(14, 16, "Task"));
    window.open(Destination::today);
    auto* today = qobject_cast<TodayView*>(window.view->page());
    ASSERT_TRUE(today);
    TaskRow* first = today->queue()->openRows().front();
    first->editButton()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(shownWhole(first->editButton()));
    // The wheel takes the page down, away from the focused row; a heartbeat
    // and a change elsewhere on the page do not bring it back.
    QScrollBar* bar = today->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    settle();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    testing::await(window.model->heartbeat().beat());
    window.model->setSelectedDay(december(14));
    settle();
    EXPECT_EQ(bar->value(), scrolled);
}

} // namespace
} // namespace kestrelane
