#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "core/model/PersistedState.h"
#include "core/store/TaskStoreSnapshot.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekCardDelegate.h"
#include "ui/planner/WeekColumn.h"
#include "ui/planner/WeekView.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/ClampedText.h"
#include "ui/toolkit/DragText.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/ReturnPress.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/TextWidths.h"
#include "ui/toolkit/Tone.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace kestrelane {
namespace {

using testing::await;
using testing::december;
using testing::estimatedTask;
using testing::settle;
using testing::textData;
using testing::waitUntil;

// Drops plain `text` on `target`; true when the drop was taken.
bool dropText(QWidget& target, const QString& text) {
    return testing::drop(&target, *textData(text));
}

// `count` tasks of five minutes on `day`, in queue order.
std::vector<FocusTask> tasksOn(const LocalDay& day, int count, const std::string& prefix) {
    std::vector<FocusTask> tasks;
    for (int i = 0; i < count; ++i) {
        FocusTask task = estimatedTask(prefix + " " + std::to_string(i), day, 5);
        task.manualPosition = i;
        tasks.push_back(task);
    }
    return tasks;
}

// The Week page over stored tasks, shown at the detail size of the default
// window.
struct WeekPage : testing::PlannerFixture {
    explicit WeekPage(std::vector<FocusTask> tasks) : PlannerFixture(std::move(tasks)) {
        view = std::make_unique<WeekView>(*model);
        view->resize(1040 - 212, 780);
        view->show();
        view->activateWindow();
        settle();
    }

    WeekColumn& day(int index) const { return *view->dayColumns().at(static_cast<size_t>(index)); }
    WeekColumn& unscheduled() const { return *view->unscheduledColumn(); }
    // The model's label of a day of December ("Mon 14" in its own locale).
    QString label(std::int64_t dayOfMonth) const {
        return QString::fromStdString(model->derived().dayLabel(december(dayOfMonth)));
    }
    const FocusTask& task(const Uuid& id) const {
        for (const FocusTask& task : model->derived().tasks()) {
            if (task.id == id) {
                return task;
            }
        }
        throw std::runtime_error("no such task");
    }
    // A task's card as assistive technology finds it.
    static QAccessibleInterface* card(WeekColumn& column, const Uuid& id) {
        const std::optional<int> row = column.rowOf(id);
        return row ? QAccessible::queryAccessibleInterface(column.cards())->child(*row) : nullptr;
    }
    // Where a task's card is in its list's viewport.
    static QRect cardRect(WeekColumn& column, const Uuid& id) {
        RowListView* list = column.cards();
        const QModelIndex index = list->model()->index(*column.rowOf(id), 0);
        return list->rowDelegate()->contentRect(list->visualRect(index), index);
    }

