/*
 * Tests the Today page's pure helpers (the workload line, the focus card's face and the queue
 * rows), then TodayPageModel read through an AppModel. The model tests build the model either
 * through the fixture's compose() or through an ActionScene over stored tasks. They read page()
 * for the date, week strip, card and add button, and call queueSince with a QueueStamp, which
 * hands back the queue only when something new was published since that stamp last looked. Every
 * task comes from taskIn, so all share one day and title unless a test changes them.
 */
#include "app/AppModel.h"
#include "app/PublishedState.h"
#include "app/TodayPage.h"
#include "app/TodayPageModel.h"
#include "core/planning/WorkloadSummary.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::makeTask;

// The day taskIn plans every task for, which is also the day the composed model shows as selected.
const LocalDay monday{2026, 12, 14};

// Passing std::nullopt for minutes leaves the task with no estimate, which the card and the rows
// show differently from an estimate of 0.
FocusTask taskIn(TaskStatus status, std::optional<std::int64_t> minutes = 25) {
    FocusTask task = makeTask("Draft the report", monday, AppFixture::start());
    task.status = status;
    task.estimatedMinutes = minutes;
    return task;
}

TEST(TodayPage, TheWorkloadLineCountsTasksThenHoursAndMinutes) {
    const struct {
        WorkloadSummary workload;
        QString text;
    } cases[] = {
        {{0, 0}, QStringLiteral("0 tasks \u00B7 0h 0m")},
        {{1, 25}, QStringLiteral("1 task \u00B7 0h 25m")},
        {{4, 125}, QStringLiteral("4 tasks \u00B7 2h 5m")},
        {{2, 60}, QStringLiteral("2 tasks \u00B7 1h 0m")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(workloadText(c.workload), c.text);
    }
}

TEST(TodayPage, TheCardOffersTheButtonsOfItsTasksStage) {
    using enum FocusCardButton;
    const struct {
        TaskStatus status;
        QString heading;
        std::string_view symbol;
        std::vector<FocusCardButton> buttons;
        bool elapsedShown;
    } cases[] = {
        {TaskStatus::active, QStringLiteral("IN FOCUS"), "timer", {pause, done, skip}, true},
        {TaskStatus::paused, QStringLiteral("PAUSED"), "arrow.right.circle.fill", {resume}, true},
        {TaskStatus::pending,
         QStringLiteral("NEXT TASK"),
         "arrow.right.circle.fill",
         {start, edit},
         false},
    };
    for (const auto& c : cases) {
        const FocusCardFace face = focusCardFace(taskIn(c.status), QStringLiteral("12m focused"));
        EXPECT_EQ(face.heading, c.heading);
        EXPECT_EQ(face.symbol, c.symbol);
        EXPECT_EQ(face.buttons, c.buttons);
        EXPECT_EQ(face.elapsed,
                  c.elapsedShown ? std::optional(QStringLiteral("12m focused")) : std::nullopt);
        EXPECT_EQ(face.title, QStringLiteral("Draft the report"));
    }
}

TEST(TodayPage, TheCardsEstimateReadsInMinutesOrNoEstimate) {
    EXPECT_EQ(focusCardFace(taskIn(TaskStatus::pending, 25), {}).estimate,
              QStringLiteral("25 min planned"));
    // A zero estimate still prints as minutes; only a missing estimate reads "No estimate".
    EXPECT_EQ(focusCardFace(taskIn(TaskStatus::pending, 0), {}).estimate,
              QStringLiteral("0 min planned"));
    EXPECT_EQ(focusCardFace(taskIn(TaskStatus::pending, std::nullopt), {}).estimate,
              QStringLiteral("No estimate"));
}

TEST(TodayPage, AQueueRowNamesItsButtonsAfterItsTitle) {
    FocusTask open = taskIn(TaskStatus::pending);
    // A title in Hebrew script checks that the title goes into both button names unchanged.
    open.title = "שלום";
    // The focused text passed in is ignored for a row that is not completed, as row.focused below
    // shows.
    const QueueRow row = queueRow(open, QStringLiteral("ignored"));
    EXPECT_EQ(row.title, QStringLiteral("שלום"));
    EXPECT_EQ(row.doneName, QStringLiteral("Mark שלום done"));
    EXPECT_EQ(row.editName, QStringLiteral("Edit שלום"));
    EXPECT_FALSE(row.completed);
    EXPECT_EQ(row.estimate, QStringLiteral("25 min"));
    // Only a completed task shows its focused time.
    EXPECT_FALSE(row.focused);
    EXPECT_FALSE(row.reminderOn);

    FocusTask done = taskIn(TaskStatus::completed, std::nullopt);
    // An engaged default TaskReminder turns reminderOn on. Setting isEnabled false below shows the
    // flag follows that field, not just whether a reminder exists.
    done.reminder = TaskReminder{};
    const QueueRow completed = queueRow(done, QStringLiteral("25m focused"));
    EXPECT_TRUE(completed.completed);
    // Its button marks nothing: it is named for what it shows.
    EXPECT_EQ(completed.doneName, QStringLiteral("Draft the report, done"));
    // A missing estimate gives the row no estimate text at all, unlike the card's "No estimate".
    EXPECT_FALSE(completed.estimate);
    EXPECT_EQ(completed.focused, QStringLiteral("25m focused"));
    EXPECT_TRUE(completed.reminderOn);

    done.reminder->isEnabled = false;
    EXPECT_FALSE(queueRow(done, {}).reminderOn);
}

TEST(TodayPageModel, BeforeTheTasksAreReadThePageShowsOnlyItsDate) {
    AppFixture fixture;
    const auto model = fixture.compose();
    const TodayPageModel page(*model);
    // compose() alone leaves the tasks unread, so this assert makes sure the empty page comes from
    // loading rather than from an empty store.
    ASSERT_FALSE(model->published().tasksLoaded());
    const TodayPage shown = page.page();
    EXPECT_FALSE(shown.loaded);
    EXPECT_EQ(shown.date, QStringLiteral("Monday, December 14"));
    EXPECT_TRUE(shown.strip.empty());
    EXPECT_FALSE(shown.card);
}

TEST(TodayPageModel, TheDaysQueueSplitsOpenAndCompletedAndKeepsItsRowsForTheSameDocument) {
    PersistedState stored = PersistedState::initial();
    FocusTask open = taskIn(TaskStatus::pending);
    open.title = "Open";
    FocusTask done = taskIn(TaskStatus::completed);
    done.title = "Done";
    done.completedAt = AppFixture::start();
    stored.tasks = {open, done};
    // Unlike compose() above, an ActionScene over a stored state gives a model whose tasks are
    // already loaded, as the assert on shown.loaded confirms.
    testing::ActionScene scene(stored);
    const TodayPageModel page(*scene.model);

    const TodayPage shown = page.page();
    ASSERT_TRUE(shown.loaded);
    // Only the open task counts toward the workload (one task of 25 minutes); the completed one
    // with the same estimate is left out.
    EXPECT_EQ(shown.workload, QStringLiteral("1 task \u00B7 0h 25m"));
    // The strip holds seven days with the selected Monday first. That entry counts one task, and
    // the last entry shows a count of "0".
    ASSERT_EQ(shown.strip.size(), 7u);
    EXPECT_TRUE(shown.strip.front().selected);
    EXPECT_EQ(shown.strip.front().taskCount, 1);
    EXPECT_EQ(shown.strip.front().announced, QStringLiteral("14 Mon, 1 task"));
    EXPECT_EQ(shown.strip.back().count, QStringLiteral("0"));
    ASSERT_TRUE(shown.card);
    EXPECT_EQ(shown.card->task.id, open.id);
    EXPECT_FALSE(shown.addEnabled);

    // A default stamp has seen nothing, so the first call returns the queue and records what it
    // saw. The same stamp then gets std::nullopt until the model publishes a change.
    TodayPageModel::QueueStamp stamp;
    const std::optional<TodayQueue> queue = page.queueSince(stamp);
    ASSERT_TRUE(queue);
    ASSERT_EQ(queue->open.size(), 1u);
    EXPECT_EQ(queue->open.front().title, QStringLiteral("Open"));
    ASSERT_EQ(queue->done.size(), 1u);
    EXPECT_EQ(queue->done.front().title, QStringLiteral("Done"));
    EXPECT_TRUE(queue->done.front().focused);
    EXPECT_EQ(queue->completedTitle, QStringLiteral("Completed (1)"));
    // Nothing new was published: the rows made still hold.
    EXPECT_FALSE(page.queueSince(stamp));

    // Changing the selected day counts as a change, so the same stamp now returns Tuesday's queue,
    // which holds neither of Monday's tasks.
    scene.model->setSelectedDay(LocalDay{2026, 12, 15});
    const std::optional<TodayQueue> tuesday = page.queueSince(stamp);
    ASSERT_TRUE(tuesday);
    EXPECT_TRUE(tuesday->open.empty());
    EXPECT_EQ(tuesday->completedTitle, QStringLiteral("Completed (0)"));
}

TEST(TodayPageModel, AddIsOfferedOnlyForATitleThatIsNotBlank) {
    testing::ActionScene scene;
    const TodayPageModel page(*scene.model);
    // The quick title is kept exactly as typed, untrimmed, as the quickTitle check shows; only
    // addEnabled looks past the white space.
    for (const auto& [title, offered] :
         {std::pair{"", false}, std::pair{"  \t", false}, std::pair{" Call Ann ", true}}) {
        scene.model->setQuickTitle(title);
        EXPECT_EQ(page.page().addEnabled, offered) << title;
        EXPECT_EQ(page.page().quickTitle, QString::fromUtf8(title));
    }
}

} // namespace
} // namespace kestrelane
