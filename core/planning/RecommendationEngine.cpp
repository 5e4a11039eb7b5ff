/*
 * Builds the weekly review and planning proposals from a task list, and records proposal changes
 * in the task store. review and proposals are pure computations over the caller's tasks. Proposals
 * take their days from the review's dailyWorkload, so they expect a review of the same tasks.
 * save, approve and dismiss each run one store transaction against an expected revision, passing a
 * source and a dotted action: generation as the agent, approve and dismiss as the user. approve
 * and dismiss act only on proposals that are still pending.
 */
#include "core/planning/RecommendationEngine.h"

#include "core/model/FocusTask.h"
#include "core/planning/CompletionShare.h"
#include "core/planning/WorkloadSummary.h"
#include "core/support/CheckedMath.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace kestrelane {

namespace {

// Stored verbatim as the reason of each proposal of its kind: this one for overloaded days, the
// next one for repeatedly skipped tasks.
constexpr const char* reduceLoadReason = "Move work from an overloaded day";
constexpr const char* rescheduleReason = "This task has been skipped repeatedly";

// Most urgent first: priority rank, then the larger estimate (none counts as
// 0), then the smaller identifier text.
bool proposalTaskOrder(const FocusTask& a, const FocusTask& b) {
    if (rank(a.priority) != rank(b.priority)) {
        return rank(a.priority) < rank(b.priority);
    }
    // A task without an estimate ranks like one of 0 minutes, behind any estimated task of the
    // same priority.
    const std::int64_t estimateA = a.estimatedMinutes.value_or(0);
    const std::int64_t estimateB = b.estimatedMinutes.value_or(0);
    if (estimateA != estimateB) {
        return estimateA > estimateB;
    }
    // Upper-case hex text orders as the bytes do: digits sort before letters
    // and the hyphens sit at the same places in every identifier.
    return a.id < b.id;
}

PlanningProposal makeProposal(ProposalKind kind, const FocusTask& task, const char* reason,
                              std::optional<LocalDay> suggestedDay, Instant now) {
    // Each proposal gets a fresh random id and records the task's current day, which approve later
    // checks against.
    return {.id = Uuid::random(),
            .kind = kind,
            .taskID = task.id,
            .reason = reason,
            .originalPlannedDay = task.plannedDay,
            .suggestedPlannedDay = suggestedDay,
            .status = ProposalStatus::pending,
            .createdAt = now};
}

// Throws proposalNotFound for an unknown id, and proposalNotPending for a proposal already
// approved or dismissed.
PlanningProposal& pendingProposal(PersistedState& state, const Uuid& proposalID) {
    const auto proposal =
        std::find_if(state.proposals.begin(), state.proposals.end(),
                     [&](const PlanningProposal& p) { return p.id == proposalID; });
    if (proposal == state.proposals.end()) {
        throw RecommendationError::proposalNotFound();
    }
    if (proposal->status != ProposalStatus::pending) {
        throw RecommendationError::proposalNotPending();
    }
    return *proposal;
}

} // namespace

// A null store is rejected here, so the later store calls need no check.
RecommendationEngine::RecommendationEngine(std::shared_ptr<TaskStore> store)
    : store_(std::move(store)) {
    if (!store_) {
        throw std::invalid_argument("RecommendationEngine needs a task store");
    }
}

