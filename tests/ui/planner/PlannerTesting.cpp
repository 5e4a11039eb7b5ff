/*
 * Builds planner tasks, stored states and a model fixture for UI tests, then drives views and
 * drags against them. A fixture writes its state to storage first, composes the model over it and
 * waits for heartbeat recovery, so views built afterwards see the stored tasks. Its destructor
 * drains queued work before the model goes away. Task helpers set the creation time an hour before
 * the fixture's start and let a callback change any field.
 */
#include "tests/ui/planner/PlannerTesting.h"

#include "app/AppModel.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/TaskActions.h"
#include "ui/planner/TodayView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <stdexcept>

namespace kestrelane::testing {

LocalDay december(std::int64_t day) {
    return LocalDay{2026, 12, day};
}

FocusTask plannerTask(std::string title, std::optional<LocalDay> day,
                      const std::function<void(FocusTask&)>& adjust) {
    // Created 3600 seconds before the fixture's start, so the task already exists at the moment a
    // test treats as now.
    FocusTask task = makeTask(std::move(title), day, AppFixture::start().advanced(-3600));
    if (adjust) {
        adjust(task);
    }
    return task;
}

FocusTask estimatedTask(std::string title, std::optional<LocalDay> day,
                        std::optional<std::int64_t> minutes) {
    return plannerTask(std::move(title), day,
                       [minutes](FocusTask& task) { task.estimatedMinutes = minutes; });
}

namespace {

// Groups stay those of the initial state when none are given, and the revision is set to 1
// whatever the input.
PersistedState stateOf(std::vector<FocusTask> tasks, std::vector<DomainGroup> groups) {
    PersistedState state = PersistedState::initial();
    state.tasks = std::move(tasks);
    if (!groups.empty()) {
        state.groups = std::move(groups);
    }
    state.revision = 1;
    return state;
}

} // namespace

PlannerFixture::PlannerFixture(std::vector<FocusTask> tasks, std::vector<DomainGroup> groups)
    : PlannerFixture(stateOf(std::move(tasks), std::move(groups))) {}

// The state must be written before compose() so the model loads it; awaiting recovery makes the
// constructor return only after the model has recovered from that stored state.
PlannerFixture::PlannerFixture(PersistedState state) {
    writeState(state);
    model = compose();
    await(model->heartbeat().recover());
}

PlannerFixture::~PlannerFixture() {
    // The core thread runs its jobs in order: a refresh asked now finishes
    // after every job queued before it. A few rounds catch the jobs that
    // continuations queue in turn.
    for (int round = 0; round < 4; ++round) {
        settle();
        const QFuture<void> refresh = model->tasks().refreshTasks();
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
    // Throwing rather than returning a default makes a misspelt or unstored title fail the test at
    // once.
    throw std::runtime_error("no stored task " + title);
}

std::unique_ptr<QMimeData> textData(std::optional<QString> text) {
    auto data = std::make_unique<QMimeData>();
    if (text) {
        data->setText(*text);
    } else {
        // Only HTML is set, so the data carries no text/plain part and hasText() is false.
        data->setHtml(QStringLiteral("<p>no plain text</p>"));
    }
    return data;
}

bool drop(QWidget* target, const QMimeData& data) {
    const QPoint middle(target->width() / 2, target->height() / 2);
    // An enter event comes before the drop, as in a real drag, so a target that checks the data on
    // enter sees it first; both are aimed at the target's centre.
    QDragEnterEvent enter(middle, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(middle, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace kestrelane::testing
