#include "AppModel.h"
#include "PlannerTesting.h"
#include "planner/CompletedTaskRow.h"
#include "planner/PlannerFormat.h"
#include "planner/ProposalRow.h"
#include "planner/ReviewView.h"
#include "planner/WorkloadChart.h"
#include "toolkit/Card.h"
#include "toolkit/ClampedLabel.h"
#include "toolkit/Label.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTextLayout>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::december;
using testing::estimatedTask;
using testing::settle;
using testing::waitUntil;

TEST(PlannerFormat, WritesPercentagesTimesAndBarHeights) {
    struct Percent {
        std::int64_t completed;
        std::int64_t planned;
        const char* text;
    };
    const Percent percents[] = {
        {2, 3, "66%"}, {29, 100, "29%"}, {57, 100, "57%"}, {1, 1, "100%"},
        {0, 0, "0%"},  {0, 5, "0%"},     {1, 3, "33%"},
    };
    for (const Percent& p : percents) {
        EXPECT_EQ(completionText(p.completed, p.planned), QString::fromUtf8(p.text));
    }

    EXPECT_EQ(hoursAndMinutesText(90), QStringLiteral("1h 30m"));
    EXPECT_EQ(estimateText(25), QStringLiteral("25m"));

    struct Bar {
        std::int64_t minutes;
        double height;
    };
    const Bar bars[] = {{0, 3}, {10, 3}, {15, 3}, {16, 3.2}, {600, 120}, {900, 180}, {-20, 3}};
    for (const Bar& b : bars) {
        EXPECT_DOUBLE_EQ(workloadBarHeight(b.minutes), b.height) << b.minutes;
    }
}

// The Review page over a stored state.
struct ReviewPage : testing::PlannerFixture {
    explicit ReviewPage(PersistedState state) : PlannerFixture(std::move(state)) {
        view = std::make_unique<ReviewView>(*model);
        view->resize(828, 780);
        view->show();
        settle();
    }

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
        return QString::fromStdString(model->dayLabel(december(dayOfMonth)));
    }

    std::unique_ptr<ReviewView> view;
};

TEST(ReviewView, AnEmptyWeek) {
    ReviewPage page(PersistedState::initial());
    EXPECT_EQ(page.view->range()->text(), QStringLiteral("Dec 14 \u2013 Dec 20"));
    EXPECT_EQ(page.values(),
              (QStringList{"Completion|0%|0 of 0 tasks", "Planned|0h 0m|estimated work",
                           "Focused|0h 0m|recorded time", "Carry-over|0|unfinished tasks"}));
    ASSERT_EQ(page.view->chart()->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(page.view->chart()->bar(i)->barHeight(), 3);
    }
    EXPECT_EQ(page.view->chart()->label(0)->text(), page.label(14));
    EXPECT_TRUE(page.view->recommendationsText()->isVisible());
    EXPECT_FALSE(page.view->allButtons()->isVisible());
    EXPECT_TRUE(page.view->proposalRows().empty());
    EXPECT_TRUE(page.view->completedText()->isVisible());
    EXPECT_EQ(page.view->completedText()->text(),
              QStringLiteral("Nothing completed in this week yet."));
}

