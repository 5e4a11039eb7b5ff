/*
 * Tests the weekly Review page against stored states: its four figures, the workload chart, the
 * completed-task list and the planning recommendations. Each test stores tasks and proposals,
 * builds the page through ReviewPage, which waits for recovery and shows the view at a fixed size,
 * and reads labels, bar heights, pixels and accessibility rows back. Some tests press buttons
 * through clicks or accessible actions, then wait until the model's derived values change before
 * settling and checking the view again. Two tests check the delegate's time font and the joining
 * of dates in reading order without building a page.
 */
#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/PlannerFormat.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/planner/CompletedTaskDelegate.h"
#include "ui/planner/CompletedTasks.h"
#include "ui/planner/PendingProposals.h"
#include "ui/planner/ReviewView.h"
#include "ui/planner/WorkloadChart.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/TextStyle.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::december;
using testing::estimatedTask;
using testing::settle;
using testing::waitUntil;

// The Review page over a stored state.
struct ReviewPage : testing::PlannerFixture {
    // The view is built after the fixture's recovery, at the same size as showToday uses, so its
    // first layout already sees the stored state.
    explicit ReviewPage(PersistedState state) : PlannerFixture(std::move(state)) {
        view = std::make_unique<ReviewView>(*model);
        view->resize(828, 780);
        view->show();
        settle();
    }

    // Each metric becomes "title|value|detail", so one string comparison checks all three labels
    // of every card.
    QStringList values() const {
        QStringList texts;
        for (const auto& metric : view->metrics()) {
            texts << metric.title->text() + QLatin1Char('|') + metric.value->text() +
                         QLatin1Char('|') + metric.detail->text();
        }
        return texts;
    }

    // The model's label of a day of December ("Mon 14" in its own locale).
    QString label(std::int64_t dayOfMonth) const {
        // Taking the label from the model keeps the checks independent of the test machine's
        // locale.
        return QString::fromStdString(model->derived().dayLabel(december(dayOfMonth)));
    }

    // The rows of a list as assistive technology finds them.
    static std::vector<QAccessibleInterface*> rows(RowListView* list) {
        return testing::accessibleChildInterfaces(list);
    }
    // Each row's accessible names are joined with '|', its texts followed by its buttons' names,
    // the form the proposal tests compare against.
    static QStringList texts(RowListView* list) {
        QStringList all;
        for (QAccessibleInterface* row : rows(list)) {
            all << testing::accessibleNames(row).join(QLatin1Char('|'));
        }
        return all;
    }

    std::unique_ptr<ReviewView> view;
};

TEST(ReviewView, AnEmptyWeek) {
    ReviewPage page(PersistedState::initial());
    EXPECT_EQ(page.view->range()->text(), QStringLiteral("Dec 14 \u2013 Dec 20"));
    EXPECT_EQ(page.values(),
              (QStringList{"Completion|0%|0 of 0 tasks", "Planned|0h 0m|estimated work",
                           "Focused|0h 0m|recorded time", "Carry-over|0|unfinished tasks"}));
    // One bar per day of the week; with no estimates every bar stays at its smallest height, 3.
    ASSERT_EQ(page.view->chart()->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(page.view->chart()->bar(i)->barHeight(), 3);
    }
    EXPECT_EQ(page.view->chart()->label(0)->text(), page.label(14));
    // With no proposals the placeholder text shows and the group of buttons acting on all
    // proposals hides.
    EXPECT_TRUE(page.view->recommendationsText()->isVisible());
    EXPECT_FALSE(page.view->allButtons()->isVisible());
    EXPECT_EQ(page.view->proposals().rowCount(), 0);
    EXPECT_TRUE(page.view->completedText()->isVisible());
    EXPECT_EQ(page.view->completedText()->text(),
              QStringLiteral("Nothing completed in this week yet."));
}