    std::unique_ptr<WeekView> view;
};

TEST(WeekView, ShowsTheWeekOfTheSelectedDayWithEachDaysWork) {
    // Monday holds exactly the capacity, Tuesday one minute more; Wednesday's
    // completed work counts for nothing and its card comes last.
    FocusTask monday = estimatedTask("Write report", december(14), 480);
    FocusTask tuesdayA = estimatedTask("Plan sprint", december(15), 240);
    FocusTask tuesdayB = estimatedTask("Review budget", december(15), 241);
    FocusTask done = estimatedTask("Ship release", december(16), 600);
    done.status = TaskStatus::completed;
    done.completedAt = testing::AppFixture::start();
    FocusTask open = estimatedTask("Call supplier", december(16));
    FocusTask archived = estimatedTask("Old idea", december(16), 30);
    archived.status = TaskStatus::archived;
    FocusTask loose = estimatedTask("Read article", std::nullopt, 25);
    FocusTask looseDone = estimatedTask("Sort photos", std::nullopt);
    looseDone.status = TaskStatus::completed;
    FocusTask nextWeek = estimatedTask("Later", december(21), 60);
    WeekPage page({monday, tuesdayA, tuesdayB, done, open, archived, loose, looseDone, nextWeek});

    ASSERT_EQ(page.view->dayColumns().size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const QString label = page.label(14 + i);
        EXPECT_TRUE(label.contains(QString::number(14 + i))) << label.toStdString();
        EXPECT_EQ(page.day(i).label()->text(), label);
        EXPECT_EQ(page.day(i).openButton()->accessibleName(), QStringLiteral("Open ") + label);
        EXPECT_EQ(page.day(i).cards()->accessibleName(), label);
    }

    struct Expected {
        int column;
        const char* workload;
        bool overloaded;
        std::vector<Uuid> tasks;
    };
    const Expected expected[] = {
        {0, "8h 0m", false, {monday.id}},
        {1, "8h 1m", true, {tuesdayA.id, tuesdayB.id}},
        {2, "0h 0m", false, {open.id, done.id}},
        {3, "0h 0m", false, {}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.column);
        WeekColumn& column = page.day(e.column);
        EXPECT_EQ(column.workload()->text(), QString::fromUtf8(e.workload));
        EXPECT_EQ(column.isOverloaded(), e.overloaded);
        EXPECT_EQ(column.workload()->tone(), e.overloaded ? Tone::orange : Tone::secondary);
        EXPECT_EQ(column.taskIDs(), e.tasks);
        EXPECT_EQ(column.width(), 210);
        EXPECT_GE(column.height(), 470);
    }
    EXPECT_EQ(page.unscheduled().taskIDs(), (std::vector<Uuid>{loose.id, looseDone.id}));
    EXPECT_EQ(page.unscheduled().label()->text(), QStringLiteral("Unscheduled"));
    EXPECT_EQ(page.unscheduled().cards()->accessibleName(), QStringLiteral("Unscheduled"));

    // A card: the title verbatim, the badge, the estimate when there is one.
    QAccessibleInterface* card = WeekPage::card(page.day(0), monday.id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Write report"));
    EXPECT_EQ(testing::accessibleNames(card),
              (QStringList{"Write report", "Priority normal", "480m", "Move"}));
    QAccessibleInterface* noEstimate = WeekPage::card(page.day(2), open.id);
    ASSERT_TRUE(noEstimate);
    EXPECT_EQ(testing::accessibleNames(noEstimate),
              (QStringList{"Call supplier", "Priority normal", "Move"}));
}

TEST(WeekView, EveryCardOfALongWeekIsInTheAccessibilityTree) {
    // 15 to 24 tasks a day: most cards, Friday's to Sunday's all, are off
    // screen, and assistive technology finds each all the same.
    std::vector<FocusTask> tasks;
    std::vector<std::vector<QString>> titles(8);
    for (int i = 0; i < 7; ++i) {
        const int count = 15 + (i * 3) % 10;
        for (FocusTask& task : tasksOn(december(14 + i), count, "Day " + std::to_string(i))) {
            titles[static_cast<std::size_t>(i)].push_back(QString::fromStdString(task.title));
            tasks.push_back(std::move(task));
        }
    }
    for (FocusTask& task : tasksOn(december(1), 30, "Loose")) {
        task.plannedDay.reset();
        titles[7].push_back(QString::fromStdString(task.title));
        tasks.push_back(std::move(task));
    }
    WeekPage page(tasks);
    std::vector<WeekColumn*> columns = page.view->dayColumns();
    columns.push_back(page.view->unscheduledColumn());
    int offscreen = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(columns[i]->cards());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(testing::accessibleNames(list), QStringList(titles[i].begin(), titles[i].end()));
        for (int row = 0; row < list->childCount(); ++row) {
            QAccessibleInterface* card = list->child(row);
            EXPECT_EQ(card->role(), QAccessible::ListItem);
            EXPECT_TRUE(card->actionInterface()->actionNames().contains(QStringLiteral("Edit")));
            EXPECT_TRUE(testing::accessibleChild(card, QStringLiteral("Move")));
            offscreen += card->state().offscreen ? 1 : 0;
        }
    }
    EXPECT_GT(offscreen, 100);
}

TEST(WeekView, ColumnsAreReadAndReachedInTheOrderShown) {
    std::vector<FocusTask> tasks;
    for (int i = 0; i < 7; ++i) {
        FocusTask task = estimatedTask("Day " + std::to_string(i), december(14 + i), 30);
        tasks.push_back(task);
    }
    tasks.push_back(estimatedTask("Loose", std::nullopt, 30));
    WeekPage page(tasks);
    std::vector<QObject*> shown(page.view->dayColumns().begin(), page.view->dayColumns().end());
    shown.push_back(page.view->unscheduledColumn());
    // The unscheduled column, last on screen, is read last.
    QWidget* row = page.view->unscheduledColumn()->parentWidget();
    EXPECT_EQ(testing::accessibleChildObjects(row, false), shown);

    // Tab: "Today", then each day's open button and cards (a card, then its
    // "Move"), then the unscheduled cards.
    std::vector<QWidget*> expected;
    for (WeekColumn* column : page.view->dayColumns()) {
        expected.insert(expected.end(), {column->openButton(), column->cards(), column->cards()});
    }
    expected.push_back(page.view->unscheduledColumn()->cards());
    EXPECT_EQ(testing::tabChain(page.view->todayButton(), static_cast<int>(expected.size())),
              expected);
}

TEST(WeekView, DropsMoveOrUnscheduleKnownTasksOnly) {
    FocusTask monday = estimatedTask("Write report", december(14), 30);
    FocusTask loose = estimatedTask("Read article", std::nullopt);
    WeekPage page({monday, loose});
    const auto revision = page.model->published().taskSnapshot().revision;

    // The cards leave drops to their column.
    EXPECT_FALSE(page.day(0).cards()->acceptDrops());
    EXPECT_FALSE(page.day(0).cards()->viewport()->acceptDrops());

    // Refused: the column does nothing.
    const QString unknown = uuidText(Uuid::random());
    for (const QString& text : {QStringLiteral("Write report"), QString(), unknown,
                                QLatin1Char('{') + uuidText(monday.id) + QLatin1Char('}')}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(dropText(page.day(3), text));
        EXPECT_FALSE(dropText(page.unscheduled(), text));
    }
    settle();
    EXPECT_EQ(page.model->published().taskSnapshot().revision, revision);

    // A drop on the unscheduled column unschedules; on a day moves there.
    EXPECT_TRUE(dropText(page.unscheduled(), uuidText(monday.id)));
    ASSERT_TRUE(waitUntil([&] { return !page.task(monday.id).plannedDay; }));
    EXPECT_TRUE(dropText(page.day(4), uuidText(loose.id).toLower()));
    ASSERT_TRUE(waitUntil([&] { return page.task(loose.id).plannedDay == december(18); }));
    settle();
    EXPECT_EQ(page.day(4).taskIDs(), std::vector<Uuid>{loose.id});
    EXPECT_EQ(page.unscheduled().taskIDs(), std::vector<Uuid>{monday.id});

    // A drop on one of a column's cards is a drop on the column: the list
    // of cards leaves it to the column.
    page.view->columnsArea()->ensureWidgetVisible(&page.day(4), 0, 0);
    settle();
    RowListView* cards = page.day(4).cards();
    EXPECT_TRUE(testing::dropAt(cards->viewport(),
                                WeekPage::cardRect(page.day(4), loose.id).center(),
                                *textData(uuidText(monday.id))));
    ASSERT_TRUE(waitUntil([&] { return page.task(monday.id).plannedDay == december(18); }));
}

TEST(WeekView, ACardDraggedCarriesItsTaskToAnotherColumn) {
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    RowListView* cards = page.day(0).cards();
    const QModelIndex index = cards->model()->index(0, 0);
    const std::unique_ptr<QMimeData> payload(cards->model()->mimeData({index}));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->text(), uuidText(task.id));
    EXPECT_TRUE(cards->model()->flags(index) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(cards->dragEnabled());
    EXPECT_TRUE(testing::dropAt(page.day(3).cards()->parentWidget(), QPoint(20, 300), *payload));
    ASSERT_TRUE(waitUntil([&] { return page.task(task.id).plannedDay == december(17); }));
}

TEST(WeekView, TheMoveMenuListsTheWeekThenUnscheduled) {
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    page.day(0).openMoveMenu(0);
    ASSERT_TRUE(page.day(0).moveMenu());
    QStringList entries;
    for (QAction* action : page.day(0).moveMenu()->actions()) {
        entries << action->text();
    }
    QStringList expected;
    for (int day = 14; day <= 20; ++day) {
        expected << page.label(day);
    }
    expected << QStringLiteral("Unscheduled");
    EXPECT_EQ(entries, expected);
    // The card's own day is marked, and is no move.
    for (QAction* action : page.day(0).moveMenu()->actions()) {
        const bool own = action == page.day(0).moveMenu()->actions().front();
        EXPECT_EQ(action->isChecked(), own) << action->text().toStdString();
        EXPECT_EQ(action->isEnabled(), !own) << action->text().toStdString();
    }

    page.day(0).moveMenu()->actions().at(5)->trigger();
    ASSERT_TRUE(waitUntil([&] { return page.task(task.id).plannedDay == december(19); }));
    settle();
    page.day(5).openMoveMenu(0);
    page.day(5).moveMenu()->actions().last()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !page.task(task.id).plannedDay; }));
}

