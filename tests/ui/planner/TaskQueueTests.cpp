/*
 * Exercises the planner's Today view against a PlannerFixture model: the quick-add row, the task
 * queue with open rows followed by a collapsible completed group, and a single TaskRow on its own.
 * Tasks come from small helpers that plan them for december(14). Each test drives the model
 * through clicks, keys, drops, accessibility actions or heartbeats, then checks published or
 * derived state and the widgets. Model work finishes later, so steps follow one order: act, then
 * waitUntil or await the model, then settle so the view has caught up before any widget is read.
 */
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "app/TodayPage.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/planner/FocusCard.h"
#include "ui/planner/PriorityBadge.h"
#include "ui/planner/QuickAddRow.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/TaskRow.h"
#include "ui/planner/TodayView.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/ClickGuard.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/DragText.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <functional>

namespace kestrelane {
namespace {

using testing::await;
using testing::december;
using testing::drop;
using testing::PlannerFixture;
using testing::plannerTask;
using testing::settle;
using testing::showToday;
using testing::textData;
using testing::waitUntil;

// Builds a task planned for december(14) at the given manual position. adjust runs after the
// position is set, so it can override the position or any other field.
FocusTask queued(std::string title, std::int64_t position,
                 const std::function<void(FocusTask&)>& adjust = {}) {
    return plannerTask(std::move(title), december(14), [&](FocusTask& t) {
        t.manualPosition = position;
        if (adjust) {
            adjust(t);
        }
    });
}

// A completed task at position 9, completed at advanced(-60) from the fixture's start, with
// focusedSeconds of accumulated focus. The queue tests expect 1530 seconds to read "25m focused"
// and 59 seconds to read "Less than 1m focused".
FocusTask completed(std::string title, double focusedSeconds) {
    return queued(std::move(title), 9, [&](FocusTask& t) {
        t.status = TaskStatus::completed;
        t.completedAt = testing::AppFixture::start().advanced(-60);
        t.accumulatedFocusSeconds = focusedSeconds;
    });
}

// Collects the rows' titles in the rows' order, so the queue's order can be compared with plain
// string vectors.
std::vector<std::string> titles(const std::vector<TaskRow*>& rows) {
    std::vector<std::string> result;
    for (const TaskRow* row : rows) {
        result.push_back(row->task().title);
    }
    return result;
}

// ---- Quick add --------------------------------------------------------------------

TEST(QuickAdd, AddIsDisabledWhileTheTrimmedTitleIsEmpty) {
    PlannerFixture fixture;
    const auto view = showToday(*fixture.model);
    // Each case pairs a raw title with whether Add should be enabled. Whitespace alone, including
    // the ideographic space U+3000, counts as empty, and any visible character, even a single dot,
    // enables the button.
    struct Case {
        const char* title;
        bool enabled;
    };
    const Case cases[] = {
        {"", false},       {"   ", false},     {" \t\n ", false},
        {"\u3000", false}, {"  Plan  ", true}, {".", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fixture.model->setQuickTitle(c.title);
        settle();
        EXPECT_EQ(view->quickAdd()->addButton()->isEnabled(), c.enabled);
        // The field keeps the untrimmed text; trimming only decides the button's state.
        EXPECT_EQ(view->quickAdd()->field()->text(), QString::fromUtf8(c.title));
    }
}

TEST(QuickAdd, ReturnAddsWithoutAGuardAndABlankTitleIsReported) {
    PlannerFixture fixture;
    const auto view = showToday(*fixture.model);
    QLineEdit* field = view->quickAdd()->field();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Add a task for this day"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("New task title"));

    // Three typed spaces reach the model's quick title unchanged.
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_EQ(fixture.model->published().quickTitle(), "   ");
    // Return submits without the enabled-button check, so the blank title reaches the model, which
    // publishes an editor error instead of adding a task.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return fixture.model->published().editorError().has_value(); }));
    EXPECT_EQ(*fixture.model->published().editorError(), "Enter a task title.");
    settle();
    // A refused add leaves the typed text in the field and adds no task.
    EXPECT_EQ(field->text(), QStringLiteral("   "));
    EXPECT_TRUE(fixture.model->derived().tasks().empty());

    field->clear();
    // Leading and trailing blanks are trimmed from the stored title, and the field is emptied once
    // the add succeeds.
    QTest::keyClicks(field, QStringLiteral("  Water the plants "));
    settle();
    ASSERT_TRUE(view->quickAdd()->addButton()->isEnabled());
    view->quickAdd()->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->derived().tasks().size() == 1; }));
    settle();
    EXPECT_EQ(fixture.model->derived().tasks()[0].title, "Water the plants");
    EXPECT_EQ(field->text(), QString());
    ASSERT_EQ(view->queue()->openRows().size(), 1u);
    EXPECT_EQ(view->queue()->openRows()[0]->task().title, "Water the plants");
}

