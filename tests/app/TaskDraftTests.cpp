#include "app/TaskDraft.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::makeTask;

// 09:00:42.25 UTC: the editor opens between two minutes.
const Instant opened = AppFixture::start().advanced(42.25);

FocusTask task(const std::function<void(FocusTask&)>& adjust = {}) {
    FocusTask made = makeTask("Prepare the talk", LocalDay{2026, 12, 14}, AppFixture::start());
    if (adjust) {
        adjust(made);
    }
    return made;
}

// The time spent shows whole minutes held to the editor's range; saving
// untouched keeps the stored seconds, a change writes the minutes shown.
TEST(TaskDraft, TheTimeSpentIsWholeMinutesAndReplacesTheStoredSecondsOnlyWhenChanged) {
    const double huge = std::numeric_limits<double>::max();
    const struct {
        double seconds;
        std::int64_t minutes;
    } cases[] = {
        {1530, 25}, {89.9, 1}, {-120, 0}, {std::nan(""), 0}, {huge, 2'000'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        TaskDraft draft =
            TaskDraft::of(task([&](FocusTask& t) { t.accumulatedFocusSeconds = c.seconds; }),
                          opened, Calendar::gregorianUTC());
        EXPECT_EQ(draft.actualMinutes, c.minutes);
        EXPECT_EQ(draft.timeSpent(), TimeSpent::keepStored);
        draft.actualMinutes += 5;
        EXPECT_EQ(draft.timeSpent(), TimeSpent::replace);
        EXPECT_EQ(draft.edited().accumulatedFocusSeconds, static_cast<double>(c.minutes + 5) * 60);
    }
}

// A task without a start is offered the minute the editor opened in, and
// saves one only when the switch is on; a stored start passes back as stored.
TEST(TaskDraft, TheStartIsOfferedOnTheMinuteAndSavedOnlyWhenScheduled) {
    TaskDraft draft = TaskDraft::of(task(), opened, Calendar::gregorianUTC());
    EXPECT_FALSE(draft.hasStart);
    EXPECT_EQ(draft.start, AppFixture::start());
    EXPECT_FALSE(draft.edited().scheduledStart);
    draft.hasStart = true;
    EXPECT_EQ(draft.edited().scheduledStart, AppFixture::start());

    const Instant withSeconds = Instant::fromUnixSeconds(1797253230.5);
    draft = TaskDraft::of(task([&](FocusTask& t) { t.scheduledStart = withSeconds; }), opened,
                          Calendar::gregorianUTC());
    EXPECT_EQ(draft.edited().scheduledStart, withSeconds);
    draft.pickStart({2026, 12, 14}, 15, 30);
    EXPECT_EQ(draft.edited().scheduledStart, Instant::fromUnixSeconds(1797262200));
    draft.hasStart = false;
    EXPECT_FALSE(draft.edited().scheduledStart);
}

// Berlin turns its clocks back at 01:00 UTC on 25 October 2026 and forward
// at 01:00 UTC on 29 March 2026: a time picked in the repeated hour keeps
// the pass the start was in, one the clocks skip moves forward, and the note
// says which or where.
TEST(TaskDraft, OnANightTheClocksChangeAPickedTimeKeepsItsPassAndTheNoteSaysWhichOrWhere) {
    const Calendar berlin = Calendar::forLocale("Europe/Berlin", "en_US");
    const auto utc = [](std::int64_t month, std::int64_t day, int hour, int minute) {
        return *Calendar::gregorianUTC().instant({2026, month, day}, hour, minute, 0);
    };
    const std::string am = "\u202f"
                           "AM";
    const struct {
        const char* name;
        Instant stored;
        CivilDate date;
        int hour;
        Instant saved;
        std::string note;
    } cases[] = {
        {"the first pass",
         utc(10, 25, 0, 5),
         {2026, 10, 25},
         2,
         utc(10, 25, 0, 30),
         "First 2:30" + am + ", before the clocks go back (UTC+2)"},
        {"the second pass",
         utc(10, 25, 1, 5),
         {2026, 10, 25},
         2,
         utc(10, 25, 1, 30),
         "Second 2:30" + am + ", after the clocks go back (UTC+1)"},
        {"out of the repeated hour", utc(10, 25, 1, 5), {2026, 10, 25}, 1, utc(10, 24, 23, 30), ""},
        {"a time the clocks skip",
         utc(3, 29, 0, 30),
         {2026, 3, 29},
         2,
         utc(3, 29, 1, 30),
         "The clocks skip this time: the start moves forward to 3:30" + am + " (UTC+2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskDraft draft =
            TaskDraft::of(task([&](FocusTask& t) { t.scheduledStart = c.stored; }), opened, berlin);
        draft.pickStart(c.date, c.hour, 30);
        EXPECT_EQ(draft.edited().scheduledStart, c.saved);
        EXPECT_EQ(draft.startNote(), c.note);
    }
}

// Switching the reminder off leaves a disabled reminder with the default
// sub-switches; the sub-switches change nothing without a reminder.
TEST(TaskDraft, TheReminderSwitchesFollowTheirRules) {
    TaskDraft draft = TaskDraft::of(task(), opened, Calendar::gregorianUTC());
    draft.setTenMinutesBefore(true);
    EXPECT_FALSE(draft.task.reminder);
    draft.setRemindMe(true);
    EXPECT_EQ(draft.task.reminder, TaskReminder{});
    draft.setTenMinutesBefore(true);
    draft.setWhenOverdue(false);
    EXPECT_TRUE(draft.remindMe() && draft.tenMinutesBefore() && !draft.whenOverdue());
    draft.setRemindMe(false);
    EXPECT_EQ(draft.task.reminder,
              (TaskReminder{
                  .isEnabled = false, .remindTenMinutesBefore = false, .remindWhenOverdue = true}));
    EXPECT_FALSE(draft.remindMe() || draft.tenMinutesBefore());
    EXPECT_TRUE(draft.whenOverdue());
}

TEST(TaskDraft, SaveNeedsMoreThanWhiteSpaceAndTheEstimateShows25WhenUnset) {
    TaskDraft draft = TaskDraft::of(task(), opened, Calendar::gregorianUTC());
    for (const char* title : {"", " ", "\t\n", "\u3000"}) {
        draft.task.title = title;
        EXPECT_FALSE(draft.canSave()) << title;
    }
    draft.task.title = " x ";
    EXPECT_TRUE(draft.canSave());

    draft.task.estimatedMinutes.reset();
    EXPECT_EQ(draft.shownEstimate(), 25);
    draft.task.estimatedMinutes = 90;
    EXPECT_EQ(draft.shownEstimate(), 90);
}

// The pickers' choices and the places of the task's values among them: a
// group that is gone has no entry until one is picked, and a pick of no
// entry, or of one outside the choices, changes nothing.
TEST(TaskDraft, ThePickersOfferTheirChoicesAndTheirIndicesGoBackToTheirValues) {
    EXPECT_EQ(TaskDraft::priorityChoices(),
              (std::vector<std::string>{"Critical", "High", "Normal", "Low"}));
    EXPECT_EQ(TaskDraft::estimateText(25), "25 min");
    EXPECT_EQ(TaskDraft::timeSpentText(95), "Time spent: 1h 35m");

    DomainGroup work;
    work.name = "Work & news";
    const std::vector<DomainGroup> groups{DomainGroup::socialDistractions(), work};
    EXPECT_EQ(TaskDraft::blockingChoices(groups),
              (std::vector<std::string>{"None", "Social Distractions", "Work & news"}));

    TaskDraft draft = TaskDraft::of(task(), opened, Calendar::gregorianUTC());
    EXPECT_EQ(draft.blockingIndex(groups), 0);
    draft.pickBlocking(groups, 2);
    EXPECT_EQ(draft.task.blockingGroupID, work.id);
    EXPECT_EQ(draft.blockingIndex(groups), 2);
    for (const int outside : {-1, 3}) {
        draft.pickBlocking(groups, outside);
        EXPECT_EQ(draft.task.blockingGroupID, work.id) << outside;
    }
    EXPECT_EQ(draft.blockingIndex({groups[0]}), -1) << "a group that is gone";
    draft.pickBlocking(groups, 0);
    EXPECT_FALSE(draft.task.blockingGroupID);

    for (int index = 0; index < 4; ++index) {
        draft.pickPriority(index);
        EXPECT_EQ(draft.priorityIndex(), index);
    }
    draft.pickPriority(4);
    draft.pickPriority(-1);
    EXPECT_EQ(draft.task.priority, TaskPriority::low);
}

} // namespace
} // namespace kestrelane
