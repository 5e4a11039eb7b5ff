#include "WeekPageModel.h"

#include "AppModel.h"
#include "PageText.h"
#include "PlannerText.h"
#include "WeekPage.h"
#include "planning/WeekPlan.h"
#include "planning/WorkloadSummary.h"

#include <algorithm>

namespace kestrelane {

WeekPageModel::WeekPageModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    connect(&model_, &AppModel::changed, this, &WeekPageModel::changed);
}

WeekPageModel::~WeekPageModel() = default;

const std::vector<WeekDayHead>& WeekPageModel::days() const {
    std::vector<LocalDay> days = model_.weekDays();
    if (days != headDays_ || heads_.empty()) {
        heads_.clear();
        for (const LocalDay& day : days) {
            const QString label = pageText(model_.dayLabel(day));
            heads_.push_back({day, label, QStringLiteral("Open ") + label});
        }
        headDays_ = std::move(days);
    }
    return heads_;
}

std::shared_ptr<const WeekPlan> WeekPageModel::plan() const {
    return model_.weekPlan();
}

WeekDayLoad WeekPageModel::load(const WorkloadSummary& workload) const {
    return {hoursAndMinutesText(workload.estimatedMinutes), model_.isOverloaded(workload)};
}

std::vector<MoveDestination> WeekPageModel::destinations() const {
    std::vector<MoveDestination> destinations;
    for (const LocalDay& day : model_.weekDays()) {
        destinations.push_back({day, pageText(model_.dayLabel(day))});
    }
    return destinations;
}

std::optional<FocusTask> WeekPageModel::task(const Uuid& id) const {
    const std::vector<FocusTask>& tasks = model_.tasks();
    const auto found = std::find_if(tasks.begin(), tasks.end(),
                                    [&](const FocusTask& task) { return task.id == id; });
    return found == tasks.end() ? std::nullopt : std::optional<FocusTask>(*found);
}

std::optional<LocalDay> WeekPageModel::today() const {
    return LocalDay::containing(model_.currentInstant(), model_.calendar());
}

} // namespace kestrelane
