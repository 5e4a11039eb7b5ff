/*
 * Turns the derived weekly review into what the Review page shows. `page` rebuilds the header (the
 * range, four metric cards and each day's workload) on every call. `rows` caches its lists and
 * returns the same shared pointer until the document identity, the review week, the layout
 * direction or the last empty Generate result changes. It also rebuilds them while a completed
 * task's focus still runs. `shown` adds the clock to the published values the page follows only
 * while `rows` has set rowsFollowClock_, so the two share that flag. Both paths format days
 * through the `dayTexts_` cache.
 */
#include "app/ReviewPageModel.h"

#include "app/AppModel.h"
#include "app/DateText.h"
#include "app/DerivedValues.h"
#include "app/PlannerFormat.h"
#include "app/PublishedState.h"
#include "core/model/FocusTask.h"
#include "core/planning/WeeklyReview.h"
#include "core/store/TaskStoreSnapshot.h"
#include "qtsupport/QText.h"

#include <unordered_map>

namespace kestrelane {

ReviewPageModel::ReviewPageModel(AppModel& model, QObject* parent) : PageModel(model, parent) {}

ReviewPageModel::~ReviewPageModel() = default;

// The clock is added only after a `rows` call found a completed task still running, so before the
// first `rows` call the page does not refresh on each tick.
PublishedValues ReviewPageModel::shown() const {
    PublishedValues values{PublishedValue::taskSnapshot, PublishedValue::reviewWeekInstant,
                           PublishedValue::emptyGeneration};
    if (rowsFollowClock_) {
        values |= PublishedValue::now;
    }
    return values;
}

QString ReviewPageModel::dayText(const LocalDay& day) {
    auto found = dayTexts_.find(day);
    if (found == dayTexts_.end()) {
        // A stored day that names no calendar day is no date: rolled over,
        // it would read as another day.
        const auto start = day.namesCalendarDay() ? day.date(model().calendar()) : std::nullopt;
        // Three outcomes: a placeable day is formatted as "MMMd"; a day that names a calendar day
        // the calendar cannot place gets the empty text; a day naming none keeps its stored text.
        // Every result is cached, empty ones included.
        const QString text = start ? qtext(model().derived().dateText().format(*start, "MMMd"))
                             : day.namesCalendarDay() ? QString()
                                                      : storedDayText(day);
        found = dayTexts_.emplace(day, text).first;
    }
    return found->second;
}

ReviewPage ReviewPageModel::page(Qt::LayoutDirection direction) {
    const WeeklyReview& review = model().derived().weeklyReview();
    ReviewPage page;
    page.range = joinedInReadingOrder(dayText(review.weekStart), QStringLiteral(" \u2013 "),
                                      dayText(review.weekEnd), direction);

    const auto number = [](auto value) { return QString::number(value); };
    // The card order here is the order shown; for 2 of 3 tasks the completion detail is "2 of "
    // followed by taskCountText(3).
    page.metrics = {{
        {QStringLiteral("Completion"),
         completionText(review.completedTaskCount, review.plannedTaskCount),
         number(review.completedTaskCount) + QStringLiteral(" of ") +
             taskCountText(review.plannedTaskCount)},
        {QStringLiteral("Planned"), hoursAndMinutesText(review.plannedMinutes),
         QStringLiteral("estimated work")},
        {QStringLiteral("Focused"), hoursAndMinutesText(review.actualMinutes),
         QStringLiteral("recorded time")},
        {QStringLiteral("Carry-over"), number(review.carryoverTaskIDs.size()),
         QStringLiteral("unfinished tasks")},
    }};

    // Each day of the review week gets an entry, so `days` has as many entries as reviewWeekDays;
    // a day missing from dailyWorkload shows 0 minutes.
    for (const LocalDay& day : model().derived().reviewWeekDays()) {
        const auto entry = review.dailyWorkload.find(day);
        page.days.push_back({day, qtext(model().derived().dayLabel(day)),
                             entry == review.dailyWorkload.end() ? 0 : entry->second});
    }
    return page;
}

// True only when the last empty Generate was recorded for the very document now published and the
// same review week. A later save gives a new identity and a week change gives another instant, so
// either one makes this false without clearing the stored value.
bool ReviewPageModel::nothingToMove() const {
    const std::optional<EmptyGeneration>& empty = model().published().emptyGeneration();
    return empty && model().derived().isTaskDocument(empty->document) &&
           empty->reviewWeekInstant == model().published().reviewWeekInstant();
}

std::shared_ptr<const ReviewRows> ReviewPageModel::rows(Qt::LayoutDirection direction) {
    // A heartbeat that found the file unchanged leaves the rows as they are.
    const bool nothing = nothingToMove();
    // Reuse needs every cached input to match and no running focus. While rowsFollowClock_ is set,
    // each call rebuilds the rows, so the elapsed texts advance with the clock.
    if (rows_ && model().derived().isTaskDocument(rowsDocument_) &&
        rowsReviewWeekInstant_ == model().published().reviewWeekInstant() &&
        rowsDirection_ == direction && rowsNothingToMove_ == nothing && !rowsFollowClock_) {
        return rows_;
    }
    rowsDocument_ = model().published().taskSnapshot().identity();
    rowsReviewWeekInstant_ = model().published().reviewWeekInstant();
    rowsDirection_ = direction;
    rowsNothingToMove_ = nothing;
    // Cleared here and set again below only if a completed task still has an active segment.
    rowsFollowClock_ = false;

    const WeeklyReview& review = model().derived().weeklyReview();
    // The tasks the rows name: the first task of each id, found in one pass.
    const std::vector<PlanningProposal> proposals = model().derived().pendingProposals();
    // Maps each id the rows name to its task. On duplicates, emplace keeps the first entry and the
    // null test keeps the first task found with that id, so the first matching task in `tasks()`
    // is the one named.
    std::unordered_map<Uuid, const FocusTask*> named;
    for (const PlanningProposal& proposal : proposals) {
        named.emplace(proposal.taskID, nullptr);
    }
    for (const Uuid& id : review.completedTaskIDs) {
        named.emplace(id, nullptr);
    }
    if (!named.empty()) {
        for (const FocusTask& task : model().derived().tasks()) {
            const auto found = named.find(task.id);
            if (found != named.end() && !found->second) {
                found->second = &task;
            }
        }
    }
    // `at` cannot throw here: every id looked up was inserted above. Its value stays null when no
    // task has that id.
    const auto taskOf = [&](const Uuid& id) { return named.at(id); };

    auto rows = std::make_shared<ReviewRows>();
    // The rows keep copies of what they show (a proposal's buttons pass it
    // on).
    rows->proposals.reserve(proposals.size());
    const auto side = [this](const std::optional<LocalDay>& day) {
        return day ? dayText(*day) : QStringLiteral("Unscheduled");
    };
    for (const PlanningProposal& proposal : proposals) {
        const FocusTask* task = taskOf(proposal.taskID);
        // A proposal whose task is gone still shows, under a plain name.
        const QString title = task ? qtext(task->title) : QStringLiteral("Task");
        rows->proposals.push_back(
            {proposal, qtext(proposal.reason), title,
             joinedInReadingOrder(side(proposal.originalPlannedDay), QStringLiteral(" \u2192 "),
                                  side(proposal.suggestedPlannedDay), direction),
             QStringLiteral("Move \u201C") + title + QStringLiteral("\u201D to ") +
                 side(proposal.suggestedPlannedDay)});
    }
    // For example, with no proposals after a Generate that found nothing for this document and
    // week, both flags are true and the note says nothing needs to move. While proposals exist,
    // nothingToMove is false whatever `nothing` says.
    rows->showsGenerateHint = proposals.empty();
    rows->nothingToMove = nothing && proposals.empty();
    rows->recommendationsNote =
        rows->nothingToMove
            ? QStringLiteral("Nothing needs to move: no day of this week is over capacity, and "
                             "no task keeps being skipped.")
            : QStringLiteral(
                  "Generate up to three practical schedule improvements from this week's facts.");

    rows->completed.reserve(review.completedTaskIDs.size());
    for (const Uuid& id : review.completedTaskIDs) {
        // Ids without a task are skipped, so `completed` can be shorter than completedTaskIDs.
        // showsNothingCompleted still follows the ids, so a week whose completed tasks are all
        // gone shows neither rows nor the placeholder.
        if (const FocusTask* task = taskOf(id)) {
            rowsFollowClock_ = rowsFollowClock_ || task->activeSegmentStartedAt.has_value();
            rows->completed.push_back(
                {id, qtext(task->title), qtext(model().derived().elapsedText(*task))});
        }
    }
    rows->showsNothingCompleted = review.completedTaskIDs.empty();
    // Kept so that the next unchanged call returns this same pointer.
    rows_ = std::move(rows);
    return rows_;
}

} // namespace kestrelane
