/*
 * Builds the Today page's values from the application model whenever asked. page() gathers the
 * selected day's heading, workload, week strip, focus card, quick-add title and reminder warning.
 * queueSince() rebuilds the day's task queue only when the inputs its rows were made from have
 * changed. The caller keeps a QueueStamp between calls and passes it back each time, and
 * queueSince() updates it in place. dateOf() keeps the last formatted heading in mutable members,
 * so page() can stay const.
 */
#include "app/TodayPageModel.h"

#include "app/AppModel.h"
#include "app/DateText.h"
#include "app/DerivedValues.h"
#include "app/PublishedState.h"
#include "app/TodayPage.h"
#include "core/planning/WorkloadSummary.h"
#include "core/store/TaskStoreSnapshot.h"
#include "core/support/Text.h"
#include "qtsupport/QText.h"

namespace kestrelane {

TodayPageModel::TodayPageModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

TodayPageModel::~TodayPageModel() = default;

PublishedValues TodayPageModel::shown() const {
    // The clock too: it moves the focused times, and the day's next task
    // is the first that has not started later than now.
    using enum PublishedValue;
    return {taskSnapshot, selectedDay, quickTitle, reminderWarning, now};
}

QString TodayPageModel::dateOf(const LocalDay& day) const {
    // The date is formatted again only for a day other than the last one. The first call always
    // formats, because an empty datedDay_ never equals a day.
    if (datedDay_ != day) {
        // A day the calendar cannot place gives no start, so nothing is formatted.
        const std::optional<Instant> start = day.date(model().calendar());
        const std::string written =
            start ? model().derived().dateText().format(*start, "EEEEMMMMd") : std::string();
        // A missing start and an empty formatted text both fall back to "Today", so the heading is
        // never blank.
        date_ = written.empty() ? QStringLiteral("Today") : qtext(written);
        // The day is recorded even after a fallback, so a day that cannot be formatted is not
        // tried again on every call.
        datedDay_ = day;
    }
    return date_;
}

TodayPage TodayPageModel::page() const {
    TodayPage page;
    const LocalDay& selected = model().published().selectedDay();
    page.date = dateOf(selected);
    page.loaded = model().published().tasksLoaded();
    // Until the tasks have loaded, the page carries only its date and the loaded flag; every other
    // field keeps its default.
    if (!page.loaded) {
        return page;
    }
    page.workload = workloadText(model().derived().workload(selected));
    for (const LocalDay& day : model().derived().weekDays()) {
        page.strip.push_back(stripDay(day, qtext(model().derived().dayLabel(day)),
                                      model().derived().workload(day).taskCount, day == selected));
    }
    // The elapsed text appears only while the task's status is in focus; otherwise the card gets
    // an empty string.
    if (const std::optional<FocusTask> task = model().derived().focusCardTask()) {
        page.card = focusCardFace(*task, isInFocus(task->status)
                                             ? qtext(model().derived().elapsedText(*task))
                                             : QString());
    }
    page.quickTitle = qtext(model().published().quickTitle());
    // The blank check runs on the published string itself, so a title of only blanks leaves Add
    // disabled.
    page.addEnabled = !isBlank(model().published().quickTitle());
    if (const std::optional<std::string>& warning = model().published().reminderWarning()) {
        page.reminderWarning = qtext(*warning);
    }
    return page;
}

std::optional<TodayQueue> TodayPageModel::queueSince(QueueStamp& shown) const {
    // The rows are kept when the day and document match the stamp and no completed row shows a
    // running time. A default stamp has no day, so the first call always builds. A stamp with
    // clockRuns set always rebuilds, so its times advance.
    if (shown.day == model().published().selectedDay() &&
        model().derived().isTaskDocument(shown.document) && !shown.clockRuns) {
        return std::nullopt;
    }
    shown.day = model().published().selectedDay();
    shown.document = model().published().taskSnapshot().identity();
    // clockRuns is reset here so the loop below can work it out again from the rows it makes.
    shown.clockRuns = false;
    TodayQueue queue;
    for (const FocusTask& task : model().derived().selectedDayTasks()) {
        const bool completed = task.status == TaskStatus::completed;
        if (completed) {
            queue.done.push_back(
                queueRow(task, qtext(model().derived().focusedDurationText(task))));
        } else {
            queue.open.push_back(queueRow(task, QString()));
        }
        // One completed task that still has an active segment start is enough to set the flag. For
        // example, with three done tasks of which one is still running, the next call rebuilds
        // even if the day and document are unchanged.
        shown.clockRuns = shown.clockRuns || (completed && task.activeSegmentStartedAt);
    }
    // Counts the completed rows, so two done tasks give "Completed (2)".
    queue.completedTitle =
        QStringLiteral("Completed (") + QString::number(queue.done.size()) + QStringLiteral(")");
    return queue;
}

} // namespace kestrelane
