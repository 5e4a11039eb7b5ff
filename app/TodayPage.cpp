/*
 * Builds the Today page's display values from tasks and from texts the caller has already
 * formatted: the workload line, one strip day, the queue's announcements, the focus card and one
 * queue row. Each function combines only its arguments into the struct it returns, which the
 * structs' defaulted comparisons can then compare.
 */
#include "app/TodayPage.h"

#include "app/PlannerFormat.h"
#include "core/planning/WorkloadSummary.h"
#include "qtsupport/QText.h"

namespace kestrelane {

QString workloadText(const WorkloadSummary& workload) {
    // U+00B7 is the middle dot that separates the count from the time.
    return taskCountText(workload.taskCount) + QStringLiteral(" \u00B7 ") +
           hoursAndMinutesText(workload.estimatedMinutes);
}

StripDay stripDay(const LocalDay& day, const QString& label, std::int64_t taskCount,
                  bool selected) {
    const QString count = QString::number(taskCount);
    // Fields in declaration order: the count shows as a bare number, while the announcement joins
    // the label with taskCountText.
    return {
        day,     label, taskCount, count, label + QStringLiteral(", ") + taskCountText(taskCount),
        selected};
}

QString queuePlaceText(std::int64_t place, std::int64_t count) {
    return QStringLiteral("Place %1 of %2 in your queue.")
        .arg(QString::number(place), QString::number(count));
}

QString queueMoveHint(const QString& upKey, const QString& downKey) {
    return QStringLiteral("Drag to move this task in the queue, or press %1 or %2")
        .arg(upKey, downKey);
}

FocusCardFace focusCardFace(const FocusTask& task, const QString& elapsedText) {
    // Heading, symbol, elapsed time and buttons start empty, and each stage below fills the ones
    // it shows.
    FocusCardFace face{task, {}, {}, qtext(task.title), {}, std::nullopt, {}};
    switch (focusStage(task.status)) {
    case FocusStage::running:
        face.heading = QStringLiteral("IN FOCUS");
        face.symbol = "timer";
        face.buttons = {FocusCardButton::pause, FocusCardButton::done, FocusCardButton::skip};
        // Only the running and paused stages set elapsed; the next task keeps none.
        face.elapsed = elapsedText;
        break;
    case FocusStage::paused:
        face.heading = QStringLiteral("PAUSED");
        face.symbol = "arrow.right.circle.fill";
        face.buttons = {FocusCardButton::resume};
        face.elapsed = elapsedText;
        break;
    case FocusStage::notInFocus:
        face.heading = QStringLiteral("NEXT TASK");
        face.symbol = "arrow.right.circle.fill";
        face.buttons = {FocusCardButton::start, FocusCardButton::edit};
        break;
    }
    // Set after the switch, the estimate reads the same at every stage.
    face.estimate = task.estimatedMinutes
                        ? QString::number(*task.estimatedMinutes) + QStringLiteral(" min planned")
                        : QStringLiteral("No estimate");
    return face;
}

QueueRow queueRow(const FocusTask& task, const QString& focusedText) {
    QueueRow row;
    row.task = task;
    row.title = qtext(task.title);
    row.completed = task.status == TaskStatus::completed;
    // A done task's check mark offers nothing to do: it says what it shows.
    row.doneName = row.completed ? row.title + QStringLiteral(", done")
                                 : QStringLiteral("Mark ") + row.title + QStringLiteral(" done");
    row.editName = QStringLiteral("Edit ") + row.title;
    if (task.estimatedMinutes) {
        row.estimate = QString::number(*task.estimatedMinutes) + QStringLiteral(" min");
    }
    // Only completed rows carry the focused text; an open row leaves it empty whatever the caller
    // passed.
    if (row.completed) {
        row.focused = focusedText;
    }
    // A stored reminder that is switched off shows no bell.
    row.reminderOn = task.reminder && task.reminder->isEnabled;
    return row;
}

} // namespace kestrelane