TEST(ReviewView, LargeFiguresAreWholeAtEveryFontSize) {
    // Planned 104h 15m, focused 72h 10m.
    PersistedState state = PersistedState::initial();
    for (int i = 0; i < 9; ++i) {
        FocusTask task = estimatedTask("Write report", december(14), 695);
        if (i < 6) {
            task.status = TaskStatus::completed;
            task.completedAt = AppFixture::start();
            task.accumulatedFocusSeconds = 43300;
        }
        state.tasks.push_back(task);
    }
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
    EXPECT_DOUBLE_EQ(chart->bar(2)->barHeight(), 180);
    EXPECT_EQ(chart->bar(2)->height(), 180);
    EXPECT_DOUBLE_EQ(chart->bar(0)->barHeight(), 3);
    EXPECT_EQ(chart->bar(2)->accessibleName(), page.label(16) + QStringLiteral(": 15h 0m"));
    EXPECT_GT(chart->height(), 180);
    EXPECT_EQ(chart->bar(0)->mapTo(chart, QPoint(0, chart->bar(0)->height())).y(),
              chart->bar(2)->mapTo(chart, QPoint(0, chart->bar(2)->height())).y());

    const auto rows = page.view->completedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->title()->text(), QStringLiteral("Write report"));
    EXPECT_EQ(rows[0]->elapsed()->text(), QStringLiteral("01:25:00"));
    EXPECT_EQ(rows[1]->title()->text(), QStringLiteral("Plan sprint"));
    // Worked out from the fonts, a row's height is what its layout asks for.
    for (CompletedTaskRow* row : rows) {
        const int width = row->width();
        EXPECT_EQ(row->height(),
                  row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height());
    }
    EXPECT_FALSE(page.view->completedText()->isVisible());

    page.view->previousButton()->click();
    settle();
    EXPECT_EQ(page.view->range()->text(), QStringLiteral("Dec 7 \u2013 Dec 13"));
    EXPECT_EQ(page.view->chart()->label(0)->text(), page.label(7));
    EXPECT_EQ(page.values().first(), QStringLiteral("Completion|0%|0 of 0 tasks"));
    EXPECT_TRUE(page.view->completedRows().empty());
    EXPECT_EQ(page.view->previousButton()->accessibleName(), QStringLiteral("Previous week"));
    EXPECT_EQ(page.view->nextButton()->accessibleName(), QStringLiteral("Next week"));
    page.view->nextButton()->click();
    settle();
    EXPECT_EQ(page.view->range()->text(), QStringLiteral("Dec 14 \u2013 Dec 20"));
    EXPECT_EQ(page.view->completedRows().size(), 2u);
}

TEST(ReviewView, ALongWeekMakesRowsNearTheScreenAndEndsBelowItsLastRow) {
    PersistedState state = PersistedState::initial();
    const std::string wrapped =
        "Read through the whole onboarding handbook and write down every question that comes "
        "up for the team meeting on Thursday, then sort them by who can answer them";
    for (int i = 0; i < 2000; ++i) {
        FocusTask task = estimatedTask((i % 9 == 0 ? wrapped + " " : "Done ") + std::to_string(i),
                                       december(14), 10);
        task.status = TaskStatus::completed;
        task.completedAt = AppFixture::start().advanced(-7200 + i);
        task.accumulatedFocusSeconds = 60;
        state.tasks.push_back(std::move(task));
    }
    ReviewPage page(state);
    std::vector<CompletedTaskRow*> rows = page.view->completedRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 100u);
    EXPECT_EQ(rows.front()->title()->text(), QString::fromStdString(wrapped + " 0"));

    // Scrolled to the end (again, as rows measured on the way replace the
    // estimate of their heights), the last task is shown, and the page ends
    // the card's and the page's padding below it.
    QScrollBar* bar = page.view->verticalScrollBar();
    for (int attempt = 0; attempt < 3 && (attempt == 0 || bar->value() != bar->maximum());
         ++attempt) {
        bar->setValue(bar->maximum());
        for (int turn = 0; turn < 5; ++turn) {
            settle();
        }
    }
    rows = page.view->completedRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 100u);
    EXPECT_EQ(rows.back()->title()->text(), QStringLiteral("Done 1999"));
    const QPoint bottom =
        rows.back()->mapTo(page.view->viewport(), QPoint(0, rows.back()->height()));
    EXPECT_EQ(bottom.y(), page.view->viewport()->height() - 30 - Card::padding);
    // Shown rows follow each other at the list's spacing, each as tall as
    // its layout asks.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->y(), rows[i - 1]->y() + rows[i - 1]->height() + 10);
        EXPECT_EQ(rows[i]->height(), rows[i]->heightForWidth(rows[i]->width()));
    }
}