TEST(QuickAdd, TypingSurvivesHeartbeats) {
    // The existing task is active from the fixture's start, so each heartbeat has a running task
    // to update and republishes state while the field is being edited.
    PlannerFixture fixture({queued("Existing", 0, [](FocusTask& t) {
        t.status = TaskStatus::active;
        t.startedAt = testing::AppFixture::start();
        t.activeSegmentStartedAt = testing::AppFixture::start();
    })});
    const auto view = showToday(*fixture.model);
    view->activateWindow();
    QLineEdit* field = view->quickAdd()->field();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    QTest::keyClicks(field, QStringLiteral("Call the"));
    // Two Left presses move the cursor from 8 to 6, between "Call t" and "he", so the checks below
    // can tell whether republishing reset the cursor.
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left);
    for (int beat = 0; beat < 3; ++beat) {
        fixture.clock.advance(1);
        await(fixture.model->heartbeat().beat());
        settle();
        EXPECT_EQ(field->text(), QStringLiteral("Call the"));
        EXPECT_EQ(field->cursorPosition(), 6);
        EXPECT_TRUE(field->hasFocus());
    }
    EXPECT_EQ(view->focusCard()->task()->title, "Existing");
    // Typing m at position 6 gives "Call tmhe" with the cursor at 7. That shows the cursor
    // survived both the heartbeats and the unrelated reminder-warning publication.
    QTest::keyClicks(field, QStringLiteral("m"));
    testing::published(*fixture.model).setReminderWarning("A publication while typing");
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("Call tmhe"));
    EXPECT_EQ(field->cursorPosition(), 7);
    EXPECT_EQ(fixture.model->published().quickTitle(), "Call tmhe");
}

TEST(QuickAdd, TextSetThroughAssistiveTechnologyStaysAndAdds) {
    PlannerFixture fixture;
    const auto view = showToday(*fixture.model);
    QuickAddRow* quickAdd = view->quickAdd();
    ASSERT_FALSE(quickAdd->addButton()->isEnabled());

    // A screen reader sets the text without typing; heartbeats follow.
    testing::setAccessibleText(quickAdd->field(), QStringLiteral("Water the plants"));
    // Each heartbeat must leave the text set without typing, the model's quick title and the
    // enabled button intact.
    for (int beat = 0; beat < 2; ++beat) {
        fixture.clock.advance(1);
        await(fixture.model->heartbeat().beat());
        settle();
        EXPECT_EQ(quickAdd->field()->text(), QStringLiteral("Water the plants"));
        EXPECT_EQ(fixture.model->published().quickTitle(), "Water the plants");
        EXPECT_TRUE(quickAdd->addButton()->isEnabled());
    }
    // The accessibility press action behaves like a click: one task with the title, then an
    // emptied field.
    ASSERT_TRUE(testing::doAccessibleAction(quickAdd->addButton(),
                                            QAccessibleActionInterface::pressAction()));
    ASSERT_TRUE(waitUntil([&] { return fixture.model->derived().tasks().size() == 1; }));
    EXPECT_EQ(fixture.model->derived().tasks()[0].title, "Water the plants");
    settle();
    EXPECT_EQ(quickAdd->field()->text(), QString());
}

// ---- Queue ------------------------------------------------------------------------

