#include "AppModel.h"
#include "PlannerTesting.h"
#include "model/PersistedState.h"
#include "planner/WeekColumn.h"
#include "planner/WeekTaskCard.h"
#include "planner/WeekView.h"
#include "store/TaskStoreSnapshot.h"
#include "toolkit/ClampedLabel.h"
#include "toolkit/DragText.h"
#include "toolkit/Label.h"
#include "toolkit/Tone.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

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

// `count` tasks of five minutes on Tuesday 15, in queue order.
std::vector<FocusTask> tuesdayTasks(int count) {
    std::vector<FocusTask> tasks;
    for (int i = 0; i < count; ++i) {
        FocusTask task = estimatedTask("Task " + std::to_string(i), december(15), 5);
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
        settle();
    }

    WeekColumn& day(int index) const { return *view->dayColumns().at(static_cast<size_t>(index)); }
    WeekColumn& unscheduled() const { return *view->unscheduledColumn(); }
    // The model's label of a day of December ("Mon 14" in its own locale).
    QString label(std::int64_t dayOfMonth) const {
        return QString::fromStdString(model->dayLabel(december(dayOfMonth)));
    }
    // Scrolls the columns area to show a column (cards are made on screen).
    void reveal(WeekColumn& column) const {
        view->columnsArea()->ensureWidgetVisible(&column, 0, 0);
        settle();
    }
    const FocusTask& task(const Uuid& id) const {
        for (const FocusTask& task : model->tasks()) {
            if (task.id == id) {
                return task;
            }
        }
        throw std::runtime_error("no such task");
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

    // A card: the title verbatim, the badge, the estimate when there is one.
    WeekTaskCard* card = page.day(0).card(monday.id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title()->text(), QStringLiteral("Write report"));
    EXPECT_EQ(card->title()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->minutes()->text(), QStringLiteral("480m"));
    EXPECT_TRUE(card->minutes()->isVisible());
    WeekTaskCard* noEstimate = page.day(2).card(open.id);
    ASSERT_TRUE(noEstimate);
    EXPECT_FALSE(noEstimate->minutes()->isVisible());
}

TEST(WeekView, DropsMoveOrUnscheduleKnownTasksOnly) {
    FocusTask monday = estimatedTask("Write report", december(14), 30);
    FocusTask loose = estimatedTask("Read article", std::nullopt);
    WeekPage page({monday, loose});
    const auto revision = page.model->taskSnapshot().revision;

    // Refused: the column does nothing.
    const QString unknown = uuidText(Uuid::random());
    for (const QString& text : {QStringLiteral("Write report"), QString(), unknown,
                                QLatin1Char('{') + uuidText(monday.id) + QLatin1Char('}')}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(dropText(page.day(3), text));
        EXPECT_FALSE(dropText(page.unscheduled(), text));
    }
    settle();
    EXPECT_EQ(page.model->taskSnapshot().revision, revision);

    // A drop on the unscheduled column unschedules; on a day moves there.
    EXPECT_TRUE(dropText(page.unscheduled(), uuidText(monday.id)));
    ASSERT_TRUE(waitUntil([&] { return !page.task(monday.id).plannedDay; }));
    EXPECT_TRUE(dropText(page.day(4), uuidText(loose.id).toLower()));
    ASSERT_TRUE(waitUntil([&] { return page.task(loose.id).plannedDay == december(18); }));
    settle();
    EXPECT_EQ(page.day(4).taskIDs(), std::vector<Uuid>{loose.id});
    EXPECT_EQ(page.unscheduled().taskIDs(), std::vector<Uuid>{monday.id});

    // A drop on one of a column's cards is a drop on the column.
    page.reveal(page.day(4));
    WeekTaskCard* card = page.day(4).card(loose.id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(dropText(*card, uuidText(monday.id)));
    ASSERT_TRUE(waitUntil([&] { return page.task(monday.id).plannedDay == december(18); }));
}

TEST(WeekView, TheMoveMenuListsTheWeekThenUnscheduled) {
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    WeekTaskCard* card = page.day(0).card(task.id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->moveButton()->text(), QStringLiteral("Move"));

    card->populateMoveMenu();
    QStringList entries;
    for (QAction* action : card->moveMenu()->actions()) {
        entries << action->text();
    }
    QStringList expected;
    for (int day = 14; day <= 20; ++day) {
        expected << page.label(day);
    }
    expected << QStringLiteral("Unscheduled");
    EXPECT_EQ(entries, expected);

    card->moveMenu()->actions().at(5)->trigger();
    ASSERT_TRUE(waitUntil([&] { return page.task(task.id).plannedDay == december(19); }));
    settle();
    page.reveal(page.day(5));
    card = page.day(5).card(task.id);
    ASSERT_TRUE(card);
    card->populateMoveMenu();
    card->moveMenu()->actions().last()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !page.task(task.id).plannedDay; }));
}

