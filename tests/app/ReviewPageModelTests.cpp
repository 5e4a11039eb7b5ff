/*
 * Tests ReviewPageModel against a scene built from a stored PersistedState. It covers how pending
 * planning proposals are joined to their tasks and worded, and when the "nothing needs to move"
 * note replaces the generate hint. It also checks the week's metric cards, day bars and completed
 * rows, and which published changes make the page emit changed and rebuild its cached rows. The
 * helpers build completed tasks and proposals tied to the fixture's start instant t0.
 */
#include "app/DerivedValues.h"
#include "app/PublishedState.h"
#include "app/ReviewPageModel.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/store/TaskStoreSnapshot.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::ActionScene;
using testing::AppFixture;
using testing::makeTask;

const Instant t0 = AppFixture::start(); // Monday 14 December 2026

// Shorthand for a day in the same year and month as t0, so cases can name days by number.
LocalDay december(std::int64_t day) {
    return LocalDay{2026, 12, day};
}

// Each completed task has a 30-minute estimate and is completed at t0. focusedSeconds sets the
// recorded focus: 5100 seconds shows as 01:25:00 and 600 as 10:00 in the completed rows.
FocusTask completedTask(std::string title, std::int64_t day, double focusedSeconds) {
    FocusTask task = makeTask(std::move(title), december(day), t0);
    task.status = TaskStatus::completed;
    task.completedAt = t0;
    task.estimatedMinutes = 30;
    task.accumulatedFocusSeconds = focusedSeconds;
    return task;
}

// All proposals share the reason and createdAt; only the task and the two optional days vary.
// Status is left at its default, which the page lists as pending.
PlanningProposal proposal(const Uuid& taskID, std::optional<LocalDay> from,
                          std::optional<LocalDay> to) {
    return PlanningProposal{.taskID = taskID,
                            .reason = "This task has been skipped repeatedly",
                            .originalPlannedDay = from,
                            .suggestedPlannedDay = to,
                            .createdAt = t0};
}

TEST(ReviewPageModel, JoinsEachRecommendationToItsTaskAndNamesAGoneOneTask) {
    PersistedState stored = PersistedState::initial();
    const FocusTask report = makeTask("Write report", december(14), t0);
    stored.tasks = {report};
    struct Case {
        const char* name;
        PlanningProposal proposal;
        const char* title;
        const char* change;
        const char* summary;
    };
    // Each change reads "from → to", with a missing day written as Unscheduled. The summary names
    // the task, or "Task" when no stored task has the proposal's ID.
    const Case cases[] = {
        {"a move to another day", proposal(report.id, december(14), december(16)), "Write report",
         "Dec 14 \u2192 Dec 16", "Move \u201CWrite report\u201D to Dec 16"},
        {"from no day", proposal(report.id, std::nullopt, december(15)), "Write report",
         "Unscheduled \u2192 Dec 15", "Move \u201CWrite report\u201D to Dec 15"},
        {"to no day", proposal(report.id, december(14), std::nullopt), "Write report",
         "Dec 14 \u2192 Unscheduled", "Move \u201CWrite report\u201D to Unscheduled"},
        {"a task that is gone", proposal(Uuid::random(), december(15), december(17)), "Task",
         "Dec 15 \u2192 Dec 17", "Move \u201CTask\u201D to Dec 17"},
        // A stored day that names no calendar day reads as stored, not as
        // the day it rolls over to (14 February 2027).
        {"from a day that names none", proposal(report.id, LocalDay{2026, 13, 45}, december(16)),
         "Write report", "2026-13-45 \u2192 Dec 16", "Move \u201CWrite report\u201D to Dec 16"},
    };
    for (const Case& c : cases) {
        stored.proposals.push_back(c.proposal);
    }
    // An approved proposal is stored last, so the size check below shows that only pending
    // proposals are listed, in stored order.
    PlanningProposal approved = proposal(report.id, december(14), december(18));
    approved.status = ProposalStatus::approved;
    stored.proposals.push_back(approved);
    ActionScene scene(stored);
    ReviewPageModel page(*scene.model);

    const std::shared_ptr<const ReviewRows> rows = page.rows(Qt::LeftToRight);

    ASSERT_EQ(rows->proposals.size(), std::size(cases)) << "only the pending ones";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const PendingProposal& row = rows->proposals[i];
        // Rows follow the order in which the proposals were stored, so index i matches cases[i].
        EXPECT_EQ(row.proposal, c.proposal) << c.name;
        EXPECT_EQ(row.reason, QStringLiteral("This task has been skipped repeatedly")) << c.name;
        EXPECT_EQ(row.taskTitle, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(row.change, QString::fromUtf8(c.change)) << c.name;
        EXPECT_EQ(row.summary, QString::fromUtf8(c.summary)) << c.name;
        // The accessible names are the summary with a "Dismiss: " or "Approve: " prefix.
        EXPECT_EQ(row.dismissName(), QStringLiteral("Dismiss: ") + QString::fromUtf8(c.summary));
        EXPECT_EQ(row.approveName(), QStringLiteral("Approve: ") + QString::fromUtf8(c.summary));
    }
    // While proposals are pending, the generate hint is not shown.
    EXPECT_FALSE(rows->showsGenerateHint);
}