// Tasks whose stored day names no calendar day (as an agent may store them)
// show with the unscheduled ones, their day as stored and a note saying it
// names none; the Move menu gives each a real day or none. A calendar rolls
// "2026-11-44" over into Monday 14 December: it still shows on no day.
TEST(WeekView, TasksOnDaysThatNameNoDayShowWithTheUnscheduledOnes) {
    const std::pair<LocalDay, const char*> stored[] = {
        {{2026, 13, 45}, "2026-13-45"},
        {{0, 0, 0}, "0-0-0"},
        {{2026, 1, 4294967297}, "2026-1-4294967297"},
        {{99999999999, 1, 1}, "99999999999-1-1"},
        {{december(14).year, 11, 44}, nullptr},
    };
    std::vector<FocusTask> tasks;
    for (const auto& [day, text] : stored) {
        tasks.push_back(estimatedTask("On " + std::string(text ? text : "November 44"), day, 30));
    }
    WeekPage page(tasks);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(page.day(i).taskIDs().empty()) << i;
    }
    std::vector<Uuid> ids;
    for (const FocusTask& task : tasks) {
        ids.push_back(task.id);
    }
    ASSERT_EQ(page.unscheduled().taskIDs(), ids);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(stored[i].second);
        const QString note = QStringLiteral("Stored day ") + QString::fromUtf8(stored[i].second) +
                             QStringLiteral(" names no calendar day");
        const WeekCard& card = page.unscheduled().cardRows().rowAt(static_cast<int>(i));
        EXPECT_EQ(card.text.dayNote, note);
        QAccessibleInterface* read = WeekPage::card(page.unscheduled(), tasks[i].id);
        ASSERT_TRUE(read);
        QStringList parts;
        for (int child = 0; child < read->childCount(); ++child) {
            parts << read->child(child)->text(QAccessible::Name);
        }
        EXPECT_TRUE(parts.contains(note)) << parts.join(" | ").toStdString();
        // Taller than a card without a note, so the note is drawn in it.
        const QRect rect = WeekPage::cardRect(page.unscheduled(), tasks[i].id);
        EXPECT_GT(rect.height(), WeekCardDelegate::Metrics::measure().shapeHeight(card.lines));
    }

    // No entry of its Move menu is its place: each day moves it there, and
    // "Unscheduled" clears the day.
    page.unscheduled().openMoveMenu(0);
    QMenu* menu = page.unscheduled().moveMenu();
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions()) {
        EXPECT_TRUE(action->isEnabled() && !action->isChecked()) << action->text().toStdString();
    }
    menu->actions().at(2)->trigger();
    ASSERT_TRUE(waitUntil([&] { return page.task(tasks[0].id).plannedDay == december(16); }));
    settle();
    EXPECT_EQ(page.day(2).taskIDs(), (std::vector<Uuid>{tasks[0].id}));
    const int row = *page.unscheduled().rowOf(tasks[1].id);
    page.unscheduled().openMoveMenu(row);
    page.unscheduled().moveMenu()->actions().last()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !page.task(tasks[1].id).plannedDay; }));
    settle();
    EXPECT_FALSE(
        page.unscheduled().cardRows().rowAt(*page.unscheduled().rowOf(tasks[1].id)).text.dayNote);
}