TEST(TaskQueue, ShowsOpenRowsThenTheCollapsedCompletedGroup) {
    // Three open tasks cover three cases: an estimate with a default reminder, a zero estimate
    // with a disabled reminder, and a title containing markup with no estimate. Two completed
    // tasks cover 1530 and 59 focused seconds.
    PlannerFixture fixture({
        queued("Plan", 0,
               [](FocusTask& t) {
                   t.estimatedMinutes = 25;
                   t.priority = TaskPriority::critical;
                   t.reminder = TaskReminder{};
               }),
        queued("Zero", 1,
               [](FocusTask& t) {
                   t.estimatedMinutes = 0;
                   t.reminder = TaskReminder{.isEnabled = false};
               }),
        queued("Loose & <b>free</b>", 2),
        completed("Filed", 1530),
        completed("Quick", 59),
    });
    const auto view = showToday(*fixture.model);
    TaskQueue* queue = view->queue();

    EXPECT_EQ(queue->heading()->text(), QStringLiteral("Your queue"));
    EXPECT_EQ(titles(queue->openRows()),
              (std::vector<std::string>{"Plan", "Zero", "Loose & <b>free</b>"}));
    EXPECT_EQ(titles(queue->completedRows()), (std::vector<std::string>{"Filed", "Quick"}));
    DisclosureGroup* group = queue->completedGroup();
    EXPECT_TRUE(group->isVisible());
    EXPECT_EQ(group->title(), QStringLiteral("Completed (2)"));
    EXPECT_FALSE(group->isExpanded());
    // The group starts collapsed, so its rows exist but are not shown.
    EXPECT_FALSE(queue->completedRows()[0]->isVisible());

    struct Expected {
        const char* minutes; // none: hidden
        bool bell;
    };
    // Indexed in open-row order. A 0-minute estimate still shows "0 min", a missing estimate hides
    // the label, and only an enabled reminder shows the bell.
    const Expected open[] = {{"25 min", true}, {"0 min", false}, {nullptr, false}};
    for (size_t i = 0; i < queue->openRows().size(); ++i) {
        TaskRow* row = queue->openRows()[i];
        SCOPED_TRACE(row->task().title);
        const QString title = QString::fromStdString(row->task().title);
        EXPECT_EQ(row->title()->text(), title);
        // Plain-text format keeps the markup in "Loose & <b>free</b>" as literal characters.
        EXPECT_EQ(row->title()->textFormat(), Qt::PlainText);
        ASSERT_TRUE(row->handle());
        EXPECT_EQ(row->handle()->accessibleName(), QStringLiteral("Drag to reprioritize"));
        EXPECT_TRUE(row->acceptDrops());
        EXPECT_TRUE(row->doneButton()->isEnabled());
        EXPECT_EQ(row->doneButton()->accessibleName(), QStringLiteral("Mark ") + title + " done");
        EXPECT_EQ(row->editButton()->accessibleName(), QStringLiteral("Edit ") + title);
        EXPECT_FALSE(row->title()->font().strikeOut());
        EXPECT_EQ(row->minutes()->isVisible(), open[i].minutes != nullptr);
        if (open[i].minutes) {
            EXPECT_EQ(row->minutes()->text(), QString::fromUtf8(open[i].minutes));
        }
        // The bell and focused label may not exist at all, so null counts as not shown.
        EXPECT_EQ(row->bell() && row->bell()->isVisible(), open[i].bell);
        EXPECT_FALSE(row->focused() && row->focused()->isVisible());
    }
    EXPECT_EQ(queue->openRows()[0]->badge()->text(), QStringLiteral("Critical"));

    group->setExpanded(true);
    settle();
    // 1530 seconds is 25.5 minutes and is expected as "25m focused"; 59 seconds, under a minute,
    // reads as less than one.
    const char* focused[] = {"25m focused", "Less than 1m focused"};
    for (size_t i = 0; i < queue->completedRows().size(); ++i) {
        TaskRow* row = queue->completedRows()[i];
        SCOPED_TRACE(row->task().title);
        EXPECT_TRUE(row->isVisible());
        // Completed rows have no drag handle and take no drops. Their done button is disabled, but
        // its name still says the task is done.
        EXPECT_FALSE(row->handle());
        EXPECT_FALSE(row->acceptDrops());
        EXPECT_FALSE(row->doneButton()->isEnabled());
        EXPECT_EQ(row->doneButton()->accessibleName(),
                  QString::fromStdString(row->task().title) + QStringLiteral(", done"));
        EXPECT_TRUE(row->title()->font().strikeOut());
        EXPECT_EQ(row->title()->tone(), Tone::secondary);
        ASSERT_TRUE(row->focused());
        EXPECT_TRUE(row->focused()->isVisible());
        EXPECT_EQ(row->focused()->text(), QString::fromUtf8(focused[i]));
        EXPECT_EQ(row->focused()->image()->symbol(), "stopwatch.fill");
    }
}

