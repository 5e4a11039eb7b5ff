// What the application model costs on the large generated state (10,000
// tasks, 100,000 audit events): a heartbeat on an unchanged file, a reload
// after another program changed it, and the derived values the Today, Week
// and Review pages read. Runs over the model's test fixture (temporary
// folders, fake privileged runner, fake notifications): nothing of the user's
// is read or written and no administrator prompt appears.

#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "bench/StateGenerator.h"
#include "core/model/FocusTask.h"
#include "core/planning/PlannerEngine.h"
#include "core/planning/WeeklyReview.h"
#include "core/store/TaskStore.h"
#include "core/support/Files.h"
#include "core/support/JsonReader.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <optional>

namespace kestrelane {
namespace {

using testing::AppFixture;

struct Scene {
    Scene() {
        state = bench::StateGenerator(2026).generate({.tasks = 10'000, .auditEvents = 100'000});
        fixture.writeState(state);
        model = fixture.compose();
        testing::await(model->heartbeat().recover());
    }

    // Another program's change: the same document under the next revision,
    // saved as that program saves it.
    void changeFileOutside() {
        ++state.revision;
        LocalStore(fixture.stateFile()).save(state);
    }

    AppFixture fixture;
    PersistedState state;
    std::unique_ptr<AppModel> model;
};

// The floor of a reload: reading and parsing the file once, to records. As in
// any reload, the previous document is still held while the next one is read.
void readAndParse(benchmark::State& state, Scene& scene) {
    std::optional<PersistedState> previous;
    for (auto _ : state) {
        PersistedState next;
        {
            const auto bytes = readFilePadded(scene.fixture.stateFile(), json::padding);
            json::StreamReader().readPadded(
                bytes, [&](json::Cursor& root) { next = PersistedState::fromJSON(root); });
        }
        benchmark::DoNotOptimize(next.tasks.data());
        previous = std::move(next);
    }
}

// A heartbeat while no one changed the file: the store sees the same file and
// hands over the document it holds, and the model recomputes nothing.
void heartbeatUnchanged(benchmark::State& state, Scene& scene) {
    for (auto _ : state) {
        scene.fixture.clock.advance(1);
        testing::await(scene.model->heartbeat().beat());
    }
}

// The core thread's part of that reload: the task store's snapshot of the
// changed file, on this thread, read as the app reads it.
void storeSnapshotAfterOutsideChange(benchmark::State& state, Scene& scene) {
    TaskStore store{
        LocalStore(scene.fixture.stateFile(), std::nullopt, LocalStore::Reading::auditLogAsStored)};
    for (auto _ : state) {
        state.PauseTiming();
        scene.changeFileOutside();
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.snapshot());
    }
}

void refreshAfterOutsideChange(benchmark::State& state, Scene& scene) {
    for (auto _ : state) {
        state.PauseTiming();
        scene.changeFileOutside();
        state.ResumeTiming();
        testing::await(scene.model->tasks().refreshTasks());
    }
}

// Everything the three planning pages read, computed afresh for a new
// document: the day's queue, the active and next task, the seven days with
// their queues and workloads, the weekly review and the pending proposals.
void derivedValues(benchmark::State& state, Scene& scene) {
    const TaskStoreSnapshot first = scene.model->published().taskSnapshot();
    const TaskStoreSnapshot second(PersistedState(*first.state));
    bool useFirst = false;
    for (auto _ : state) {
        state.PauseTiming();
        testing::published(*scene.model).setTaskSnapshot(useFirst ? first : second);
        useFirst = !useFirst;
        state.ResumeTiming();
        const AppModel& model = *scene.model;
        benchmark::DoNotOptimize(model.derived().selectedDayTasks().size());
        benchmark::DoNotOptimize(model.derived().taskInFocus());
        benchmark::DoNotOptimize(model.derived().nextTask());
        for (const LocalDay& day : model.derived().weekDays()) {
            benchmark::DoNotOptimize(PlannerEngine::queueTasks(model.derived().tasks(), day));
            benchmark::DoNotOptimize(PlannerEngine::workload(model.derived().tasks(), day));
        }
        benchmark::DoNotOptimize(model.derived().weeklyReview().completedTaskIDs.size());
        benchmark::DoNotOptimize(model.derived().pendingProposals());
    }
}

} // namespace
} // namespace kestrelane

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    kestrelane::Scene scene;
    // The CPU column counts the whole process (the core thread's work too).
    const auto add = [&](const char* name, void (*run)(benchmark::State&, kestrelane::Scene&)) {
        benchmark::RegisterBenchmark(name,
                                     [&scene, run](benchmark::State& state) { run(state, scene); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    };
    add("ReadAndParseFile", kestrelane::readAndParse);
    add("HeartbeatUnchangedFile", kestrelane::heartbeatUnchanged);
    add("StoreSnapshotAfterOutsideChange", kestrelane::storeSnapshotAfterOutsideChange);
    add("RefreshTasksAfterOutsideChange", kestrelane::refreshAfterOutsideChange);
    add("DerivedValuesOfThePlanningPages", kestrelane::derivedValues);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
