// Which publications refresh a page: each page model's changed() fires for
// the values its page shows and for no other, so that a page neither misses
// a change it shows nor redraws every second for the clock it does not.

#include "app/AppModel.h"
#include "app/BlockingActions.h"
#include "app/BlockingPageModel.h"
#include "app/PublishedState.h"
#include "app/TodayPageModel.h"
#include "app/WeekPageModel.h"
#include "app/WindowModel.h"
#include "core/model/PersistedState.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kestrelane {
namespace {

using testing::ActionScene;

// Every published value, with its name.
const std::vector<std::pair<PublishedValue, const char*>>& everyValue() {
    static const std::vector<std::pair<PublishedValue, const char*>> values {
#define KESTRELANE_PUBLISHED_VALUE_ROW(Type, name, Name, start) {PublishedValue::name, #name},
        KESTRELANE_PUBLISHED_VALUES(KESTRELANE_PUBLISHED_VALUE_ROW)
#undef KESTRELANE_PUBLISHED_VALUE_ROW
    };
    return values;
}

// Publishes a value of `which` other than the one the model holds (a new
// value gets its case here: the switch has no default).
void publishChange(AppModel& model, PublishedValue which) {
    PublishedState& state = testing::published(model);
    const Instant now = state.now();
    switch (which) {
    case PublishedValue::destination:
        state.setDestination(state.destination() == Destination::week ? Destination::today
                                                                      : Destination::week);
        return;
    case PublishedValue::selectedDay:
        state.setSelectedDay(*LocalDay::containing(now.advanced(3 * 86400), model.calendar()));
        return;
    case PublishedValue::quickTitle:
        state.setQuickTitle(state.quickTitle() + "x");
        return;
    case PublishedValue::selectedTask:
        state.setSelectedTask(testing::makeTask("Chosen", std::nullopt, now));
        return;
    case PublishedValue::durationChoice:
        state.setDurationChoice(state.durationChoice() == DurationChoice::oneHour
                                    ? DurationChoice::fourHours
                                    : DurationChoice::oneHour);
        return;
    case PublishedValue::customMinutes:
        state.setCustomMinutes(state.customMinutes() + 1);
        return;
    case PublishedValue::selectedMode:
        state.setSelectedMode(state.selectedMode() == SessionMode::strict ? SessionMode::flexible
                                                                          : SessionMode::strict);
        return;
    case PublishedValue::domainInput:
        state.setDomainInput(state.domainInput() + "x");
        return;
    case PublishedValue::taskSnapshot: {
        PersistedState changed = *state.taskSnapshot().state;
        changed.tasks.push_back(testing::makeTask("Added", std::nullopt, now));
        state.setTaskSnapshot(TaskStoreSnapshot(std::move(changed)));
        return;
    }
    case PublishedValue::selectedGroupID:
        state.setSelectedGroupID(Uuid::random());
        return;
    case PublishedValue::editorError:
        state.setEditorError(state.editorError().value_or("Failed") + ".");
        return;
    case PublishedValue::reminderWarning:
        state.setReminderWarning(state.reminderWarning().value_or("Warned") + ".");
        return;
    case PublishedValue::reviewWeekInstant:
        state.setReviewWeekInstant(state.reviewWeekInstant().advanced(7 * 86400));
        return;
    case PublishedValue::now:
        state.setNow(now.advanced(1));
        return;
    case PublishedValue::protectionError:
        state.setProtectionError(state.protectionError().value_or("Not applied") + ".");
        return;
    case PublishedValue::backupStatus:
        state.setBackupStatus(state.backupStatus() == BackupStatus::failed()
                                  ? BackupStatus::nothingToBackUp()
                                  : BackupStatus::failed());
        return;
    case PublishedValue::blockingSessions: {
        // Another session engine state of the same kind (a session stays
        // running, or none runs): what the page shows is the same set.
        SessionEngineState sessions = state.blockingSessions();
        sessions.groups.push_back(DomainGroup::socialDistractions());
        state.setBlockingSessions(std::move(sessions));
        return;
    }
    case PublishedValue::waitingForDataFile:
        state.setWaitingForDataFile(!state.waitingForDataFile());
        return;
    case PublishedValue::dataFileProblem: {
        DataFileProblem problem = state.dataFileProblem().value_or(DataFileProblem{});
        problem.reason += "x";
        state.setDataFileProblem(std::move(problem));
        return;
    }
    case PublishedValue::emptyGeneration:
        state.setEmptyGeneration(
            EmptyGeneration{state.taskSnapshot().identity(), now.advanced(86400)});
        return;
    }
}

// Publishes a change of each value in turn and expects `page` to hear of
// exactly those in `shown`.
void expectRefreshesFor(AppModel& model, PageModel& page, PublishedValues shown) {
    for (const auto& [value, name] : everyValue()) {
        SCOPED_TRACE(name);
        int heard = 0;
        const auto connection = QObject::connect(&page, &PageModel::changed, [&heard] { ++heard; });
        publishChange(model, value);
        QObject::disconnect(connection);
        EXPECT_EQ(heard, shown.contains(value) ? 1 : 0);
    }
}

TEST(RefreshSets, EachPageModelHearsOfWhatItsPageShowsAndNothingElse) {
    using enum PublishedValue;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<PageModel>(AppModel&)> make;
        PublishedValues shown;
    };
    const Case cases[] = {
        {"Today",
         [](AppModel& model) { return std::make_unique<TodayPageModel>(model); },
         {taskSnapshot, selectedDay, quickTitle, reminderWarning, now}},
        {"Week",
         [](AppModel& model) { return std::make_unique<WeekPageModel>(model); },
         {taskSnapshot, selectedDay}},
        // No session runs: the page shows the session's choices, not the
        // clock or the task in focus.
        {"Blocking",
         [](AppModel& model) { return std::make_unique<BlockingPageModel>(model); },
         {blockingSessions, durationChoice, customMinutes, selectedMode}},
        {"Window",
         [](AppModel& model) { return std::make_unique<WindowModel>(model); },
         {destination, editorError, protectionError, blockingSessions, selectedTask,
          waitingForDataFile, dataFileProblem}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionScene scene;
        const std::unique_ptr<PageModel> page = c.make(*scene.model);
        expectRefreshesFor(*scene.model, *page, c.shown);
    }
}

// While a session runs, the Blocking page shows its countdown and the task
// in focus too.
TEST(RefreshSets, TheBlockingPageFollowsTheClockAndTheTasksWhileASessionRuns) {
    using enum PublishedValue;
    ActionScene scene;
    testing::await(scene.model->blocking().startSession());
    ASSERT_TRUE(scene.model->published().blockingSessions().activeSession);
    BlockingPageModel page(*scene.model);
    expectRefreshesFor(
        *scene.model, page,
        {blockingSessions, durationChoice, customMinutes, selectedMode, now, taskSnapshot});
}

} // namespace
} // namespace kestrelane
