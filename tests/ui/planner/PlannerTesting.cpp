#include "PlannerTesting.h"

#include "planner/TodayView.h"

#include <stdexcept>

namespace kestrelane::testing {

LocalDay december(std::int64_t day) {
    return LocalDay{2026, 12, day};
}

FocusTask plannerTask(std::string title, std::optional<LocalDay> day,
                      const std::function<void(FocusTask&)>& adjust) {
    FocusTask task = makeTask(std::move(title), day, AppFixture::start().advanced(-3600));
    if (adjust) {
        adjust(task);
    }
    return task;
}

PlannerFixture::PlannerFixture(std::vector<FocusTask> tasks, std::vector<DomainGroup> groups) {
    PersistedState state = PersistedState::initial();
    state.tasks = std::move(tasks);
    if (!groups.empty()) {
        state.groups = std::move(groups);
    }
    state.revision = 1;
    writeState(state);
    model = compose();
    await(model->recover());
}

PlannerFixture::~PlannerFixture() {
    // The core thread runs its jobs in order: a refresh asked now finishes
    // after every job queued before it. A few rounds catch the jobs that
    // continuations queue in turn.
    for (int round = 0; round < 4; ++round) {
        settle();
        const QFuture<void> refresh = model->refreshTasks();
        waitUntil([&] { return refresh.isFinished(); });
    }
    settle();
}

std::unique_ptr<TodayView> showToday(AppModel& model) {
    auto view = std::make_unique<TodayView>(model);
    view->resize(828, 780);
    view->show();
    settle();
    return view;
}

FocusTask PlannerFixture::stored(const std::string& title) const {
    for (const FocusTask& task : readState().tasks) {
        if (task.title == title) {
            return task;
        }
    }
    throw std::runtime_error("no stored task " + title);
}

} // namespace kestrelane::testing