// A focused time and a bell are made when a task first needs them, in their
// place: shown and read after the estimate and before the edit button,
// whichever came first.
TEST(TaskRow, PartsMadeLaterTakeTheirPlace) {
    PlannerFixture fixture;
    // Both orders are tried, because each part is made the first time display needs it and must
    // land in the same slot whichever appears first.
    for (const bool bellFirst : {true, false}) {
        SCOPED_TRACE(bellFirst ? "bell first" : "focused time first");
        QWidget window;
        window.resize(700, 120);
        // The window is the row's parent, so it deletes the row when the iteration ends.
        auto* row = new TaskRow(false, &window);
        row->resize(700, 120);
        FocusTask task = queued("Draft", 0, [](FocusTask& t) { t.estimatedMinutes = 25; });
        row->display(queueRow(task, QString()));
        window.show();
        settle();
        // With only an estimate set, neither the focused label nor the bell has been made yet.
        EXPECT_FALSE(row->focused());
        EXPECT_FALSE(row->bell());

        const std::function<void()> addBell = [&] { task.reminder = TaskReminder{}; };
        const std::function<void()> complete = [&] {
            task.status = TaskStatus::completed;
            task.completedAt = testing::AppFixture::start();
        };
        (bellFirst ? addBell : complete)();
        row->display(queueRow(task, QStringLiteral("25m focused")));
        (bellFirst ? complete : addBell)();
        row->display(queueRow(task, QStringLiteral("25m focused")));
        settle();

        ASSERT_TRUE(row->focused() && row->bell());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row->bell())->text(QAccessible::Name),
                  QStringLiteral("Reminder on"));
        EXPECT_TRUE(row->focused()->isVisible());
        EXPECT_TRUE(row->bell()->isVisible());
        // The expected reading order; the geometry checks below require the same left-to-right
        // order on screen.
        const std::vector<QObject*> read{row->doneButton(), row->title(),   row->badge(),
                                         row->minutes(),    row->focused(), row->bell(),
                                         row->editButton()};
        EXPECT_EQ(testing::accessibleChildObjects(row), read);
        EXPECT_LT(row->minutes()->geometry().right(), row->focused()->x());
        EXPECT_LT(row->focused()->geometry().right(), row->bell()->x());
        EXPECT_LT(row->bell()->geometry().right(), row->editButton()->x());
    }
}

// The darkest ink of `label` drawn over `background`.
QColor darkestInk(QWidget& label, const QColor& background) {
    // RGB32 has no alpha, so filling with the background first yields the label as it looks over
    // that colour.
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(background);
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Starts from white, so a label that draws nothing darker than white returns white.
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.lightness() < darkest.lightness()) {
                darkest = pixel;
            }
        }
    }
    return darkest;
}

TEST(TaskQueue, TheCompletedGroupLabelAndRowsAreSecondary) {
    PlannerFixture fixture({queued("Open", 0), completed("Filed", 1530)});
    const auto view = showToday(*fixture.model);
    TaskQueue* queue = view->queue();
    queue->completedGroup()->setExpanded(true);
    settle();
    // Also a row that joins the group while the page shows.
    fixture.model->tasks().completeTask(queue->openRows()[0]->task());
    // Two completed rows: Filed from the start, and Open once its completion lands.
    ASSERT_TRUE(waitUntil([&] { return queue->completedRows().size() == 2; }));
    settle();

    const QPalette& page = view->palette();
    const QColor secondary = toneColor(Tone::secondary, page);
    // The group header's button text must use exactly the secondary tone.
    EXPECT_EQ(queue->completedGroup()->header()->palette().color(QPalette::ButtonText), secondary);
    for (TaskRow* row : queue->completedRows()) {
        SCOPED_TRACE(row->task().title);
        EXPECT_EQ(row->title()->tone(), Tone::secondary);
        EXPECT_EQ(row->title()->palette().color(QPalette::WindowText), secondary);
        // Drawn no darker than the secondary colour over the row.
        const QColor window = page.color(QPalette::Window);
        // A slack of 12 lightness levels allows for antialiasing: the darkest drawn pixel may be
        // up to 12 darker than the secondary colour flattened onto the window colour.
        EXPECT_GE(darkestInk(*row->title(), window).lightness() + 12,
                  flattened(secondary, window).lightness());
    }
}