TEST(WeekView, MoveIsAMenuButtonForAssistiveTechnology) {
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    WeekTaskCard* card = page.day(0).card(task.id);
    ASSERT_TRUE(card);
    QAccessibleInterface* move = QAccessible::queryAccessibleInterface(card->moveButton());
    ASSERT_TRUE(move && move->actionInterface());
    EXPECT_EQ(move->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(move->text(QAccessible::Name), QStringLiteral("Move"));
    EXPECT_TRUE(move->state().hasPopup);
    EXPECT_TRUE(move->state().focusable);
    EXPECT_EQ(move->childCount(), 0); // no menu until it opens

    // The action opens the menu and returns at once: nothing waits for it.
    bool ranMeanwhile = false;
    QTimer::singleShot(0, [&] { ranMeanwhile = true; });
    ASSERT_TRUE(testing::doAccessibleAction(card->moveButton(),
                                            QAccessibleActionInterface::showMenuAction()));
    EXPECT_FALSE(ranMeanwhile);
    ASSERT_TRUE(card->moveMenu()->isVisible());
    EXPECT_TRUE(move->state().expanded);

    // The open menu is the button's child, with the week's days and
    // "Unscheduled" as its entries.
    ASSERT_EQ(move->childCount(), 1);
    QAccessibleInterface* menu = move->child(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(move->indexOfChild(menu), 0);
    QStringList expected;
    for (int day = 14; day <= 20; ++day) {
        expected << page.label(day);
    }
    expected << QStringLiteral("Unscheduled");
    ASSERT_EQ(testing::accessibleChildNames(card->moveMenu()), expected);

    QAccessibleInterface* unscheduled = menu->child(menu->childCount() - 1);
    ASSERT_TRUE(unscheduled && unscheduled->actionInterface());
    EXPECT_EQ(unscheduled->role(), QAccessible::MenuItem);
    unscheduled->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !page.task(task.id).plannedDay; }));
    EXPECT_FALSE(card->moveMenu()->isVisible());
}

TEST(WeekView, MoveOpensFromTheKeyboard) {
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    WeekTaskCard* card = page.day(0).card(task.id);
    ASSERT_TRUE(card);
    // Tab goes from the card to its "Move".
    const std::vector<QWidget*> tabbed = testing::tabChain(card, 1);
    ASSERT_EQ(tabbed, std::vector<QWidget*>{card->moveButton()});
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        QTest::keyClick(card->moveButton(), key);
        ASSERT_TRUE(card->moveMenu()->isVisible());
        card->moveMenu()->hide();
    }
    // A click opens it too, and the page goes on meanwhile.
    QTest::mouseClick(card->moveButton(), Qt::LeftButton);
    EXPECT_TRUE(card->moveMenu()->isVisible());
    EXPECT_TRUE(card->isBusy());
    card->moveMenu()->hide();
}

TEST(WeekView, CardsReadAndTabInTheOrderShown) {
    const std::vector<FocusTask> tasks = tuesdayTasks(40);
    WeekPage page(tasks);
    WeekColumn& column = page.day(1);
    const auto expectOrderShown = [&] {
        // The cards made, top to bottom, as the screen shows them.
        std::vector<WeekTaskCard*> cards;
        for (const Uuid& id : column.taskIDs()) {
            if (WeekTaskCard* card = column.card(id)) {
                cards.push_back(card);
            }
        }
        ASSERT_FALSE(cards.empty());
        for (std::size_t i = 1; i < cards.size(); ++i) {
            ASSERT_LT(cards[i - 1]->y(), cards[i]->y());
        }
        std::vector<QObject*> read;
        for (QObject* object : testing::accessibleChildObjects(&column)) {
            if (qobject_cast<WeekTaskCard*>(object)) {
                read.push_back(object);
            }
        }
        EXPECT_EQ(read, std::vector<QObject*>(cards.begin(), cards.end()));
        std::vector<QWidget*> chain;
        for (WeekTaskCard* card : cards) {
            chain.push_back(card);
            chain.push_back(card->moveButton());
        }
        std::vector<QWidget*> tabbed{chain.front()};
        const std::vector<QWidget*> rest = testing::tabChain(chain.front(), 5);
        tabbed.insert(tabbed.end(), rest.begin(), rest.end());
        EXPECT_EQ(tabbed, std::vector<QWidget*>(chain.begin(), chain.begin() + 6));
    };
    expectOrderShown();

    // The last task moved to the top.
    await(page.model->reorderTask(tasks[39].id, tasks[0].id));
    settle();
    expectOrderShown();

    // Scrolled down and back: cards are reused for other tasks.
    QScrollBar* vertical = page.view->columnsArea()->verticalScrollBar();
    vertical->setValue(vertical->maximum());
    settle();
    expectOrderShown();
    vertical->setValue(0);
    settle();
    expectOrderShown();
}

