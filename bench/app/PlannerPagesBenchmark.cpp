// What a heartbeat and the switch to the page cost the planner pages (Today,
// Week, Review) on the GUI thread, with 200 tasks on the selected day, 1,000
// unscheduled and 10,000 in the file. Runs offscreen over temporary folders
// (the model's test fixture: fake privileged runner, fake notifications);
// nothing of the user's is read or written.

#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "core/model/FocusTask.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"
#include "ui/planner/ReviewView.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace kestrelane {
namespace {

using testing::AppFixture;

constexpr int tasksInFile = 10'000;
constexpr int tasksOnTheDay = 200;

// 200 tasks on Monday 14 December 2026 (one active, a quarter completed, the
// rest pending, with and without estimates and reminders) and 9,800 spread
// over the year around it and the unscheduled list (1,000).
PersistedState largeState() {
    PersistedState state = PersistedState::initial();
    const Instant created = AppFixture::start().advanced(-86400);
    state.tasks.reserve(tasksInFile);
    for (int i = 0; i < tasksInFile; ++i) {
        const bool onTheDay = i < tasksOnTheDay;
        std::optional<LocalDay> day;
        if (onTheDay) {
            day = LocalDay{2026, 12, 14};
        } else if (i % 10 != 0) {
            day = LocalDay{2026, 1 + i % 12, 1 + i % 28};
        }
        FocusTask task =
            testing::makeTask("Task " + std::to_string(i) + " with a longer title", day, created);
        task.manualPosition = i;
        task.priority = allCases<TaskPriority>()[static_cast<size_t>(i % 4)];
        if (i % 3 != 0) {
            task.estimatedMinutes = 5 * (1 + i % 24);
        }
        if (i % 5 == 0) {
            task.reminder = TaskReminder{};
        }
        if (i == 0) {
            task.status = TaskStatus::active;
            task.startedAt = created;
            task.activeSegmentStartedAt = AppFixture::start().advanced(-600);
        } else if (i % 4 == 1) {
            task.status = TaskStatus::completed;
            task.completedAt = created;
            task.accumulatedFocusSeconds = 60.0 * (i % 90);
        }
        state.tasks.push_back(std::move(task));
    }
    state.revision = 1;
    return state;
}

// The detail area of the default window (1040 wide, sidebar 212).
constexpr QSize detailSize(828, 780);

template <class Page>
struct Scene {
    Scene() {
        fixture.writeState(largeState());
        model = fixture.compose();
        testing::await(model->heartbeat().recover());
        view = std::make_unique<Page>(*model);
        view->resize(detailSize);
        view->show();
        QApplication::processEvents();
    }

    // What the heartbeat publishes on the GUI thread: the clock, then the
    // task snapshot the core thread read (a fresh copy of the same state).
    void publishHeartbeat(TaskStoreSnapshot snapshot) {
        fixture.clock.advance(1);
        testing::published(*model).setNow(fixture.clock.now());
        testing::published(*model).setTaskSnapshot(std::move(snapshot));
        testing::published(*model).setProtectionError(std::nullopt);
    }

    AppFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<Page> view;
};

// The page's own refresh after a heartbeat's publication: the derived values
// it reads and the in-place updates.
template <class Page>
void refreshAfterHeartbeat(benchmark::State& state, Scene<Page>& scene) {
    for (auto _ : state) {
        state.PauseTiming();
        scene.publishHeartbeat(scene.model->published().taskSnapshot());
        state.ResumeTiming();
        scene.view->refresh();
    }
}

// Everything the GUI thread does for a heartbeat: the publication, the
// coalesced refresh, layout and painting of what changed.
template <class Page>
void wholeHeartbeat(benchmark::State& state, Scene<Page>& scene) {
    for (auto _ : state) {
        state.PauseTiming();
        TaskStoreSnapshot snapshot = scene.model->published().taskSnapshot();
        state.ResumeTiming();
        scene.publishHeartbeat(std::move(snapshot));
        QApplication::processEvents();
    }
}

// Navigating to the page: building it, laid out and painted once.
template <class Page>
void buildPage(benchmark::State& state, Scene<Page>& scene) {
    for (auto _ : state) {
        Page page(*scene.model);
        page.resize(detailSize);
        page.show();
        QApplication::processEvents();
        state.PauseTiming();
        page.hide();
        state.ResumeTiming();
    }
}

} // namespace
} // namespace kestrelane

namespace {

// Registers the three benchmarks of a page, named after it ("Today...").
template <class Page>
void registerPage(const std::string& name, kestrelane::Scene<Page>& scene) {
    benchmark::RegisterBenchmark(
        (name + "RefreshAfterHeartbeat").c_str(),
        [&scene](benchmark::State& state) { kestrelane::refreshAfterHeartbeat(state, scene); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "WholeHeartbeat").c_str(), [&scene](
                                                                        benchmark::State& state) {
        kestrelane::wholeHeartbeat(state, scene);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "BuildPage").c_str(), [&scene](benchmark::State& state) {
        kestrelane::buildPage(state, scene);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        // One page at a time: each scene has its own model and folders.
        kestrelane::Scene<kestrelane::TodayView> today;
        registerPage("Today", today);
        kestrelane::Scene<kestrelane::WeekView> week;
        registerPage("Week", week);
        kestrelane::Scene<kestrelane::ReviewView> review;
        registerPage("Review", review);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