WeeklyReview RecommendationEngine::review(Instant weekContaining,
                                          const std::vector<FocusTask>& tasks,
                                          const Calendar& calendar) {
    WeeklyReview review;
    // When the calendar yields no week interval, the result is an empty review with default
    // weekStart and weekEnd.
    const auto week = calendar.weekInterval(weekContaining);
    if (!week) {
        return review;
    }
    const auto firstDay = LocalDay::containing(week->start, calendar);
    // Stepping one day back from the interval's end gives an instant inside the week's last day,
    // and that day becomes weekEnd.
    const auto lastDayStart = calendar.addingDays(-1, week->end);
    const auto lastDay =
        lastDayStart ? LocalDay::containing(*lastDayStart, calendar) : std::nullopt;
    if (!firstDay || !lastDay) {
        return review;
    }
    review.weekStart = *firstDay;
    review.weekEnd = *lastDay;

    // A completed task counts for the week holding its completion time, whatever day it was
    // planned on. A task without completedAt never counts.
    const auto finishedInWeek = [&](const FocusTask& task) {
        return task.status == TaskStatus::completed && task.completedAt &&
               week->contains(*task.completedAt);
    };

    // These pointers point into `tasks` and are used only within this call.
    std::vector<const FocusTask*> finished;
    double focusedSeconds = 0;
    for (const FocusTask& task : tasks) {
        if (finishedInWeek(task)) {
            finished.push_back(&task);
        }
    }
    // Completion times are finite here (contains() is false for NaN), so the
    // comparison is a strict weak order.
    std::stable_sort(finished.begin(), finished.end(), [](const FocusTask* a, const FocusTask* b) {
        return *a->completedAt < *b->completedAt;
    });
    for (const FocusTask* task : finished) {
        review.completedTaskIDs.push_back(task->id);
        // Focused seconds that are not finite lie outside the data model; they
        // count as zero rather than poisoning the sum.
        if (std::isfinite(task->accumulatedFocusSeconds)) {
            focusedSeconds += task->accumulatedFocusSeconds;
        }
    }
    // The sum of focused seconds, including tasks that were planned in other weeks, becomes the
    // review's actual minutes.
    review.actualMinutes = wholeMinutes(focusedSeconds);

    // std::map visits its days in ascending order, which is the order dailyWorkload is filled in.
    std::map<LocalDay, WorkloadSummary> workloads;
    for (const FocusTask& task : tasks) {
        // A stored day that names no calendar day (2026-11-46) is planned on
        // no day: rolled over, it would join a real day (16 December) under
        // a key of its own.
        if (task.status == TaskStatus::archived || !task.plannedDay ||
            !task.plannedDay->namesCalendarDay()) {
            continue;
        }
        // Tasks planned outside the week, or on a day the calendar cannot place, are skipped
        // entirely and count toward neither planned nor completed totals.
        const auto dayStart = task.plannedDay->date(calendar);
        if (!dayStart || !week->contains(*dayStart)) {
            continue;
        }
        ++review.plannedTaskCount;
        // Minute sums saturate at the 64-bit range instead of wrapping; only
        // estimates far outside the valid 0 to 1440 can get there.
        if (task.estimatedMinutes) {
            review.plannedMinutes = saturatingAdd(review.plannedMinutes, *task.estimatedMinutes);
        }
        // Only tasks both planned in the week and completed within it count here. Example: 3 of 4
        // planned tasks completed gives a rate of 0.75. A task planned last week and finished this
        // week is listed in completedTaskIDs but not counted.
        if (finishedInWeek(task)) {
            ++review.completedTaskCount;
            ++review.completedByPriority[task.priority];
        }
        // Open tasks are the carryover, and only they add to their day's workload.
        if (isOpen(task.status)) {
            workloads[*task.plannedDay].add(task);
            review.carryoverTaskIDs.push_back(task.id);
        }
        // A completed task with skips is listed here too.
        if (task.skipCount > 0) {
            review.skippedTaskIDs.push_back(task.id);
        }
    }
    for (const auto& [day, workload] : workloads) {
        // Only each day's estimated minutes are kept. A day without an open task has no entry.
        review.dailyWorkload.emplace(day, workload.estimatedMinutes);
    }
    // Same order as the upper-case identifier texts (see proposalTaskOrder).
    std::stable_sort(review.skippedTaskIDs.begin(), review.skippedTaskIDs.end());
    // completionShare gives a rate of 0 when nothing is planned, so an empty week reads 0 instead
    // of dividing by zero.
    review.completionRate =
        completionShare(review.completedTaskCount, review.plannedTaskCount).rate;
    return review;
}

// Uses the Gregorian successor of the day's civil date, without any calendar. The result is none
// when that date has no successor or LocalDay::from yields none.
std::optional<LocalDay> RecommendationEngine::nextDay(const LocalDay& day) {
    const auto next = Calendar::gregorianSuccessor(day.civil());
    if (!next) {
        return std::nullopt;
    }
    return LocalDay::from(*next);
}