TEST(WeekView, MoveIsAMenuButtonForAssistiveTechnology) {
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    QAccessibleInterface* card = WeekPage::card(page.day(0), task.id);
    ASSERT_TRUE(card);
    QAccessibleInterface* move = testing::accessibleChild(card, QStringLiteral("Move"));
    ASSERT_TRUE(move && move->actionInterface());
    EXPECT_EQ(move->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(move->state().hasPopup);
    EXPECT_TRUE(move->state().focusable);
    EXPECT_FALSE(move->state().expanded);
    EXPECT_EQ(move->childCount(), 0); // no menu until it opens

    // The action opens the menu and returns at once: nothing waits for it.
    bool ranMeanwhile = false;
    QTimer::singleShot(0, [&] { ranMeanwhile = true; });
    ASSERT_TRUE(testing::doAccessibleAction(move, QAccessibleActionInterface::showMenuAction()));
    EXPECT_FALSE(ranMeanwhile);
    QMenu* menu = page.day(0).moveMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_TRUE(move->state().expanded);

    // The open menu is the button's child, with the week's days and
    // "Unscheduled" as its entries.
    ASSERT_EQ(move->childCount(), 1);
    QAccessibleInterface* popup = move->child(0);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    EXPECT_EQ(move->indexOfChild(popup), 0);
    QStringList expected;
    for (int day = 14; day <= 20; ++day) {
        expected << page.label(day);
    }
    expected << QStringLiteral("Unscheduled");
    ASSERT_EQ(testing::accessibleChildNames(menu), expected);

    QAccessibleInterface* unscheduled = popup->child(popup->childCount() - 1);
    ASSERT_TRUE(unscheduled && unscheduled->actionInterface());
    EXPECT_EQ(unscheduled->role(), QAccessible::MenuItem);
    unscheduled->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !page.task(task.id).plannedDay; }));
    EXPECT_FALSE(menu->isVisible());
}