TEST(ReviewView, LargeFiguresAreWholeAtEveryFontSize) {
    // Planned 104h 15m, focused 72h 10m.
    PersistedState state = PersistedState::initial();
    // Nine tasks of 695 minutes plan 6255 minutes, 104h 15m; the first six are completed with
    // 43300 seconds each, 259800 seconds, 72h 10m.
    for (int i = 0; i < 9; ++i) {
        FocusTask task = estimatedTask("Write report", december(14), 695);
        if (i < 6) {
            task.status = TaskStatus::completed;
            task.completedAt = AppFixture::start();
            task.accumulatedFocusSeconds = 43300;
        }
        state.tasks.push_back(task);
    }
    // Each size gets its own fixture and view, so the view is laid out with that application font
    // from the start.
    for (const int points : testing::uiFontSizes) {
        SCOPED_TRACE(points);
        const testing::ApplicationFontSize font(points);
        testing::PlannerFixture fixture(state);
        ReviewView view(*fixture.model);
        // The detail area of the smallest window, less a scroll bar.
        view.resize(630, 680);
        view.show();
        settle();
        for (const auto& metric : view.metrics()) {
            SCOPED_TRACE(metric.value->text().toStdString());
            EXPECT_TRUE(testing::showsWholeText(*metric.value));
        }
    }
}

TEST(ReviewView, ShowsTheWeeksFiguresAndMovesBetweenWeeks) {
    // Three planned tasks, two finished in the week: two thirds read 66%.
    FocusTask first = estimatedTask("Write report", december(14), 45);
    first.status = TaskStatus::completed;
    first.completedAt = AppFixture::start();
    first.accumulatedFocusSeconds = 5100;
    FocusTask second = estimatedTask("Plan sprint", december(15), 14);
    second.status = TaskStatus::completed;
    second.completedAt = AppFixture::start().advanced(60);
    second.accumulatedFocusSeconds = 60;
    FocusTask open = estimatedTask("Review budget", december(16), 900);
    PersistedState state = PersistedState::initial();
    state.tasks = {first, second, open};
    ReviewPage page(state);

    EXPECT_EQ(page.values(),
              (QStringList{"Completion|66%|2 of 3 tasks", "Planned|15h 59m|estimated work",
                           "Focused|1h 26m|recorded time", "Carry-over|1|unfinished tasks"}));
    // Wednesday's 900 minutes stand 180 high; the chart grows for them.
    WorkloadChart* chart = page.view->chart();
    // Bar 2 is the third day of the week; an empty day such as bar 0 keeps the smallest height of
    // 3.
    EXPECT_DOUBLE_EQ(chart->bar(2)->barHeight(), 180);
    EXPECT_EQ(chart->bar(2)->height(), 180);
    EXPECT_DOUBLE_EQ(chart->bar(0)->barHeight(), 3);
    EXPECT_EQ(chart->bar(2)->accessibleName(), page.label(16) + QStringLiteral(": 15h 0m"));
    EXPECT_GT(chart->height(), 180);
    // The bottoms of a short and a tall bar map to the same chart y, so all bars stand on one
    // baseline.
    EXPECT_EQ(chart->bar(0)->mapTo(chart, QPoint(0, chart->bar(0)->height())).y(),
              chart->bar(2)->mapTo(chart, QPoint(0, chart->bar(2)->height())).y());

    // The rows: a title and its focused time, read by assistive technology
    // as the list's items.
    EXPECT_EQ(ReviewPage::texts(page.view->completedList()),
              (QStringList{"Write report|01:25:00", "Plan sprint|01:00"}));
    EXPECT_EQ(page.view->completedList()->accessibleName(), QStringLiteral("Completed tasks"));
    // The rows above show 5100 seconds as 01:25:00 and 60 seconds as 01:00, leaving out the hours
    // under an hour; with rows present the empty-week text hides.
    EXPECT_FALSE(page.view->completedText()->isVisible());

    // The week before holds none of the tasks, so the figures and the list are empty; the next
    // button brings back both completed rows.
    page.view->previousButton()->click();
    settle();
    EXPECT_EQ(page.view->range()->text(), QStringLiteral("Dec 7 \u2013 Dec 13"));
    EXPECT_EQ(page.view->chart()->label(0)->text(), page.label(7));
    EXPECT_EQ(page.values().first(), QStringLiteral("Completion|0%|0 of 0 tasks"));
    EXPECT_EQ(page.view->completedTasks().rowCount(), 0);
    EXPECT_EQ(page.view->previousButton()->accessibleName(), QStringLiteral("Previous week"));
    EXPECT_EQ(page.view->nextButton()->accessibleName(), QStringLiteral("Next week"));
    page.view->nextButton()->click();
    settle();
    EXPECT_EQ(page.view->range()->text(), QStringLiteral("Dec 14 \u2013 Dec 20"));
    EXPECT_EQ(page.view->completedTasks().rowCount(), 2);
}