TEST(WeekView, ScrollingAwayFromTheFocusedCardKeepsThePage) {
    // The focused card is put aside as it leaves the screen; the focus moves
    // on and may scroll the page while the cards are being placed.
    const std::vector<FocusTask> tasks = tuesdayTasks(40);
    WeekPage page(tasks);
    WeekTaskCard* card = page.day(1).card(tasks[0].id);
    ASSERT_TRUE(card);
    page.view->activateWindow();
    card->moveButton()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return card->moveButton()->hasFocus(); }));
    QScrollBar* vertical = page.view->columnsArea()->verticalScrollBar();
    vertical->setValue(vertical->maximum());
    settle();
    vertical->setValue(0);
    settle();
    EXPECT_TRUE(page.day(1).card(tasks[0].id));
}

TEST(WeekView, OpenTodayAndCardsLeadThroughTheModel) {
    FocusTask task = estimatedTask("Write report", december(14), 30);
    WeekPage page({task});
    page.model->setDestination(Destination::week);

    // A click on a card, or its "Edit" action, opens the editor.
    WeekTaskCard* card = page.day(0).card(task.id);
    ASSERT_TRUE(card);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 12));
    ASSERT_TRUE(page.model->selectedTask());
    EXPECT_EQ(page.model->selectedTask()->id, task.id);
    page.model->setSelectedTask(std::nullopt);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(card);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(QStringLiteral("Edit")));
    accessible->actionInterface()->doAction(QStringLiteral("Edit"));
    ASSERT_TRUE(page.model->selectedTask());
    EXPECT_EQ(page.model->selectedTask()->id, task.id);

    // "Today" takes the system clock, not the model's last heartbeat.
    page.clock.advance(10 * 86400);
    page.view->todayButton()->click();
    EXPECT_EQ(page.model->selectedDay(), december(24));
    EXPECT_EQ(page.model->destination(), Destination::week);
    settle();
    EXPECT_EQ(page.day(0).label()->text(), page.label(21));

    // A column's open button selects its day and goes to Today.
    page.day(2).openButton()->click();
    EXPECT_EQ(page.model->selectedDay(), december(23));
    EXPECT_EQ(page.model->destination(), Destination::today);
}

TEST(WeekView, TallColumnsScrollAndKeepTheirCardsAcrossHeartbeats) {
    std::vector<FocusTask> tasks = tuesdayTasks(60);
    // A title too long for two lines is cut, and its card is two lines tall.
    tasks[0].title = std::string(300, 'w') + " end";
    WeekPage page(tasks);
    WeekColumn& column = page.day(1);

    QScrollBar* vertical = page.view->columnsArea()->verticalScrollBar();
    EXPECT_GT(vertical->maximum(), 0);
    // Only the cards near the screen are made.
    EXPECT_GT(column.cardCount(), 0);
    EXPECT_LT(column.cardCount(), 30);
    WeekTaskCard* first = column.card(tasks[0].id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title()->height(), 2 * QFontMetrics(first->title()->font()).lineSpacing());
    EXPECT_EQ(ClampedLabel::lineCount(first->title()->text(), first->title()->font(),
                                      WeekColumn::titleWidth, 2),
              2);

    await(page.model->heartbeat());
    settle();
    EXPECT_EQ(column.card(tasks[0].id), first);

    vertical->setValue(vertical->maximum());
    settle();
    EXPECT_TRUE(column.card(tasks[59].id));
    EXPECT_FALSE(column.card(tasks[0].id));
    EXPECT_LT(column.cardCount(), 30);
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
    for (const FocusTask& task : tasks) {
        SCOPED_TRACE(task.title);
        WeekTaskCard* card = page.day(0).card(task.id);
        ASSERT_TRUE(card);
        ClampedLabel* title = card->title();
        const int lines = title->paintedLines();
        EXPECT_GE(lines, 1);
        EXPECT_LE(lines, WeekTaskCard::titleLines);
        EXPECT_EQ(title->height(), lines * QFontMetrics(title->font()).lineSpacing());
    }
    // Longer than two lines: two, the second ending in "…".
    EXPECT_EQ(page.day(0).card(tasks[5].id)->title()->paintedLines(), 2);
}

} // namespace
} // namespace kestrelane
