#include "PlannerTesting.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace kestrelane::testing {

LocalDay decemberDay(std::int64_t dayOfMonth) {
    return LocalDay{2026, 12, dayOfMonth};
}

FocusTask plannedTask(std::string title, std::optional<LocalDay> day,
                      std::optional<std::int64_t> minutes) {
    FocusTask task = makeTask(std::move(title), day, AppFixture::start().advanced(-86400));
    task.estimatedMinutes = minutes;
    return task;
}

std::unique_ptr<AppModel> recoveredModel(ViewFixture& fixture, PersistedState state) {
    fixture.writeState(state);
    auto model = fixture.compose();
    await(model->recover());
    return model;
}

void finishActions(AppModel& model) {
    // Queued behind every job asked for so far, so its end comes after theirs.
    settle();
    await(model.refreshTasks());
    settle();
}

bool dropText(QWidget& target, const QString& text) {
    QMimeData data;
    data.setText(text);
    // As a drag arrives: the widget under it (or the first ancestor taking
    // drops) is entered, and the drop goes to the one that accepted.
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

} // namespace kestrelane::testing