TEST(TaskQueue, ADayWithoutTasksShowsTheHeadingAlone) {
    // The only task is planned for December 15, so the December 14 page shows the heading, no open
    // rows and a hidden group.
    PlannerFixture fixture(
        {queued("Elsewhere", 0, [](FocusTask& t) { t.plannedDay = december(15); })});
    const auto view = showToday(*fixture.model);
    EXPECT_TRUE(view->queue()->heading()->isVisible());
    EXPECT_TRUE(view->queue()->openRows().empty());
    EXPECT_TRUE(view->queue()->completedGroup()->isHidden());
}

TEST(TaskQueue, RowsAreKeptByTaskAndFollowTheModel) {
    PlannerFixture fixture({queued("First", 0), queued("Second", 1), queued("Third", 2)});
    const auto view = showToday(*fixture.model);
    TaskQueue* queue = view->queue();
    // Row pointers are compared, not titles, to check that widgets are reused rather than rebuilt.
    const std::vector<TaskRow*> before = queue->openRows();

    fixture.clock.advance(1);
    await(fixture.model->heartbeat().beat());
    settle();
    // A heartbeat that changes no task must keep the very same row widgets.
    EXPECT_EQ(queue->openRows(), before);

    // The done button completes the row's task; the row moves to the group
    // while the other rows stay the same widgets.
    before[1]->doneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return queue->completedRows().size() == 1; }));
    EXPECT_EQ(queue->openRows(), (std::vector<TaskRow*>{before[0], before[2]}));
    EXPECT_EQ(queue->completedRows()[0]->task().title, "Second");
    EXPECT_TRUE(queue->completedGroup()->isVisible());
    EXPECT_EQ(queue->completedGroup()->title(), QStringLiteral("Completed (1)"));

    // The edit button opens the editor for its row's task, completed or not.
    queue->completedRows()[0]->editButton()->click();
    // The editor opens on the model's published selected task, so that is what is checked.
    ASSERT_TRUE(fixture.model->published().selectedTask());
    EXPECT_EQ(fixture.model->published().selectedTask()->title, "Second");
}

TEST(TaskQueue, ADropOfAnotherTaskMovesItToTheRowsPlace) {
    PlannerFixture fixture({queued("A", 0), queued("B", 1), queued("C", 2)});
    const auto view = showToday(*fixture.model);
    TaskQueue* queue = view->queue();
    // The last row, C, is dragged onto the first row.
    const Uuid dragged = queue->openRows()[2]->task().id;

    // The payload a row's drag carries.
    const std::unique_ptr<QMimeData> payload(taskDragData(dragged));
    // The drag payload is the task id as plain text.
    EXPECT_EQ(payload->text(), QString::fromStdString(dragged.text()));
    EXPECT_TRUE(drop(queue->openRows()[0], *payload));

    ASSERT_TRUE(waitUntil([&] { return titles(queue->openRows())[0] == "C"; }));
    EXPECT_EQ(titles(queue->openRows()), (std::vector<std::string>{"C", "A", "B"}));
    // C takes A's position 0 and the others shift down one, so B moves from 1 to 2.
    EXPECT_EQ(fixture.stored("C").manualPosition, 0);
    EXPECT_EQ(fixture.stored("B").manualPosition, 2);

    // The id of a task that is not in the queue is accepted too: the model
    // decides that nothing moves.
    const std::int64_t revision = fixture.model->published().taskSnapshot().revision;
    EXPECT_TRUE(
        drop(queue->openRows()[1], *textData(QString::fromStdString(Uuid::random().text()))));
    ASSERT_TRUE(
        waitUntil([&] { return fixture.model->published().taskSnapshot().revision > revision; }));
    EXPECT_EQ(titles(queue->openRows()), (std::vector<std::string>{"C", "A", "B"}));
}