std::vector<PlanningProposal> RecommendationEngine::proposals(const WeeklyReview& review,
                                                              const std::vector<FocusTask>& tasks,
                                                              std::int64_t dailyCapacityMinutes,
                                                              Instant now) {
    // A day without a successor (only one millions of years away) gets no
    // proposal: suggesting no day would unschedule the task instead of moving it.
    std::vector<PlanningProposal> candidates;
    for (const auto& [day, workload] : review.dailyWorkload) { // ascending day order
        // Only days that isOverloaded reports against the capacity get a reduceLoad proposal.
        if (!isOverloaded(workload, dailyCapacityMinutes)) {
            continue;
        }
        // Picks the single most urgent open task of the day by proposalTaskOrder, so each
        // overloaded day gets at most one proposal. Example: of two high-priority tasks of 30 and
        // 90 minutes, the 90-minute one is proposed for the next day.
        const FocusTask* first = nullptr;
        for (const FocusTask& task : tasks) {
            if (task.plannedDay == day && isOpen(task.status) &&
                (first == nullptr || proposalTaskOrder(task, *first))) {
                first = &task;
            }
        }
        const auto suggested = nextDay(day);
        if (first != nullptr && suggested) {
            candidates.push_back(
                makeProposal(ProposalKind::reduceLoad, *first, reduceLoadReason, suggested, now));
        }
    }

    std::vector<const FocusTask*> skipped;
    for (const FocusTask& task : tasks) {
        // A skip count at or above repeatedSkipCount marks a task for rescheduling. Completed and
        // archived tasks are left out.
        if (task.skipCount >= repeatedSkipCount && isOpen(task.status)) {
            skipped.push_back(&task);
        }
    }
    std::stable_sort(skipped.begin(), skipped.end(), [](const FocusTask* a, const FocusTask* b) {
        return proposalTaskOrder(*a, *b);
    });
    for (const FocusTask* task : skipped) {
        std::optional<LocalDay> suggested;
        // A task without a planned day keeps an empty suggestion, so its proposal leaves it
        // unscheduled. A planned task moves to the following day, or gets no proposal when that
        // day does not exist.
        if (task->plannedDay) {
            suggested = nextDay(*task->plannedDay);
            if (!suggested) {
                continue;
            }
        }
        candidates.push_back(
            makeProposal(ProposalKind::reschedule, *task, rescheduleReason, suggested, now));
    }

    std::vector<PlanningProposal> result;
    // Reduce-load candidates come first, so when there are more than maximumProposals the
    // reschedule ones are cut first. A task can get one proposal of each kind; a second one of the
    // same kind for the same task is dropped.
    for (PlanningProposal& candidate : candidates) {
        // The check comes before adding, so the result never holds more than maximumProposals.
        if (result.size() == maximumProposals) {
            break;
        }
        const bool duplicate =
            std::any_of(result.begin(), result.end(), [&](const PlanningProposal& kept) {
                return kept.kind == candidate.kind && kept.taskID == candidate.taskID;
            });
        if (!duplicate) {
            result.push_back(std::move(candidate));
        }
    }
    return result;
}

TaskStoreSnapshot RecommendationEngine::save(const std::vector<PlanningProposal>& proposals,
                                             std::int64_t expectedRevision, Instant now) {
    return store_->transact(expectedRevision, MutationSource::agent, "proposals.generate",
                            std::nullopt, now, [&](PersistedState& state) {
                                // Each save replaces every pending proposal with the new batch,
                                // while approved and dismissed ones stay in the state.
                                std::erase_if(state.proposals, [](const PlanningProposal& p) {
                                    return p.status == ProposalStatus::pending;
                                });
                                state.proposals.insert(state.proposals.end(), proposals.begin(),
                                                       proposals.end());
                            });
}

TaskStoreSnapshot RecommendationEngine::approve(const Uuid& proposalID,
                                                std::int64_t expectedRevision, Instant now) {
    return store_->transact(
        expectedRevision, MutationSource::user, "proposal.approve", std::nullopt, now,
        [&](PersistedState& state) {
            // The proposal is looked up before the task, so an unknown or already decided proposal
            // fails with its own error.
            PlanningProposal& proposal = pendingProposal(state, proposalID);
            const auto task =
                std::find_if(state.tasks.begin(), state.tasks.end(),
                             [&](const FocusTask& t) { return t.id == proposal.taskID; });
            // The task must still exist and still sit on the day it had when the proposal was
            // made. A task moved since then fails with taskChanged instead of being moved again.
            if (task == state.tasks.end() || task->plannedDay != proposal.originalPlannedDay) {
                throw RecommendationError::taskChanged();
            }
            // A reschedule proposal for an unscheduled task carries no day, so the task stays
            // unscheduled.
            task->plannedDay = proposal.suggestedPlannedDay;
            task->updatedAt = now;
            // The proposal is marked approved in the same transaction that moves the task.
            proposal.status = ProposalStatus::approved;
        });
}

TaskStoreSnapshot RecommendationEngine::dismiss(const Uuid& proposalID,
                                                std::int64_t expectedRevision, Instant now) {
    return store_->transact(expectedRevision, MutationSource::user, "proposal.dismiss",
                            std::nullopt, now, [&](PersistedState& state) {
                                // Dismissing changes only the proposal's status; the task is left
                                // untouched.
                                pendingProposal(state, proposalID).status =
                                    ProposalStatus::dismissed;
                            });
}

} // namespace kestrelane
