#pragma once

#include "app/DateText.h"
#include "core/model/DomainGroup.h"
#include "core/model/LocalDay.h"
#include "core/model/PlanningProposal.h"
#include "core/planning/WeeklyReview.h"
#include "core/planning/WorkloadSummary.h"
#include "core/store/SnapshotIdentity.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrelane {

struct FocusTask;
struct PersistedState;
struct WeekPlan;
class PublishedState;

// What the pages show that is worked out from the published state. Every value
// is a pure function of it; the costly ones are kept until one of their inputs
// is published again. GUI thread only.
class DerivedValues {
public:
    // `calendar` is the user's, `planning` the same with Monday first;
    // `dates` writes the calendar's dates (the model's one, shared by its
    // parts: each skeleton's formatter is made once).
    DerivedValues(const PublishedState& state, const Calendar& calendar, const Calendar& planning,
                  const DateText& dates);
    // Defined where the task record is complete, as the cached queue holds tasks.
    ~DerivedValues();

    DerivedValues(const DerivedValues&) = delete;
    DerivedValues& operator=(const DerivedValues&) = delete;

    const std::vector<FocusTask>& tasks() const;
    // The first task in focus (active or paused) in stored order.
    std::optional<FocusTask> taskInFocus() const;
    // The task the Today page's focus card shows: the task in focus, whatever
    // day is selected, else the selected day's next task.
    std::optional<FocusTask> focusCardTask() const;
    // The selected group, else the first, else the seeded one.
    DomainGroup selectedGroup() const;
    // The length of a blocking session as chosen, in seconds.
    double sessionSeconds() const;
    std::string countdown() const;
    std::vector<LocalDay> weekDays() const;
    std::vector<LocalDay> reviewWeekDays() const;
    const std::vector<FocusTask>& selectedDayTasks() const;
    std::optional<FocusTask> nextTask() const;
    WorkloadSummary workload(const LocalDay& day) const;
    // Whether a day of this workload holds more than the stored daily capacity.
    bool isOverloaded(const WorkloadSummary& workload) const;
    // The Week page's figures for weekDays(), made once per document and week.
    std::shared_ptr<const WeekPlan> weekPlan() const;
    const WeeklyReview& weeklyReview() const;
    std::vector<PlanningProposal> pendingProposals() const;
    bool isTaskDocument(const SnapshotIdentity& seen) const;

    std::string elapsedText(const FocusTask& task) const;
    std::string focusedDurationText(const FocusTask& task) const;
    std::string dayLabel(const LocalDay& day) const;
    const DateText& dateText() const { return dates_; }

private:
    const PublishedState& state_;
    const Calendar& calendar_;
    const Calendar& planningCalendar_;

    // Keyed by the document they were made from: a heartbeat that finds the
    // file unchanged publishes the same shared document, and nothing is
    // recomputed. By identity, so a cache never keeps an old document alive,
    // and a new document at a freed one's address is never taken for it.
    mutable SnapshotIdentity queueDocument_;
    mutable LocalDay queueDay_;
    mutable std::vector<FocusTask> queue_;

    mutable SnapshotIdentity workloadDocument_;
    mutable std::unordered_map<LocalDay, WorkloadSummary> workloads_;

    mutable SnapshotIdentity weekDocument_;
    mutable std::shared_ptr<const WeekPlan> week_;

    mutable SnapshotIdentity reviewDocument_;
    mutable Instant reviewWeekInstant_;
    mutable WeeklyReview review_;

    const DateText& dates_;
};

} // namespace kestrelane
