/*
 * Works out the values the pages show from the published state: the task in focus, the selected
 * day's queue, day workloads, the week plan and the weekly review. The costly values are cached in
 * mutable members, each keyed by the task snapshot's identity and, where needed, the day, week
 * days or review instant. A cached value is recomputed only when one of its keys changed. Planning
 * and review figures come from PlannerEngine, WeekPlan and RecommendationEngine, and text comes
 * from DateText and the clock-text helpers.
 */
#include "app/DerivedValues.h"

#include "app/FocusTimeText.h"
#include "app/PublishedState.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/planning/PlannerEngine.h"
#include "core/planning/RecommendationEngine.h"
#include "core/planning/WeekPlan.h"

#include <algorithm>

namespace kestrelane {

namespace {

// The seven days of the planning week holding `date`, Monday first; the seven
// days from `date` when the calendar cannot place its week.
std::vector<LocalDay> daysInWeek(Instant date, const Calendar& planning) {
    // When the calendar cannot place the week, the seven days start at `date` itself.
    const auto week = planning.weekInterval(date);
    const Instant start = week ? week->start : date;
    std::vector<LocalDay> days;
    days.reserve(7);
    for (std::int64_t offset = 0; offset < 7; ++offset) {
        const auto day = planning.addingDays(offset, start);
        // A day the calendar cannot reach or place is skipped, so the result can hold fewer than
        // seven days.
        if (!day) {
            continue;
        }
        if (const auto local = LocalDay::containing(*day, planning)) {
            days.push_back(*local);
        }
    }
    return days;
}

} // namespace

DerivedValues::DerivedValues(const PublishedState& state, const Calendar& calendar,
                             const Calendar& planning, const DateText& dates)
    : state_(state), calendar_(calendar), planningCalendar_(planning), dates_(dates) {}

DerivedValues::~DerivedValues() = default;

const std::vector<FocusTask>& DerivedValues::tasks() const {
    return state_.taskSnapshot().state->tasks;
}

std::optional<FocusTask> DerivedValues::taskInFocus() const {
    // Only the first task in focus is returned, even if several are in focus.
    for (const FocusTask& task : tasks()) {
        if (isInFocus(task.status)) {
            return task;
        }
    }
    return std::nullopt;
}

std::optional<FocusTask> DerivedValues::focusCardTask() const {
    if (std::optional<FocusTask> task = taskInFocus()) {
        return task;
    }
    return nextTask();
}

DomainGroup DerivedValues::selectedGroup() const {
    const SessionEngineState& sessions = state_.blockingSessions();
    // A selected id that names no engine group falls through to the first group, and with no
    // groups at all to the seeded one.
    if (const auto& id = state_.selectedGroupID()) {
        if (auto group = sessions.group(*id)) {
            return *group;
        }
    }
    if (!sessions.groups.empty()) {
        return sessions.groups.front();
    }
    return DomainGroup::socialDistractions();
}

double DerivedValues::sessionSeconds() const {
    const DurationChoice choice = state_.durationChoice();
    // A preset uses its raw value as minutes, so a raw value of 25 gives 1500.0 seconds.
    const std::int64_t minutes =
        choice == DurationChoice::custom ? state_.customMinutes() : choice.rawValue();
    // In floating point: a custom length outside the stepper's range cannot
    // overflow here, and the engine judges the length.
    return static_cast<double>(minutes) * 60.0;
}

std::string DerivedValues::countdown() const {
    return elapsedClockText(state_.blockingSessions().remainingTime(state_.now()));
}

std::vector<LocalDay> DerivedValues::weekDays() const {
    // When the calendar cannot date the selected day, the week holding the current instant is
    // used.
    return daysInWeek(state_.selectedDay().date(calendar_).value_or(state_.now()),
                      planningCalendar_);
}

std::vector<LocalDay> DerivedValues::reviewWeekDays() const {
    return daysInWeek(state_.reviewWeekInstant(), planningCalendar_);
}

const std::vector<FocusTask>& DerivedValues::selectedDayTasks() const {
    const SnapshotIdentity document = state_.taskSnapshot().identity();
    const LocalDay& day = state_.selectedDay();
    // The queue is rebuilt when the document or the selected day changed. A caller holding the
    // returned reference sees its contents replaced by that rebuild.
    if (queueDocument_ != document || queueDay_ != day) {
        queue_ = PlannerEngine::queueTasks(tasks(), day);
        queueDocument_ = document;
        queueDay_ = day;
    }
    return queue_;
}

bool DerivedValues::isTaskDocument(const SnapshotIdentity& seen) const {
    return seen == state_.taskSnapshot().identity();
}

std::optional<FocusTask> DerivedValues::nextTask() const {
    // The day's queue holds every task the day's next task can be, already
    // in queue order, so choosing from it gives the same task as choosing
    // from all tasks, without a pass over them on every heartbeat.
    return PlannerEngine::nextTask(selectedDayTasks(), state_.selectedDay(), state_.now(),
                                   calendar_);
}

WorkloadSummary DerivedValues::workload(const LocalDay& day) const {
    const SnapshotIdentity document = state_.taskSnapshot().identity();
    // A new document drops every day's workload. Days are then filled in one at a time as they are
    // asked for.
    if (workloadDocument_ != document) {
        workloads_.clear();
        workloadDocument_ = document;
    }
    // try_emplace adds a default summary only for a day not yet cached, and the engine fills it in
    // once.
    auto [entry, added] = workloads_.try_emplace(day);
    if (added) {
        entry->second = PlannerEngine::workload(tasks(), day);
    }
    return entry->second;
}

bool DerivedValues::isOverloaded(const WorkloadSummary& workload) const {
    return kestrelane::isOverloaded(workload.estimatedMinutes,
                                    state_.taskSnapshot().state->preferences.dailyCapacityMinutes);
}

std::shared_ptr<const WeekPlan> DerivedValues::weekPlan() const {
    const SnapshotIdentity document = state_.taskSnapshot().identity();
    const std::vector<LocalDay> days = weekDays();
    // The plan is rebuilt when none exists yet, when the document changed, or when its days differ
    // from the current week's days. The days are compared through each WeekPlan::Day's day field.
    // Callers holding an older shared plan keep it alive after the cache replaces it.
    if (!week_ || weekDocument_ != document ||
        !std::ranges::equal(days, week_->days, {}, {}, &WeekPlan::Day::day)) {
        week_ = std::make_shared<const WeekPlan>(WeekPlan::of(tasks(), days));
        weekDocument_ = document;
    }
    return week_;
}

const WeeklyReview& DerivedValues::weeklyReview() const {
    const SnapshotIdentity document = state_.taskSnapshot().identity();
    const Instant date = state_.reviewWeekInstant();
    // The review is keyed by both the document and the review week's instant.
    if (reviewDocument_ != document || reviewWeekInstant_ != date) {
        review_ = RecommendationEngine::review(date, tasks(), planningCalendar_);
        reviewDocument_ = document;
        reviewWeekInstant_ = date;
    }
    return review_;
}

std::vector<PlanningProposal> DerivedValues::pendingProposals() const {
    std::vector<PlanningProposal> pending;
    // Only pending proposals are copied, in stored order.
    for (const PlanningProposal& proposal : state_.taskSnapshot().state->proposals) {
        if (proposal.status == ProposalStatus::pending) {
            pending.push_back(proposal);
        }
    }
    return pending;
}

std::string DerivedValues::elapsedText(const FocusTask& task) const {
    // Measured against the published current time, so the text changes from one heartbeat to the
    // next.
    return elapsedClockText(focusedSeconds(task, state_.now()));
}

std::string DerivedValues::focusedDurationText(const FocusTask& task) const {
    return kestrelane::focusedDurationText(focusedSeconds(task, state_.now()));
}

std::string DerivedValues::dayLabel(const LocalDay& day) const {
    const auto start = day.date(calendar_);
    // A day the calendar cannot date is labelled with an empty string.
    if (!start) {
        return {};
    }
    return dates_.weekdayAndDay(*start);
}

} // namespace kestrelane