// "Generate" that finds nothing says so, in place of the hint, while the
// review shows that week of those tasks; a change of the tasks or of the
// week makes it a claim no more.
TEST(ReviewPageModel, AGenerationThatFindsNothingSaysNothingNeedsToMove) {
    PersistedState stored = PersistedState::initial();
    stored.tasks = {makeTask("Write report", december(14), t0)};
    ActionScene scene(stored);
    ReviewPageModel page(*scene.model);
    const QString hint = QStringLiteral(
        "Generate up to three practical schedule improvements from this week's facts.");
    const QString nothing = QStringLiteral(
        "Nothing needs to move: no day of this week is over capacity, and no task keeps being "
        "skipped.");
    // Before any generation the note is the hint.
    EXPECT_EQ(page.rows(Qt::LeftToRight)->recommendationsNote, hint);

    // With a single task on the review week, generation finds nothing to propose, and the page
    // records that claim for this week and this snapshot.
    testing::await(scene.model->tasks().generateRecommendations());
    std::shared_ptr<const ReviewRows> rows = page.rows(Qt::LeftToRight);
    EXPECT_TRUE(rows->showsGenerateHint);
    EXPECT_TRUE(rows->nothingToMove);
    EXPECT_EQ(rows->recommendationsNote, nothing);

    // Another week: the generation did not look at it.
    scene.model->tasks().changeReviewWeek(1);
    EXPECT_EQ(page.rows(Qt::LeftToRight)->recommendationsNote, hint);
    // Returning to the generated week brings the claim back, so leaving the week hides the claim
    // but does not clear it.
    scene.model->tasks().changeReviewWeek(-1);
    EXPECT_EQ(page.rows(Qt::LeftToRight)->recommendationsNote, nothing);

    // The tasks changed since: it may no longer hold.
    scene.model->setQuickTitle("Plan sprint");
    // Adding a task publishes a new snapshot, which ends the claim even for the same week.
    testing::await(scene.model->tasks().addTask());
    rows = page.rows(Qt::LeftToRight);
    EXPECT_FALSE(rows->nothingToMove);
    EXPECT_EQ(rows->recommendationsNote, hint);
}