TEST(WeekView, MoveOpensFromTheKeyboardAndTheFocusFollowsTheMovedCard) {
    FocusTask first = estimatedTask("Write report", december(14), 30);
    first.manualPosition = 0;
    FocusTask second = estimatedTask("Plan sprint", december(14), 30);
    second.manualPosition = 1;
    FocusTask friday = estimatedTask("Call supplier", december(18), 30);
    WeekPage page({first, second, friday});
    RowListView* monday = page.day(0).cards();
    // Tab goes from the day's open button to its first card, then to its
    // "Move".
    ASSERT_EQ(testing::tabChain(page.day(0).openButton(), 2),
              (std::vector<QWidget*>{monday, monday}));
    EXPECT_EQ(monday->currentIndex().row(), 0);
    EXPECT_EQ(monday->focusedPart(), 0);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        QTest::keyClick(monday, key);
        ASSERT_TRUE(page.day(0).moveMenu()->isVisible());
        // It starts on the first day the card can move to: Tuesday.
        EXPECT_EQ(page.day(0).moveMenu()->activeAction(), page.day(0).moveMenu()->actions().at(1));
        page.day(0).moveMenu()->hide();
    }

    // Moved to Friday through the menu: the focus goes to the card, now in
    // Friday's column (not to the card that took its place).
    QTest::keyClick(monday, Qt::Key_Down);
    QMenu* menu = page.day(0).moveMenu();
    ASSERT_TRUE(menu->isVisible());
    menu->actions().at(4)->trigger();
    ASSERT_TRUE(waitUntil([&] { return page.day(4).rowOf(first.id).has_value(); }));
    RowListView* fridayCards = page.day(4).cards();
    ASSERT_TRUE(waitUntil([&] { return page.view->focusWidget() == fridayCards; }));
    // The window is active again once its menu has gone.
    page.view->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return fridayCards->hasFocus(); }));
    EXPECT_EQ(fridayCards->currentIndex().row(), *page.day(4).rowOf(first.id));
    EXPECT_EQ(fridayCards->focusedPart(), -1);
    EXPECT_TRUE(WeekPage::card(page.day(4), first.id)->state().focused);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(fridayCards)->focusChild(),
              WeekPage::card(page.day(4), first.id));

    // A click on "Move" opens the menu too, and the page goes on meanwhile.
    const QModelIndex card = fridayCards->model()->index(*page.day(4).rowOf(first.id), 0);
    QTest::mouseClick(fridayCards->viewport(), Qt::LeftButton, {},
                      fridayCards->controlRect(card, 0).center());
    EXPECT_TRUE(page.day(4).moveMenu()->isVisible());
    // Opened by the pointer, it leaves the choice to the pointer; the card's
    // day, Friday, is marked.
    EXPECT_FALSE(page.day(4).moveMenu()->activeAction());
    EXPECT_TRUE(page.day(4).moveMenu()->actions().at(4)->isChecked());
    page.day(4).moveMenu()->hide();
}

TEST(WeekView, ReturnAndEnterPressTheButtonsAndCards) {
    // The window presses a focused button on Return for every page.
    ReturnPress returnPress;
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    page.model->setDestination(Destination::week);
    page.clock.advance(10 * 86400);

    struct Case {
        const char* name;
        Qt::Key key;
    };
    for (const Case& c : {Case{"Return", Qt::Key_Return}, Case{"Enter", Qt::Key_Enter}}) {
        SCOPED_TRACE(c.name);
        page.model->setSelectedDay(december(14));
        page.model->setDestination(Destination::week);
        settle();
        // "Today" shows the current week.
        QPushButton* today = page.view->todayButton();
        today->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return today->hasFocus(); }));
        QTest::keyClick(today, c.key);
        EXPECT_EQ(page.model->published().selectedDay(), december(24));
        page.model->setSelectedDay(december(14));
        settle();

        // A card opens the editor.
        RowListView* cards = page.day(0).cards();
        cards->focusRow(0, -1, Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return cards->hasFocus(); }));
        QTest::keyClick(cards, c.key);
        ASSERT_TRUE(page.model->published().selectedTask());
        EXPECT_EQ(page.model->published().selectedTask()->id, task.id);
        page.model->setSelectedTask(std::nullopt);

        // "Open <day>" opens the day on the Today page.
        QToolButton* open = page.day(2).openButton();
        open->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return open->hasFocus(); }));
        QTest::keyClick(open, c.key);
        EXPECT_EQ(page.model->published().selectedDay(), december(16));
        EXPECT_EQ(page.model->published().destination(), Destination::today);
    }
}

TEST(WeekView, OpenTodayAndCardsLeadThroughTheModel) {
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    page.model->setDestination(Destination::week);

    // A click on a card, or its "Edit" action, opens the editor.
    RowListView* cards = page.day(0).cards();
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {},
                      WeekPage::cardRect(page.day(0), task.id).topLeft() + QPoint(40, 12));
    ASSERT_TRUE(page.model->published().selectedTask());
    EXPECT_EQ(page.model->published().selectedTask()->id, task.id);
    page.model->setSelectedTask(std::nullopt);
    QAccessibleInterface* card = WeekPage::card(page.day(0), task.id);
    ASSERT_TRUE(card && card->actionInterface());
    EXPECT_TRUE(card->actionInterface()->actionNames().contains(QStringLiteral("Edit")));
    card->actionInterface()->doAction(QStringLiteral("Edit"));
    ASSERT_TRUE(page.model->published().selectedTask());
    EXPECT_EQ(page.model->published().selectedTask()->id, task.id);

    // "Today" takes the system clock, not the model's last heartbeat.
    page.clock.advance(10 * 86400);
    page.view->todayButton()->click();
    EXPECT_EQ(page.model->published().selectedDay(), december(24));
    EXPECT_EQ(page.model->published().destination(), Destination::week);
    settle();
    EXPECT_EQ(page.day(0).label()->text(), page.label(21));

    // A column's open button selects its day and goes to Today.
    page.day(2).openButton()->click();
    EXPECT_EQ(page.model->published().selectedDay(), december(23));
    EXPECT_EQ(page.model->published().destination(), Destination::today);
}

