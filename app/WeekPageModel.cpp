/*
 * Supplies the Week page's values from the application model: the column heads, the plan, each
 * day's load text, the Move destinations and a task looked up by id. The heads are cached per week
 * in mutable members. destinations() is built from days(), so both share the labels written once.
 * Only the task list and the selected day are followed.
 */
#include "app/WeekPageModel.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/PlannerFormat.h"
#include "app/WeekPage.h"
#include "core/planning/WeekPlan.h"
#include "core/planning/WorkloadSummary.h"
#include "qtsupport/QText.h"

#include <algorithm>

namespace kestrelane {

WeekPageModel::WeekPageModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

WeekPageModel::~WeekPageModel() = default;

PublishedValues WeekPageModel::shown() const {
    // No clock: the columns show the stored tasks of the selected week.
    return {PublishedValue::taskSnapshot, PublishedValue::selectedDay};
}

const std::vector<WeekDayHead>& WeekPageModel::days() const {
    std::vector<LocalDay> days = model().derived().weekDays();
    // The heads are rebuilt when the week's days differ from the cached ones, or when no heads are
    // cached yet.
    if (days != headDays_ || heads_.empty()) {
        heads_.clear();
        for (const LocalDay& day : days) {
            const QString label = qtext(model().derived().dayLabel(day));
            heads_.push_back({day, label, QStringLiteral("Open ") + label});
        }
        // The days are moved in only after the loop has finished reading them.
        headDays_ = std::move(days);
    }
    // The returned reference points into the cache, so a later call that rebuilds for another week
    // changes what it refers to.
    return heads_;
}

std::shared_ptr<const WeekPlan> WeekPageModel::plan() const {
    return model().derived().weekPlan();
}

WeekDayLoad WeekPageModel::load(const WorkloadSummary& workload) const {
    return {hoursAndMinutesText(workload.estimatedMinutes),
            model().derived().isOverloaded(workload)};
}

std::vector<MoveDestination> WeekPageModel::destinations() const {
    // The columns' labels, written once per week.
    std::vector<MoveDestination> destinations;
    for (const WeekDayHead& head : days()) {
        destinations.push_back({head.day, head.label});
    }
    return destinations;
}

std::optional<FocusTask> WeekPageModel::task(const Uuid& id) const {
    const std::vector<FocusTask>& tasks = model().derived().tasks();
    // A linear search over the derived task list; the first task with a matching id is returned as
    // a copy.
    const auto found = std::find_if(tasks.begin(), tasks.end(),
                                    [&](const FocusTask& task) { return task.id == id; });
    return found == tasks.end() ? std::nullopt : std::optional<FocusTask>(*found);
}

std::optional<LocalDay> WeekPageModel::today() const {
    // Gives none when the calendar cannot place the instant the clock reads.
    return LocalDay::containing(model().readClock(), model().calendar());
}

} // namespace kestrelane