TEST(TaskQueue, AfterADropNoRowKeepsTheHoverLookOfThePointerThatLeftIt) {
    PlannerFixture fixture({queued("A", 0), queued("B", 1), queued("C", 2)});
    const auto view = showToday(*fixture.model);
    view->activateWindow();
    TaskQueue* queue = view->queue();
    // The pointer rests on the first row's edit button, which shows it.
    QToolButton* edit = queue->openRows()[0]->editButton();
    // The global point is kept so that, after the rows move, each button can be checked against
    // where the pointer really is.
    const QPoint pointer = edit->mapToGlobal(edit->rect().center());
    // Both the real cursor and a synthetic move are set so the edit button reports underMouse.
    QCursor::setPos(pointer);
    QTest::mouseMove(edit, edit->rect().center());
    settle();
    ASSERT_TRUE(edit->underMouse());

    // "C" is dropped there: the rows move, the pointer stays.
    const std::unique_ptr<QMimeData> payload(taskDragData(queue->openRows()[2]->task().id));
    EXPECT_TRUE(drop(queue->openRows()[0], *payload));
    ASSERT_TRUE(waitUntil([&] { return titles(queue->openRows())[0] == "C"; }));
    settle();
    for (const TaskRow* row : queue->openRows()) {
        SCOPED_TRACE(row->task().title);
        for (const QWidget* button :
             {static_cast<QWidget*>(row->editButton()), static_cast<QWidget*>(row->doneButton())}) {
            // Only buttons away from the pointer are checked; the one now under it may rightly
            // show hover.
            if (!button->rect().contains(button->mapFromGlobal(pointer))) {
                EXPECT_FALSE(button->underMouse());
            }
        }
    }
}

TEST(TaskQueue, AssistiveTechnologyAndTabFollowTheOrderShown) {
    PlannerFixture fixture({queued("A", 0), queued("B", 1), queued("C", 2)});
    const auto view = showToday(*fixture.model);
    TaskQueue* queue = view->queue();
    // For an expected order, checks three things. The accessible children must be the heading
    // followed by the rows as shown, Tab must walk each row's done then edit button in that order,
    // and each row's accessible name must be its title.
    const auto expectOrderShown = [&](const std::vector<std::string>& expected) {
        ASSERT_EQ(titles(queue->openRows()), expected);
        std::vector<QObject*> shown{queue->heading()};
        shown.insert(shown.end(), queue->openRows().begin(), queue->openRows().end());
        EXPECT_EQ(testing::accessibleChildObjects(queue), shown);
        // Tab visits each row's done and edit buttons, top to bottom.
        std::vector<QWidget*> buttons;
        for (TaskRow* row : queue->openRows()) {
            buttons.push_back(row->doneButton());
            buttons.push_back(row->editButton());
        }
        std::vector<QWidget*> tabbed{buttons.front()};
        const std::vector<QWidget*> rest =
            testing::tabChain(buttons.front(), static_cast<int>(buttons.size()) - 1);
        tabbed.insert(tabbed.end(), rest.begin(), rest.end());
        EXPECT_EQ(tabbed, buttons);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(queue->openRows()[i]->accessibleName(), qtext(expected[i]));
        }
    };
    expectOrderShown({"A", "B", "C"});

    // Dragged to the top: the screen, the accessibility tree and Tab agree.
    await(fixture.model->tasks().reorderTask(fixture.stored("C").id, fixture.stored("A").id));
    settle();
    expectOrderShown({"C", "A", "B"});

    // A task added later (its row made last) and moved to the top.
    fixture.model->setQuickTitle("D");
    await(fixture.model->tasks().addTask());
    await(fixture.model->tasks().reorderTask(fixture.stored("D").id, fixture.stored("C").id));
    settle();
    expectOrderShown({"D", "C", "A", "B"});
}

TEST(TaskQueue, EveryRowOfALongDayIsInTheAccessibilityTree) {
    // Rows far below the screen are there for assistive technology too, the
    // completed ones once their group is open.
    std::vector<FocusTask> tasks;
    // 80 open and 20 completed tasks, far more than fit on screen.
    for (int i = 0; i < 80; ++i) {
        tasks.push_back(queued("Task " + std::to_string(i), i));
    }
    for (int i = 0; i < 20; ++i) {
        tasks.push_back(completed("Done " + std::to_string(i), 60));
    }
    PlannerFixture fixture(tasks);
    const auto view = showToday(*fixture.model);
    TaskQueue* queue = view->queue();
    QStringList open;
    for (int i = 0; i < 80; ++i) {
        open << QStringLiteral("Task %1").arg(i);
    }
    // Index 0 is the heading, so the next 80 names must be the open titles in order.
    EXPECT_EQ(testing::accessibleChildNames(queue).mid(1, 80), open);
    queue->completedGroup()->setExpanded(true);
    settle();
    ASSERT_EQ(queue->completedRows().size(), 20u);
    for (TaskRow* row : queue->completedRows()) {
        // Each a child of its parent in the tree, none hidden.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(accessible && accessible->parent());
        // A non-negative index means the parent lists the row among its children.
        EXPECT_GE(accessible->parent()->indexOfChild(accessible), 0);
        EXPECT_FALSE(accessible->state().invisible);
    }
}