// The delegate reads a card through its role, so that a proxy in front of
// the cards (sorting or filtering them) changes nothing of what it draws.
TEST(WeekView, ACardIsReadThroughItsRoleBehindAProxy) {
    std::vector<FocusTask> tasks = tasksOn(december(15), 2, "Task");
    tasks[0].title = std::string(300, 'w') + " end";
    WeekPage page(tasks);
    WeekColumn& column = page.day(1);
    ASSERT_EQ(column.cardRows().rowAt(0).lines, 2);
    ASSERT_EQ(column.cardRows().rowAt(1).lines, 1);

    // By title: "Task …" before "www…", the other way round.
    QSortFilterProxyModel reversed;
    reversed.setSourceModel(column.cards()->model());
    reversed.sort(0, Qt::AscendingOrder);
    ASSERT_EQ(reversed.mapToSource(reversed.index(0, 0)).row(), 1);

    const WeekCardDelegate delegate(WeekCardDelegate::Metrics::measure(), column.cards());
    const int width = 200;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex shown = reversed.index(row, 0);
        EXPECT_EQ(delegate.rowHeight(shown, width),
                  delegate.rowHeight(reversed.mapToSource(shown), width));
    }
    EXPECT_LT(delegate.rowHeight(reversed.index(0, 0), width),
              delegate.rowHeight(reversed.index(1, 0), width));
}

TEST(WeekView, TallColumnsScrollAndKeepTheirCardsAcrossHeartbeats) {
    std::vector<FocusTask> tasks = tasksOn(december(15), 60, "Task");
    // A title too long for two lines is cut, and its card is two lines tall.
    tasks[0].title = std::string(300, 'w') + " end";
    WeekPage page(tasks);
    WeekColumn& column = page.day(1);

    QScrollBar* vertical = column.cardsArea()->verticalScrollBar();
    EXPECT_GT(vertical->maximum(), 0);
    EXPECT_EQ(column.cardRows().rowAt(0).lines, 2);
    EXPECT_EQ(column.cardRows().rowAt(1).lines, 1);
    const auto metrics = WeekCardDelegate::Metrics::measure();
    EXPECT_EQ(WeekPage::cardRect(column, tasks[0].id).height(),
              metrics.shapeHeight(2) + WeekCardDelegate::shadowRoom);

    // A heartbeat that changed nothing leaves every card as it was.
    QAccessibleInterface* first = WeekPage::card(column, tasks[0].id);
    await(page.model->heartbeat().beat());
    settle();
    EXPECT_EQ(WeekPage::card(column, tasks[0].id), first);

    // Focused, the last card scrolls into view; the first leaves it.
    column.focusCard(tasks[59].id);
    settle();
    EXPECT_TRUE(column.cards()->isOnScreen(column.cards()->currentIndex()));
    EXPECT_TRUE(first->state().offscreen);
    EXPECT_GT(vertical->value(), 0);
    // Scrolled away from the focused card and back, it keeps the focus.
    vertical->setValue(0);
    settle();
    vertical->setValue(vertical->maximum());
    settle();
    EXPECT_TRUE(column.cards()->hasFocus());
    EXPECT_EQ(column.cards()->currentIndex().row(), 59);
}

// Whether all of `widget` shows in the window now.
bool wholeInSight(const QWidget& widget) {
    return widget.isVisible() && widget.visibleRegion() == QRegion(widget.rect());
}