TEST(ReviewView, RecommendationsAreGeneratedApprovedAndDismissed) {
    FocusTask loose = estimatedTask("Read article", std::nullopt, 20);
    FocusTask monday = estimatedTask("Write report", december(14), 30);
    monday.skipCount = 2;
    PlanningProposal fromNowhere{.taskID = loose.id,
                                 .reason = "This task has been skipped repeatedly",
                                 .suggestedPlannedDay = december(15)};
    PlanningProposal vanished{.taskID = Uuid::random(),
                              .reason = "Move work from an overloaded day",
                              .originalPlannedDay = december(14),
                              .suggestedPlannedDay = december(15)};
    PlanningProposal handled{
        .taskID = monday.id, .reason = "Handled", .status = ProposalStatus::approved};
    PersistedState state = PersistedState::initial();
    state.tasks = {loose, monday};
    state.proposals = {fromNowhere, handled, vanished};
    ReviewPage page(state);

    auto rows = page.view->proposalRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->reason()->text(), QStringLiteral("This task has been skipped repeatedly"));
    EXPECT_EQ(rows[0]->taskTitle()->text(), QStringLiteral("Read article"));
    EXPECT_EQ(rows[0]->change()->text(), QStringLiteral("Unscheduled \u2192 Dec 15"));
    EXPECT_EQ(rows[1]->taskTitle()->text(), QStringLiteral("Task"));
    EXPECT_EQ(rows[1]->change()->text(), QStringLiteral("Dec 14 \u2192 Dec 15"));
    EXPECT_FALSE(page.view->recommendationsText()->isVisible());
    EXPECT_TRUE(page.view->allButtons()->isVisible());

    // Approving moves the task; the other row keeps its widget.
    ProposalRow* kept = rows[1];
    rows[0]->approveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.model->pendingProposals().size() == 1; }));
    settle();
    rows = page.view->proposalRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], kept);
    EXPECT_EQ(page.model->tasks()[0].plannedDay, december(15));

    page.view->dismissAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.model->pendingProposals().empty(); }));
    settle();
    EXPECT_TRUE(page.view->proposalRows().empty());
    EXPECT_TRUE(page.view->recommendationsText()->isVisible());
    EXPECT_FALSE(page.view->allButtons()->isVisible());

    // Monday's task was skipped twice: "Generate" proposes to move it.
    page.view->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.model->pendingProposals().size() == 1; }));
    settle();
    rows = page.view->proposalRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->taskTitle()->text(), QStringLiteral("Write report"));
    EXPECT_EQ(rows[0]->change()->text(), QStringLiteral("Dec 14 \u2192 Dec 15"));
    rows[0]->dismissButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.model->pendingProposals().empty(); }));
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
    EXPECT_EQ(joined.count(QChar(0x200E)), 3);
    const int arrowAt = static_cast<int>(joined.indexOf(QChar(0x2192)));
    const int firstAt = static_cast<int>(joined.indexOf(from.at(0)));
    const int secondAt = static_cast<int>(joined.lastIndexOf(to.at(1)));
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

    const auto rows = page.view->proposalRows();
    ASSERT_EQ(rows.size(), 2u);
    struct Expected {
        const ProposalRow* row;
        const char* approve;
        const char* dismiss;
    };
    const Expected expected[] = {
        {rows[0], "Approve: Move \u201CWrite report\u201D to Dec 18",
         "Dismiss: Move \u201CWrite report\u201D to Dec 18"},
        // A task that is gone is "Task"; no suggested day is "Unscheduled".
        {rows[1], "Approve: Move \u201CTask\u201D to Unscheduled",
         "Dismiss: Move \u201CTask\u201D to Unscheduled"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.approve);
        const auto name = [](QObject* button) {
            return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
        };
        EXPECT_EQ(name(e.row->approveButton()), QString::fromUtf8(e.approve));
        EXPECT_EQ(name(e.row->dismissButton()), QString::fromUtf8(e.dismiss));
        // What they show stays short.
        EXPECT_EQ(e.row->approveButton()->text(), QStringLiteral("Approve"));
    }
}

} // namespace
} // namespace kestrelane