TEST(TaskQueue, RowsMoveWithoutAMouse) {
    PlannerFixture fixture({queued("A", 0), queued("B", 1), queued("C", 2), completed("Done", 60)});
    const auto view = showToday(*fixture.model);
    TaskQueue* queue = view->queue();
    TaskRow* b = queue->openRows()[1];
    // Each change the model accepts raises the snapshot revision, so comparing revisions shows
    // whether a move reached the model.
    const auto revision = [&] { return fixture.model->published().taskSnapshot().revision; };

    // Alt+Up with the focus in the row moves it up; the focus stays with it.
    const std::int64_t before = revision();
    view->activateWindow();
    b->editButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return b->editButton()->hasFocus(); }));
    // Alt+Up is sent to the focused edit button, a child of the row rather than the row itself.
    QTest::keyClick(b->editButton(), Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return titles(queue->openRows())[0] == "B"; }));
    EXPECT_EQ(titles(queue->openRows()), (std::vector<std::string>{"B", "A", "C"}));
    // B moves from index 1 to 0, and its edit button keeps the focus through the move.
    EXPECT_TRUE(b->editButton()->hasFocus());
    EXPECT_GT(revision(), before);

    // At the top there is no place further up: nothing is asked of the model.
    const std::int64_t atTop = revision();
    // B is now at index 0; another Alt+Up must leave the revision unchanged, even after a
    // heartbeat.
    QTest::keyClick(b->editButton(), Qt::Key_Up, Qt::AltModifier);
    await(fixture.model->heartbeat().beat());
    EXPECT_EQ(revision(), atTop);

    // The row tells of the keys, over it and to assistive technology.
    for (TaskRow* row : queue->openRows()) {
        EXPECT_TRUE(row->toolTip().contains(QStringLiteral("Alt+Up")));
        EXPECT_TRUE(row->toolTip().contains(QStringLiteral("Alt+Down")));
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(b);
    EXPECT_EQ(accessible->text(QAccessible::Description),
              QStringLiteral("Drag to move this task in the queue, or press Alt+Up or Alt+Down"));
    EXPECT_EQ(accessible->actionInterface()->keyBindingsForAction(TaskRow::moveUpAction()),
              QStringList{QStringLiteral("Alt+Up")});
    EXPECT_EQ(accessible->actionInterface()->keyBindingsForAction(TaskRow::moveDownAction()),
              QStringList{QStringLiteral("Alt+Down")});

    // The same through assistive technology, down twice.
    EXPECT_TRUE(testing::accessibleActions(b).contains(TaskRow::moveDownAction()));
    // Two move-down actions take B from 0 to 1 and then to 2, ending at A, C, B with B stored at
    // position 2.
    ASSERT_TRUE(testing::doAccessibleAction(b, TaskRow::moveDownAction()));
    ASSERT_TRUE(waitUntil([&] { return titles(queue->openRows())[1] == "B"; }));
    ASSERT_TRUE(testing::doAccessibleAction(b, TaskRow::moveDownAction()));
    ASSERT_TRUE(waitUntil([&] { return titles(queue->openRows())[2] == "B"; }));
    EXPECT_EQ(titles(queue->openRows()), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(fixture.stored("B").manualPosition, 2);

    // A completed row does not move, and says nothing of keys.
    queue->completedGroup()->setExpanded(true);
    settle();
    ASSERT_EQ(queue->completedRows().size(), 1u);
    // A completed row offers no move action, and its tooltip is empty.
    EXPECT_FALSE(
        testing::accessibleActions(queue->completedRows()[0]).contains(TaskRow::moveUpAction()));
    EXPECT_TRUE(queue->completedRows()[0]->toolTip().isEmpty());
}

TEST(TaskQueue, RefusedDropsChangeNothing) {
    PlannerFixture fixture({queued("A", 0), queued("B", 1), completed("Done", 60)});
    const auto view = showToday(*fixture.model);
    TaskQueue* queue = view->queue();
    TaskRow* target = queue->openRows()[0];
    const std::int64_t revision = fixture.model->published().taskSnapshot().revision;
    const QString own = QString::fromStdString(target->task().id.text());
    const QString other = QString::fromStdString(queue->openRows()[1]->task().id.text());

    struct Case {
        const char* name;
        std::optional<QString> text;
    };
    // Every payload must be refused: no text, text that is not a UUID, a valid UUID padded with
    // spaces (not trimmed), and the target's own id.
    const Case cases[] = {
        {"no text", std::nullopt},
        {"not a UUID", QStringLiteral("buy milk")},
        {"a UUID with blanks around it", QStringLiteral(" ") + other + QStringLiteral(" ")},
        {"the row's own id", own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(drop(target, *textData(c.text)));
    }
    // A completed row takes no drop at all.
    EXPECT_FALSE(queue->completedRows()[0]->acceptDrops());

    // After a heartbeat, the revision and order must be unchanged, so no refused drop reached the
    // model.
    settle();
    fixture.clock.advance(1);
    await(fixture.model->heartbeat().beat());
    EXPECT_EQ(fixture.model->published().taskSnapshot().revision, revision);
    EXPECT_EQ(titles(queue->openRows()), (std::vector<std::string>{"A", "B"}));
}

TEST(TaskQueue, AQuickSecondClickOnADoneCircleDoesNotCompleteTheRowThatSlidUnderIt) {
    struct Case {
        const char* name;
        std::chrono::milliseconds gap; // from the first click to the second
        bool secondCompleted;
    };
    // An 80 ms gap falls within the double-click interval, so the second click is ignored. A gap
    // equal to the interval lets it complete B.
    const Case cases[] = {
        {"two clicks 80 ms apart", std::chrono::milliseconds(80), false},
        {"a second click after the double-click interval",
         std::chrono::milliseconds(QApplication::doubleClickInterval()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerFixture fixture({queued("A", 0), queued("B", 1), queued("C", 2)});
        const auto view = showToday(*fixture.model);
        // The click guard reads this injected clock, so the gap is exactly what each case adds,
        // whatever real time passes.
        std::chrono::steady_clock::time_point now{};
        view->queue()->clickGuard()->setClock([&] { return now; });

        // The first click on A's circle completes A, and B slides up.
        QToolButton* circle = view->queue()->openRows()[0]->doneButton();
        // The circle's centre in view coordinates is kept so the second click lands on the same
        // spot after the rows move.
        const QPoint spot = circle->mapTo(view.get(), circle->rect().center());
        QTest::mouseClick(circle, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return titles(view->queue()->openRows())[0] == "B"; }));
        settle();
        QWidget* under = view->childAt(spot);
        // Once A completes, B's done circle lies under the spot that was clicked.
        ASSERT_EQ(under, view->queue()->openRows()[0]->doneButton());

        now += c.gap;
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(view.get(), spot));
        await(fixture.model->heartbeat().beat());
        settle();
        // A stays completed in both cases, and C is never touched.
        EXPECT_EQ(fixture.stored("A").status, TaskStatus::completed);
        EXPECT_EQ(fixture.stored("B").status == TaskStatus::completed, c.secondCompleted);
        EXPECT_EQ(fixture.stored("C").status, TaskStatus::pending);
    }
}

TEST(TaskQueue, TheFocusOnADoneCircleGoesToTheRowThatTakesItsPlace) {
    struct Case {
        const char* done;    // the row completed from the keyboard
        const char* focused; // whose done circle has the focus then
    };
    // Completing A or B moves the focus to the row that slides into its place. Completing C, the
    // last row, moves it to B, which is then last.
    const Case cases[] = {{"A", "B"}, {"B", "C"}, {"C", "B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        PlannerFixture fixture({queued("A", 0), queued("B", 1), queued("C", 2)});
        const auto view = showToday(*fixture.model);
        view->activateWindow();
        const auto rowOf = [&](const char* title) -> TaskRow* {
            for (TaskRow* row : view->queue()->openRows()) {
                if (row->task().title == title) {
                    return row;
                }
            }
            return nullptr;
        };
        QToolButton* circle = rowOf(c.done)->doneButton();
        circle->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return circle->hasFocus(); }));
        // Space activates the focused done button, completing that task.
        QTest::keyClick(circle, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return view->queue()->openRows().size() == 2; }));
        settle();
        ASSERT_TRUE(rowOf(c.focused));
        EXPECT_EQ(QApplication::focusWidget(), rowOf(c.focused)->doneButton());
    }
}

} // namespace
} // namespace kestrelane