TEST(WeekView, TheHeadsStayInSightWhileEachColumnsCardsScroll) {
    // 30 cards a day and 30 unscheduled: far more than a column shows.
    std::vector<FocusTask> tasks;
    for (int i = 0; i < 7; ++i) {
        for (FocusTask& task : tasksOn(december(14 + i), 30, "Day " + std::to_string(i))) {
            tasks.push_back(std::move(task));
        }
    }
    for (FocusTask& task : tasksOn(december(1), 30, "Loose")) {
        task.plannedDay.reset();
        tasks.push_back(std::move(task));
    }
    WeekPage page(tasks);
    // The detail area of the default window, and of the smallest one.
    for (const QSize size : {QSize(1040 - 212, 780), QSize(860 - 212, 520)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        page.view->resize(size);
        settle();
        // Nothing of the page is below the window: it does not scroll up and
        // down, and the columns take its height.
        QScrollArea* area = page.view->columnsArea();
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
        EXPECT_TRUE(wholeInSight(*page.view->todayButton()));
        std::vector<WeekColumn*> columns = page.view->dayColumns();
        columns.push_back(page.view->unscheduledColumn());
        for (WeekColumn* column : columns) {
            SCOPED_TRACE(column->label()->text().toStdString());
            EXPECT_EQ(column->height(), area->viewport()->height() - 26);
            area->ensureWidgetVisible(column, 0, 0);
            settle();
            // Its cards scroll beneath its head, which stays in sight, to
            // the last card.
            QScrollBar* cards = column->cardsArea()->verticalScrollBar();
            EXPECT_GT(cards->maximum(), 0);
            cards->setValue(cards->maximum());
            settle();
            EXPECT_TRUE(wholeInSight(*column->label()));
            if (column->workload()) {
                EXPECT_TRUE(wholeInSight(*column->workload()));
                EXPECT_TRUE(wholeInSight(*column->openButton()));
            }
            RowListView* list = column->cards();
            EXPECT_TRUE(list->isOnScreen(list->model()->index(29, 0)));
            EXPECT_FALSE(list->isOnScreen(list->model()->index(0, 0)));
            cards->setValue(0);
        }
    }

    // The wheel over a column's cards scrolls that column.
    WeekColumn& friday = page.day(4);
    page.view->columnsArea()->ensureWidgetVisible(&friday, 0, 0);
    settle();
    RowListView* cards = friday.cards();
    const QPoint at = WeekPage::cardRect(friday, friday.taskIDs()[1]).center();
    QWheelEvent wheel(at, cards->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As the window system delivers it: only such a wheel goes on to the
    // parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(cards->viewport(), &wheel);
    EXPECT_GT(friday.cardsArea()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(page.day(3).cardsArea()->verticalScrollBar()->value(), 0);

    // End on Saturday's first card goes to its last, in sight with the day's
    // name.
    page.view->columnsArea()->horizontalScrollBar()->setValue(0);
    settle();
    WeekColumn& saturday = page.day(5);
    saturday.focusCard(saturday.taskIDs()[0]);
    ASSERT_TRUE(waitUntil([&] { return saturday.cards()->hasFocus(); }));
    QTest::keyClick(saturday.cards(), Qt::Key_End);
    settle();
    EXPECT_EQ(saturday.cards()->currentIndex().row(), 29);
    EXPECT_TRUE(saturday.cards()->isOnScreen(saturday.cards()->currentIndex()));
    EXPECT_TRUE(wholeInSight(*saturday.label()));
}

TEST(WeekView, ACardIsAsTallAsTheLinesItsTitlePaints) {
    // Titles around the width of a card's line, where a measure rounded to
    // whole points once gave a card one line for a title painted on two.
    const std::string titles[] = {
        "Write the quarterly report",
        "Write the quarterly reports",
        "Write the quarterly repor",
        "Plan the offsite for the team",
        "Review the budget with finance and legal before the end of the quarter",
        "https://example.com/" + std::string(180, 'q'),
        "\u0645\u0631\u0627\u062C\u0639\u0629 \u0645\u064A\u0632\u0627\u0646\u064A\u0629",
    };
    std::vector<FocusTask> tasks;
    for (const std::string& title : titles) {
        FocusTask task = estimatedTask(title, december(14), 30);
        task.manualPosition = static_cast<std::int64_t>(tasks.size());
        tasks.push_back(task);
    }
    WeekPage page(tasks);
    const auto metrics = WeekCardDelegate::Metrics::measure();
    RowListView* cards = page.day(0).cards();
    // The width the title is drawn at: the card's, less its padding.
    const int drawnWidth = cards->viewport()->width() - 2 * WeekCardDelegate::padding;
    EXPECT_EQ(drawnWidth, WeekColumn::titleWidth);
    for (int row = 0; row < static_cast<int>(tasks.size()); ++row) {
        const WeekCard& card = page.day(0).cardRows().rowAt(row);
        SCOPED_TRACE(card.text.title.toStdString());
        const int lines =
            ClampedText(card.text.title, metrics.titleFont, drawnWidth, 2).lineCount();
        EXPECT_GE(lines, 1);
        EXPECT_LE(lines, WeekCardDelegate::titleLines);
        EXPECT_EQ(card.lines, lines);
    }
    // Longer than two lines: two, the second ending in "…".
    EXPECT_EQ(page.day(0).cardRows().rowAt(5).lines, 2);
}

TEST(WeekView, ACardFarDownAColumnTakesTheLinesItsTitlePaints) {
    // Far down a long column, a title whose width only laying it out tells
    // (kerning narrows it) starts with a guess of its lines, which the card
    // corrects once it is drawn.
    const auto metrics = WeekCardDelegate::Metrics::measure();
    TextWidths widths(metrics.titleFont);
    QString title;
    int exact = 0;
    for (int pairs = 6; pairs < 20 && exact == 0; ++pairs) {
        const QString candidate = QStringLiteral("AV").repeated(pairs);
        const TextWidths::Span span = widths.oneLine(candidate);
        const int lines =
            ClampedText(candidate, metrics.titleFont, WeekColumn::titleWidth, 2).lineCount();
        const int guess = span.likely <= WeekColumn::titleWidth ? 1 : 2;
        if (!TextWidths::knownLineCount(span, WeekColumn::titleWidth, 2) && guess != lines) {
            title = candidate;
            exact = lines;
        }
    }
    ASSERT_GT(exact, 0) << "no title in this font is narrowed enough by kerning";
    std::vector<FocusTask> tasks = tasksOn(december(15), 60, "Task");
    tasks[50].title = title.toStdString();
    WeekPage page(tasks);
    WeekColumn& column = page.day(1);
    const int row = *column.rowOf(tasks[50].id);
    EXPECT_TRUE(column.cardRows().rowAt(row).estimated);
    EXPECT_NE(column.cardRows().rowAt(row).lines, exact);

    column.focusCard(tasks[50].id);
    settle();
    ASSERT_TRUE(waitUntil([&] { return !column.cardRows().rowAt(row).estimated; }));
    EXPECT_EQ(column.cardRows().rowAt(row).lines, exact);
    EXPECT_EQ(WeekPage::cardRect(column, tasks[50].id).height(),
              metrics.shapeHeight(exact) + WeekCardDelegate::shadowRoom);
    // The column is as tall as its cards are now.
    EXPECT_EQ(column.cards()->height(), column.cards()->heightForWidth(column.cards()->width()));
    // The cards made again for another document keep what was measured.
    page.model->setQuickTitle("Another task");
    await(page.model->tasks().addTask());
    settle();
    EXPECT_EQ(page.day(0).taskIDs().size(), 1u);
    EXPECT_EQ(column.cardRows().rowAt(row).lines, exact);
    EXPECT_FALSE(column.cardRows().rowAt(row).estimated);
}

TEST(WeekView, TitlesSitAtTheSideTheirOwnDirectionStartsFrom) {
    // As on the Today page: in a left-to-right window a right-to-left title
    // against the card's right edge, a left-to-right one against its left
    // edge; in a right-to-left window (-reverse) both start at the right,
    // as the rest of the card does.
    FocusTask arabic = estimatedTask(
        "\u0645\u0631\u0627\u062C\u0639\u0629 \u0645\u064A\u0632\u0627\u0646\u064A\u0629",
        december(14), 30);
    arabic.manualPosition = 0;
    FocusTask latin = estimatedTask("Write report", december(14), 30);
    latin.manualPosition = 1;
    WeekPage page({arabic, latin});
    const auto today = testing::showToday(*page.model);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        page.view->setLayoutDirection(direction);
        today->setLayoutDirection(direction);
        settle();
        // Whether a title starts at the right.
        const auto atTheRight = [&](const Uuid& id) {
            return id == arabic.id || direction == Qt::RightToLeft;
        };
        RowListView* cards = page.day(0).cards();
        const QImage drawn = cards->viewport()->grab().toImage();
        const qreal ratio = drawn.devicePixelRatio();
        const auto metrics = WeekCardDelegate::Metrics::measure();
        // The columns holding title ink in the title's band of a card.
        const auto ink = [&](const Uuid& id) {
            const QRect card = WeekPage::cardRect(page.day(0), id);
            const int top = card.top() + WeekCardDelegate::padding;
            const QColor fill = cards->palette().color(QPalette::Base);
            int left = -1;
            int right = -1;
            for (int x = card.left() + 2; x < card.right() - 2; ++x) {
                for (int y = top; y < top + metrics.titleLine; ++y) {
                    const QColor pixel =
                        drawn.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
                    if (std::abs(pixel.lightness() - fill.lightness()) > 60) {
                        left = left < 0 ? x : left;
                        right = x;
                        break;
                    }
                }
            }
            return std::pair{left - card.left(), card.right() - right};
        };
        for (const Uuid& id : {arabic.id, latin.id}) {
            const auto [left, right] = ink(id);
            EXPECT_LE(atTheRight(id) ? right : left, WeekCardDelegate::padding + 3);
            EXPECT_GT(atTheRight(id) ? left : right, 40);
        }

        // The Today page's rows set them the same way.
        for (TaskRow* row : today->queue()->openRows()) {
            SCOPED_TRACE(row->task().title);
            ClampedLabel* title = row->title();
            const QImage label = title->grab().toImage();
            int left = -1;
            int right = -1;
            for (int x = 0; x < label.width(); ++x) {
                for (int y = 0; y < label.height(); ++y) {
                    if (label.pixelColor(x, y).lightness() < 128) {
                        left = left < 0 ? x : left;
                        right = x;
                        break;
                    }
                }
            }
            ASSERT_GE(left, 0);
            EXPECT_EQ(label.width() - 1 - right < left, atTheRight(row->task().id));
        }
    }
}

} // namespace
} // namespace kestrelane