TEST(ReviewView, ALongWeekListsEveryCompletedTaskAndEndsBelowItsLastRow) {
    PersistedState state = PersistedState::initial();
    const std::string wrapped =
        "Read through the whole onboarding handbook and write down every question that comes "
        "up for the team meeting on Thursday, then sort them by who can answer them";
    // Every ninth task, starting with task 0, gets the long wrapping title; completion times rise
    // one second per task, and the list keeps that order, so the wrapped task 0 comes first and
    // "Done 1999" last.
    for (int i = 0; i < 2000; ++i) {
        FocusTask task = estimatedTask((i % 9 == 0 ? wrapped + " " : "Done ") + std::to_string(i),
                                       december(14), 10);
        task.status = TaskStatus::completed;
        task.completedAt = AppFixture::start().advanced(-7200 + i);
        task.accumulatedFocusSeconds = 60;
        state.tasks.push_back(std::move(task));
    }
    ReviewPage page(state);
    // Every row is in the accessibility tree, those far below the screen
    // too, in the review's order.
    const std::vector<QAccessibleInterface*> rows = ReviewPage::rows(page.view->completedList());
    ASSERT_EQ(rows.size(), 2000u);
    EXPECT_EQ(rows.front()->text(QAccessible::Name), QString::fromStdString(wrapped + " 0"));
    EXPECT_EQ(rows.back()->text(QAccessible::Name), QStringLiteral("Done 1999"));
    EXPECT_FALSE(rows.front()->state().offscreen);
    // Only the first rows fit on screen; the last is reported offscreen until the page is scrolled
    // to it.
    EXPECT_TRUE(rows.back()->state().offscreen);

    // Scrolled to the end, the last task is shown, and the page ends the
    // card's and the page's padding below it. Rows that wrap are as tall as
    // their lines: the list is as tall as its rows.
    QScrollBar* bar = page.view->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_FALSE(rows.back()->state().offscreen);
    RowListView* list = page.view->completedList();
    const QModelIndex last = list->model()->index(1999, 0);
    const QPoint bottom =
        list->viewport()->mapTo(page.view->viewport(), list->visualRect(last).bottomLeft());
    // bottomLeft() is the last pixel row inside the rectangle, hence the +1 to reach its lower
    // edge.
    EXPECT_EQ(bottom.y() + 1, page.view->viewport()->height() - 30 - Card::padding);
    // The list is exactly as tall as its rows need at its width, so the page's scroll range
    // reaches the last one.
    EXPECT_EQ(list->height(), list->heightForWidth(list->width()));
    // Row 0 has the wrapped title and row 1 a short one, so a taller row 0 shows that rows take
    // the height of their lines.
    EXPECT_GT(list->visualRect(list->model()->index(0, 0)).height(),
              list->visualRect(list->model()->index(1, 0)).height());
}

TEST(ReviewView, ACompletedTaskKeepsWithinItsRowWhateverItsTitlesLength) {
    // Titles of one word to a few lines, several near the width where they
    // wrap beside the time: each row is as tall as the lines its title
    // takes, so nothing is drawn in the gap below it.
    PersistedState state = PersistedState::initial();
    // Titles grow from 1 to 60 words, "quarterly" on every third word from the first and "plan"
    // otherwise; four words give "quarterly plan plan quarterly", and 4000 seconds read 01:06:40.
    for (int words = 1; words <= 60; ++words) {
        std::string title;
        for (int word = 0; word < words; ++word) {
            title += (word > 0 ? " " : "") + std::string(word % 3 == 0 ? "quarterly" : "plan");
        }
        FocusTask task = estimatedTask(title, december(14), 10);
        task.status = TaskStatus::completed;
        task.completedAt = AppFixture::start().advanced(-7200 + words);
        task.accumulatedFocusSeconds = 4000;
        state.tasks.push_back(std::move(task));
    }
    ReviewPage page(state);
    RowListView* list = page.view->completedList();
    const QImage drawn = list->viewport()->grab().toImage();
    // grab() returns device pixels, so logical coordinates are scaled by the ratio before reading
    // a pixel.
    const qreal ratio = drawn.devicePixelRatio();
    const auto pixel = [&](int x, int y) {
        return drawn.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    };
    // Row 0 is skipped because no row above it can spill into its top gap.
    for (int row = 1; row < list->model()->rowCount(); ++row) {
        SCOPED_TRACE(row);
        // The gap above a row (the top of its rectangle).
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        for (int y = rect.top(); y < rect.top() + CompletedTaskDelegate::rowSpacing; ++y) {
            for (int x = 0; x < rect.width(); ++x) {
                // Every pixel of the gap must match the leftmost one on its line, so a glyph drawn
                // over from the row above shows up as a mismatch.
                ASSERT_EQ(pixel(x, y), pixel(0, y)) << x << ", " << y;
            }
        }
    }
}