TEST(ReviewPageModel, WritesTheWeeksFiguresAndItsCompletedTasks) {
    struct Case {
        const char* name;
        std::vector<FocusTask> tasks;
        std::array<ReviewPage::Metric, 4> metrics;
        std::vector<std::pair<QString, QString>> completed;
    };
    FocusTask open = makeTask("Plan sprint", december(16), t0);
    open.estimatedMinutes = 90;
    // In the second case, 2 of 3 tasks are done, which gives 66% by truncation. Planned time is 30
    // + 30 + 90 = 150 minutes, shown as 2h 30m. Focused time is 5100 + 600 = 5700 seconds, shown
    // as 1h 35m. The open task is the one carry-over.
    const Case cases[] = {
        {"an empty week",
         {},
         {{{"Completion", "0%", "0 of 0 tasks"},
           {"Planned", "0h 0m", "estimated work"},
           {"Focused", "0h 0m", "recorded time"},
           {"Carry-over", "0", "unfinished tasks"}}},
         {}},
        {"two finished of three, one carried over",
         {completedTask("Write report", 14, 5100), completedTask("Read article", 15, 600), open},
         {{{"Completion", "66%", "2 of 3 tasks"},
           {"Planned", "2h 30m", "estimated work"},
           {"Focused", "1h 35m", "recorded time"},
           {"Carry-over", "1", "unfinished tasks"}}},
         {{"Write report", "01:25:00"}, {"Read article", "10:00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PersistedState stored = PersistedState::initial();
        stored.tasks = c.tasks;
        ActionScene scene(stored);
        ReviewPageModel model(*scene.model);

        const ReviewPage page = model.page(Qt::LeftToRight);
        // The range covers the seven days of the review week, starting on t0's day.
        EXPECT_EQ(page.range, QStringLiteral("Dec 14 \u2013 Dec 20"));
        EXPECT_EQ(page.metrics, c.metrics);
        ASSERT_EQ(page.days.size(), 7u);
        EXPECT_EQ(page.days.front().day, december(14));
        EXPECT_EQ(page.days.front().label,
                  QString::fromStdString(scene.model->derived().dayLabel(december(14))));
        // The open task's 90 minutes land on the third bar, index 2; the completed tasks sit on
        // the first two days.
        EXPECT_EQ(page.days[2].minutes, c.tasks.empty() ? 0 : 90) << "the unfinished estimate";
        // The spoken name is the day label followed by ": " and the bar's minutes as hours and
        // minutes.
        EXPECT_EQ(page.days[2].spokenName(),
                  page.days[2].label +
                      (c.tasks.empty() ? QStringLiteral(": 0h 0m") : QStringLiteral(": 1h 30m")));

        const std::shared_ptr<const ReviewRows> rows = model.rows(Qt::LeftToRight);
        std::vector<std::pair<QString, QString>> completed;
        for (const CompletedTask& row : rows->completed) {
            completed.emplace_back(row.title, row.elapsed);
        }
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(rows->showsNothingCompleted, c.completed.empty());
        // With no proposals stored, the hint shows in both cases.
        EXPECT_TRUE(rows->showsGenerateHint);
    }
}

TEST(ReviewPageModel, RefreshesForTheDocumentAndTheWeekAndForTheClockOnlyWhileATimeRuns) {
    PersistedState stored = PersistedState::initial();
    stored.tasks = {completedTask("Write report", 14, 600)};
    ActionScene scene(stored);
    ReviewPageModel page(*scene.model);
    int heard = 0;
    QObject::connect(&page, &PageModel::changed, [&heard] { ++heard; });
    const std::shared_ptr<const ReviewRows> first = page.rows(Qt::LeftToRight);

    // An idle heartbeat: the clock moves, the same document comes again.
    testing::published(*scene.model).setNow(scene.later(1));
    // A new clock, the same snapshot published again and a protection error that was already empty
    // must not fire changed. The page must also return the same cached rows for the same
    // direction.
    testing::published(*scene.model).setTaskSnapshot(scene.model->published().taskSnapshot());
    testing::published(*scene.model).setProtectionError(std::nullopt);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(page.rows(Qt::LeftToRight), first) << "the same rows";
    // Rows are cached per layout direction, so asking for the other direction builds a new object.
    EXPECT_NE(page.rows(Qt::RightToLeft), first) << "made again for the other direction";

    // Each change of review week fires changed once; the previous week has no completed tasks.
    scene.model->tasks().changeReviewWeek(-1);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(page.rows(Qt::LeftToRight)->completed.empty());
    scene.model->tasks().changeReviewWeek(1);
    EXPECT_EQ(heard, 2);

    // A completed task whose focused time still runs: the rows follow the clock.
    stored.tasks[0].activeSegmentStartedAt = t0;
    // With activeSegmentStartedAt set, the completed task's focus time is still running, and
    // publishing the new snapshot fires changed.
    testing::published(*scene.model).setTaskSnapshot(TaskStoreSnapshot(stored));
    EXPECT_EQ(heard, 3);
    const std::shared_ptr<const ReviewRows> running = page.rows(Qt::LeftToRight);
    // Now the clock matters. Moving it 60 seconds past t0 fires changed and rebuilds the rows, and
    // the elapsed text becomes 600 stored seconds plus 60 running, shown as 11:00.
    testing::published(*scene.model).setNow(t0.advanced(60));
    EXPECT_EQ(heard, 4);
    const std::shared_ptr<const ReviewRows> later = page.rows(Qt::LeftToRight);
    EXPECT_NE(later, running);
    EXPECT_EQ(later->completed.at(0).elapsed, QStringLiteral("11:00"));
}

} // namespace
} // namespace kestrelane
