/*
 * Tests the week page's text helpers and the WeekPageModel that reads from an ActionScene's
 * AppModel. The free functions weekCardText and moveEntries turn a task, or a list of days, into
 * what a card and its move menu show. WeekPageModel gives the seven day heads, the move
 * destinations, the load text, task lookup, a shared plan and today's day. Each page is built once
 * over the scene's model and read again after the scene changes the selected day or the clock, so
 * its answers follow the model's current state.
 */
#include "app/AppModel.h"
#include "app/WeekPage.h"
#include "app/WeekPageModel.h"
#include "core/planning/WeekPlan.h"
#include "core/planning/WorkloadSummary.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::ActionScene;
using testing::AppFixture;
using testing::makeTask;

// Later expectations take this as both the first head of the scene's starting week and the clock's
// starting day.
const LocalDay monday{2026, 12, 14};

TEST(WeekPage, ACardReadsAsItsTitlePriorityAndEstimate) {
    const struct {
        TaskPriority priority;
        std::optional<std::int64_t> minutes;
        WeekCardText text;
    } cases[] = {
        {TaskPriority::high,
         25,
         {QStringLiteral("Draft"), QStringLiteral("Priority high"), QStringLiteral("25m")}},
        {TaskPriority::critical,
         0,
         {QStringLiteral("Draft"), QStringLiteral("Priority critical"), QStringLiteral("0m")}},
        {TaskPriority::low,
         std::nullopt,
         {QStringLiteral("Draft"), QStringLiteral("Priority low"), std::nullopt}},
    };
    for (const auto& c : cases) {
        FocusTask task = makeTask("Draft", monday, AppFixture::start());
        task.priority = c.priority;
        task.estimatedMinutes = c.minutes;
        // The estimate reads as minutes with an "m" suffix: zero still shows as "0m", and no
        // estimate gives no third text.
        EXPECT_EQ(weekCardText(task), c.text);
    }
}

TEST(WeekPage, TheMoveMenuMarksTheCardsOwnPlace) {
    const LocalDay tuesday{2026, 12, 15};
    const std::vector<MoveDestination> days{{monday, QStringLiteral("14 Mon")},
                                            {tuesday, QStringLiteral("15 Tue")}};
    const struct {
        std::optional<LocalDay> planned;
        std::vector<bool> current;
    } cases[] = {
        {monday, {true, false, false}},
        {tuesday, {false, true, false}},
        {std::nullopt, {false, false, true}},
        // A day outside the week shown: every entry is a move.
        {LocalDay{2026, 12, 30}, {false, false, false}},
    };
    for (const auto& c : cases) {
        // The two days come back followed by an Unscheduled entry, three in all. The entry equal
        // to the planned day is marked current, the last one when nothing is planned, and none for
        // a day that isn't listed.
        const std::vector<MoveEntry> entries = moveEntries(days, c.planned);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0], (MoveEntry{monday, QStringLiteral("14 Mon"), c.current[0]}));
        EXPECT_EQ(entries[1], (MoveEntry{tuesday, QStringLiteral("15 Tue"), c.current[1]}));
        EXPECT_EQ(entries[2],
                  (MoveEntry{std::nullopt, QStringLiteral("Unscheduled"), c.current[2]}));
    }
}

TEST(WeekPageModel, EachDayHasItsLabelAndTheNameOfItsOpenButton) {
    ActionScene scene;
    const WeekPageModel page(*scene.model);
    const std::vector<WeekDayHead>& days = page.days();
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days.front().day, monday);
    EXPECT_EQ(days.front().label, QStringLiteral("14 Mon"));
    EXPECT_EQ(days.front().openName, QStringLiteral("Open 14 Mon"));
    EXPECT_EQ(days.back().label, QStringLiteral("20 Sun"));

    // The destinations mirror the heads one for one, pairing each day with its label.
    const std::vector<MoveDestination> destinations = page.destinations();
    ASSERT_EQ(destinations.size(), days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(destinations[i], (MoveDestination{days[i].day, days[i].label}));
    }

    // Another week brings other heads.
    scene.model->setSelectedDay(LocalDay{2026, 12, 21});
    // The same const page, not rebuilt, now reports the newly selected week.
    EXPECT_EQ(page.days().front().label, QStringLiteral("21 Mon"));
}

TEST(WeekPageModel, ADayIsOverloadedOnlyAboveTheDailyCapacity) {
    ActionScene scene;
    const WeekPageModel page(*scene.model);
    const struct {
        std::int64_t minutes;
        WeekDayLoad load;
    } cases[] = {
        {0, {QStringLiteral("0h 0m"), false}},
        {480, {QStringLiteral("8h 0m"), false}},
        {481, {QStringLiteral("8h 1m"), true}},
    };
    for (const auto& c : cases) {
        // The limit is strictly above 480 minutes: 480 shows "8h 0m" and is not overloaded, while
        // 481 shows "8h 1m" and is.
        EXPECT_EQ(page.load(WorkloadSummary{3, c.minutes}), c.load) << c.minutes;
    }
}

TEST(WeekPageModel, ATaskIsFoundByItsIdAndTheSamePlanServesUntilTheDocumentChanges) {
    PersistedState stored = PersistedState::initial();
    const FocusTask task = makeTask("Draft", monday, AppFixture::start());
    stored.tasks = {task};
    ActionScene scene(stored);
    const WeekPageModel page(*scene.model);

    ASSERT_TRUE(page.task(task.id));
    EXPECT_EQ(page.task(task.id)->title, "Draft");
    EXPECT_FALSE(page.task(Uuid::random()));

    const std::shared_ptr<const WeekPlan> plan = page.plan();
    ASSERT_TRUE(plan);
    // With no change to the document in between, a second call hands back the same shared pointer,
    // not a new plan.
    EXPECT_EQ(page.plan(), plan);
    ASSERT_FALSE(plan->days.empty());
    ASSERT_EQ(plan->days.front().queue.size(), 1u);
    EXPECT_EQ(plan->days.front().queue.front().id, task.id);
}

TEST(WeekPageModel, TodayIsTheClocksDayNotTheSelectedOnes) {
    ActionScene scene;
    const WeekPageModel page(*scene.model);
    scene.model->setSelectedDay(LocalDay{2027, 1, 4});
    EXPECT_EQ(page.today(), monday);
    // Advancing the fixture clock by 86400 seconds moves today to Tuesday; the selected day set
    // above has no effect on it.
    scene.fixture.clock.advance(24 * 3600);
    EXPECT_EQ(page.today(), (LocalDay{2026, 12, 15}));
}

} // namespace
} // namespace kestrelane