TEST(ReviewView, CompletedTimesAreInTheCaptionFontWithDigitsOfEqualWidth) {
    // Not a typewriter face: the text style of captions, the digits set in
    // cells of one width, so that the times line up.
    const QFont caption = textStyleFont(TextStyle::caption);
    QWidget list;
    const CompletedTaskDelegate delegate(&list);
    EXPECT_EQ(delegate.elapsedFont(), caption);
    // Two times made of different digits must measure the same, which holds only when each digit
    // takes one width.
    EXPECT_EQ(delegate.elapsedWidth(QStringLiteral("01:11:11")),
              delegate.elapsedWidth(QStringLiteral("08:48:00")));
}

TEST(ReviewView, RecommendationsAreGeneratedApprovedAndDismissed) {
    FocusTask loose = estimatedTask("Read article", std::nullopt, 20);
    FocusTask monday = estimatedTask("Write report", december(14), 30);
    monday.skipCount = 2;
    // The loose task has no planned day, so its change reads from "Unscheduled".
    PlanningProposal fromNowhere{.taskID = loose.id,
                                 .reason = "This task has been skipped repeatedly",
                                 .suggestedPlannedDay = december(15)};
    // Its task ID matches no stored task, so the row names the task "Task".
    PlanningProposal vanished{.taskID = Uuid::random(),
                              .reason = "Move work from an overloaded day",
                              .originalPlannedDay = december(14),
                              .suggestedPlannedDay = december(15)};
    // Already approved, so it is left out of the pending rows.
    PlanningProposal handled{
        .taskID = monday.id, .reason = "Handled", .status = ProposalStatus::approved};
    PersistedState state = PersistedState::initial();
    state.tasks = {loose, monday};
    state.proposals = {fromNowhere, handled, vanished};
    ReviewPage page(state);

    const auto texts = [&] { return ReviewPage::texts(page.view->proposalList()); };
    // Rows follow the stored order of the pending proposals; each row reads its reason, title and
    // change, then the Dismiss and Approve names.
    EXPECT_EQ(texts(),
              (QStringList{"This task has been skipped repeatedly|Read article|"
                           "Unscheduled \u2192 Dec 15|Dismiss: Move \u201CRead article\u201D "
                           "to Dec 15|Approve: Move \u201CRead article\u201D to Dec 15",
                           "Move work from an overloaded day|Task|Dec 14 \u2192 Dec 15|"
                           "Dismiss: Move \u201CTask\u201D to Dec 15|Approve: Move "
                           "\u201CTask\u201D to Dec 15"}));
    EXPECT_FALSE(page.view->recommendationsText()->isVisible());
    EXPECT_TRUE(page.view->allButtons()->isVisible());

    // Approving, through the row's button as a screen reader presses it,
    // moves the task; the other row stays what it was.
    QAccessibleInterface* kept = ReviewPage::rows(page.view->proposalList())[1];
    // Child 4 is the fifth name in the row, the Approve button.
    QAccessibleInterface* approve = ReviewPage::rows(page.view->proposalList())[0]->child(4);
    EXPECT_EQ(approve->role(), QAccessible::Button);
    EXPECT_TRUE(testing::doAccessibleAction(approve, QAccessibleActionInterface::pressAction()));
    // Approval runs asynchronously, so the test waits until the model drops the proposal and then
    // settles, letting the view take the change before it is read.
    ASSERT_TRUE(waitUntil([&] { return page.model->derived().pendingProposals().size() == 1; }));
    settle();
    ASSERT_EQ(page.view->proposals().rowCount(), 1);
    // The same interface pointer shows that the remaining row was kept, not rebuilt.
    EXPECT_EQ(ReviewPage::rows(page.view->proposalList())[0], kept);
    // tasks()[0] is the loose task, now planned on the day the approved proposal suggested.
    EXPECT_EQ(page.model->derived().tasks()[0].plannedDay, december(15));

    page.view->dismissAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.model->derived().pendingProposals().empty(); }));
    settle();
    EXPECT_EQ(page.view->proposals().rowCount(), 0);
    EXPECT_TRUE(page.view->recommendationsText()->isVisible());
    EXPECT_FALSE(page.view->allButtons()->isVisible());

    // Monday's task was skipped twice: "Generate" proposes to move it.
    page.view->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.model->derived().pendingProposals().size() == 1; }));
    settle();
    ASSERT_EQ(page.view->proposals().rowCount(), 1);
    EXPECT_EQ(page.view->proposals().rowAt(0).taskTitle, QStringLiteral("Write report"));
    EXPECT_EQ(page.view->proposals().rowAt(0).change, QStringLiteral("Dec 14 \u2192 Dec 15"));
    // "Dismiss", clicked.
    RowListView* list = page.view->proposalList();
    const QModelIndex row = list->model()->index(0, 0);
    // Control 0 of the row is clicked at its centre through the list's own mouse handling, not by
    // calling the button directly.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->controlRect(row, 0).center());
    ASSERT_TRUE(waitUntil([&] { return page.model->derived().pendingProposals().empty(); }));
}

