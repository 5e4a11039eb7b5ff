#include "TodayPageModel.h"

#include "AppModel.h"
#include "DateText.h"
#include "PageText.h"
#include "TodayPage.h"
#include "planning/WorkloadSummary.h"
#include "store/TaskStoreSnapshot.h"
#include "support/Text.h"

namespace kestrelane {

TodayPageModel::TodayPageModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    connect(&model_, &AppModel::changed, this, &TodayPageModel::changed);
}

TodayPageModel::~TodayPageModel() = default;

QString TodayPageModel::dateOf(const LocalDay& day) const {
    if (datedDay_ != day) {
        const std::optional<Instant> start = day.date(model_.calendar());
        const std::string written =
            start ? model_.dateText().format(*start, "EEEEMMMMd") : std::string();
        date_ = written.empty() ? QStringLiteral("Today") : pageText(written);
        datedDay_ = day;
    }
    return date_;
}

TodayPage TodayPageModel::page() const {
    TodayPage page;
    const LocalDay& selected = model_.selectedDay();
    page.date = dateOf(selected);
    page.loaded = model_.tasksLoaded();
    if (!page.loaded) {
        return page;
    }
    page.workload = workloadText(model_.workload(selected));
    for (const LocalDay& day : model_.weekDays()) {
        page.strip.push_back(
            {day, pageText(model_.dayLabel(day)), model_.workload(day).taskCount, day == selected});
    }
    if (const std::optional<FocusTask> task = model_.focusCardTask()) {
        page.card = focusCardFace(
            *task, isInFocus(task->status) ? pageText(model_.elapsedText(*task)) : QString());
    }
    page.quickTitle = pageText(model_.quickTitle());
    page.addEnabled = !isBlank(model_.quickTitle());
    if (const std::optional<std::string>& warning = model_.reminderWarning()) {
        page.reminderWarning = pageText(*warning);
    }
    return page;
}

std::optional<TodayQueue> TodayPageModel::queueSince(QueueStamp& shown) const {
    if (shown.day == model_.selectedDay() && model_.isTaskDocument(shown.document) &&
        !shown.clockRuns) {
        return std::nullopt;
    }
    shown.day = model_.selectedDay();
    shown.document = model_.taskSnapshot().state;
    shown.clockRuns = false;
    TodayQueue queue;
    for (const FocusTask& task : model_.selectedDayTasks()) {
        const bool completed = task.status == TaskStatus::completed;
        if (completed) {
            queue.done.push_back(queueRow(task, pageText(model_.focusedDurationText(task))));
        } else {
            queue.open.push_back(queueRow(task, QString()));
        }
        shown.clockRuns = shown.clockRuns || (completed && task.activeSegmentStartedAt);
    }
    queue.completedTitle =
        QStringLiteral("Completed (") + QString::number(queue.done.size()) + QStringLiteral(")");
    return queue;
}

} // namespace kestrelane
