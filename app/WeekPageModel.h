#pragma once

#include "app/PageModel.h"
#include "core/model/LocalDay.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrelane {

class AppModel;
struct WeekDayHead;
struct WeekDayLoad;
struct MoveDestination;
struct FocusTask;
struct WeekPlan;
struct WorkloadSummary;
class Uuid;

// The Week page's model: the columns' heads, figures and tasks from the
// application model, and `changed()` when a value it shows was published. GUI thread
// only.
class WeekPageModel : public PageModel {
    Q_OBJECT

public:
    explicit WeekPageModel(AppModel& model, QObject* parent = nullptr);
    ~WeekPageModel() override;

    // The selected day's week, Monday first.
    const std::vector<WeekDayHead>& days() const;
    // Each day's queue and workload and the unscheduled tasks, made once per
    // document and week: the same plan while neither changed.
    std::shared_ptr<const WeekPlan> plan() const;
    WeekDayLoad load(const WorkloadSummary& workload) const;
    // The days a card can be moved to.
    std::vector<MoveDestination> destinations() const;
    // The stored task with this id; none when there is none.
    std::optional<FocusTask> task(const Uuid& id) const;
    // The day "Today" shows: the system clock's, not the last heartbeat's.
    std::optional<LocalDay> today() const;

protected:
    PublishedValues shown() const override;

private:
    // Writing the days' labels is costly; the week changes seldom.
    mutable std::vector<LocalDay> headDays_;
    mutable std::vector<WeekDayHead> heads_;
};

} // namespace kestrelane