TEST(ReviewView, DatesJoinedByTheUiReadInTheWindowsOrder) {
    // "14 December" and "17 December" in Arabic.
    const QString from = QStringLiteral("\u0661\u0664 \u062F\u064A\u0633\u0645\u0628\u0631");
    const QString to = QStringLiteral("\u0661\u0667 \u062F\u064A\u0633\u0645\u0628\u0631");
    const QString arrow = QStringLiteral(" \u2192 ");
    // Where does the character at `index` show, from the left?
    const auto xOf = [](const QString& text, int index) {
        QTextLayout layout(text, QApplication::font());
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1000);
        layout.endLayout();
        return line.cursorToX(index);
    };
    const QString joined = joinedInReadingOrder(from, arrow, to, Qt::LeftToRight);
    // joinedInReadingOrder adds three U+200E left-to-right marks to the joined text.
    EXPECT_EQ(joined.count(QChar(0x200E)), 3);
    const int arrowAt = static_cast<int>(joined.indexOf(QChar(0x2192)));
    const int firstAt = static_cast<int>(joined.indexOf(from.at(0)));
    // lastIndexOf finds that character in the part after the arrow.
    const int secondAt = static_cast<int>(joined.lastIndexOf(to.at(1)));
    // The first date lies left of the arrow and the second right of it, so the window's
    // left-to-right order holds even for right-to-left text.
    EXPECT_LT(xOf(joined, firstAt), xOf(joined, arrowAt));
    EXPECT_GT(xOf(joined, secondAt), xOf(joined, arrowAt));

    // Texts without right-to-left characters stay exactly as written.
    EXPECT_EQ(joinedInReadingOrder(QStringLiteral("Dec 14"), arrow, QStringLiteral("Dec 17"),
                                   Qt::LeftToRight),
              QStringLiteral("Dec 14 \u2192 Dec 17"));
    EXPECT_EQ(joinedInReadingOrder(QStringLiteral("Unscheduled"), arrow,
                                   QStringLiteral("Unscheduled"), Qt::LeftToRight),
              QStringLiteral("Unscheduled \u2192 Unscheduled"));
}

TEST(ReviewView, ProposalButtonsSayWhichProposalTheyActOn) {
    FocusTask report = estimatedTask("Write report", december(14), 30);
    // A move from day 14 to day 18 puts the target day into each button's accessible name.
    PlanningProposal later{.taskID = report.id,
                           .reason = "Move work from an overloaded day",
                           .originalPlannedDay = december(14),
                           .suggestedPlannedDay = december(18)};
    PlanningProposal away{.taskID = Uuid::random(),
                          .reason = "This task has been skipped repeatedly",
                          .originalPlannedDay = december(15)};
    PersistedState state = PersistedState::initial();
    state.tasks = {report};
    state.proposals = {later, away};
    ReviewPage page(state);

    // What the buttons are named by assistive technology; what they show
    // stays "Dismiss" and "Approve". A task that is gone is "Task"; no
    // suggested day is "Unscheduled".
    EXPECT_EQ(ReviewPage::texts(page.view->proposalList()),
              (QStringList{"Move work from an overloaded day|Write report|Dec 14 \u2192 Dec 18|"
                           "Dismiss: Move \u201CWrite report\u201D to Dec 18|"
                           "Approve: Move \u201CWrite report\u201D to Dec 18",
                           "This task has been skipped repeatedly|Task|Dec 15 \u2192 Unscheduled|"
                           "Dismiss: Move \u201CTask\u201D to Unscheduled|"
                           "Approve: Move \u201CTask\u201D to Unscheduled"}));
}

} // namespace
} // namespace kestrelane
