#pragma once

#include "core/model/PlanningProposal.h"
#include "core/planning/RecommendationError.h"
#include "core/planning/WeeklyReview.h"
#include "core/store/TaskStore.h"
#include "core/support/Calendar.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrelane {

struct FocusTask;

// Reviews a week, proposes at most three moves of tasks to other days, and
// saves, approves and dismisses proposals as task-store transactions. Copies
// share the store.
class RecommendationEngine {
public:
    // A task skipped this often is proposed for another day.
    static constexpr std::int64_t repeatedSkipCount = 2;
    static constexpr std::size_t maximumProposals = 3;

    // `store` must not be null.
    explicit RecommendationEngine(std::shared_ptr<TaskStore> store);

    // The statistics of the week of `calendar` (its time zone and first
    // weekday) that holds `weekContaining`, over `tasks` in stored order. Never
    // fails: should the calendar be unable to place the week (an instant
    // millions of years away), the review is empty with zero days. A task
    // whose stored day names no calendar day is planned in no week, as the
    // week's overview lists it with the unscheduled tasks.
    static WeeklyReview review(Instant weekContaining, const std::vector<FocusTask>& tasks,
                               const Calendar& calendar);

    // Up to three new pending proposals made at `now`: one per overloaded day
    // of the review's daily workload (earliest day first), then one per task
    // skipped repeatedly; each kind at most once per task.
    static std::vector<PlanningProposal> proposals(const WeeklyReview& review,
                                                   const std::vector<FocusTask>& tasks,
                                                   std::int64_t dailyCapacityMinutes, Instant now);

    // The Gregorian day after `day`, counted at UTC whatever calendar produced
    // it; impossible days roll over (30 February 2023 gives 3 March). None only
    // for a day too far away for the calendar.
    static std::optional<LocalDay> nextDay(const LocalDay& day);

    // Replaces every pending proposal with `proposals` (approved and dismissed
    // ones stay), recorded as "proposals.generate" by the agent. Fails with the
    // task store's errors.
    TaskStoreSnapshot save(const std::vector<PlanningProposal>& proposals,
                           std::int64_t expectedRevision, Instant now);
    // Moves the proposal's task to the suggested day and marks the proposal
    // approved, recorded as "proposal.approve" by the user. Fails with the task
    // store's errors (the revision first) or a RecommendationError.
    TaskStoreSnapshot approve(const Uuid& proposalID, std::int64_t expectedRevision, Instant now);
    // Marks the proposal dismissed, recorded as "proposal.dismiss" by the user.
    TaskStoreSnapshot dismiss(const Uuid& proposalID, std::int64_t expectedRevision, Instant now);

private:
    std::shared_ptr<TaskStore> store_;
};

} // namespace kestrelane
