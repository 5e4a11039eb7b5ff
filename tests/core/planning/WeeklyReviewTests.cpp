/*
 * Tests for RecommendationEngine::review, which takes an instant, a task list and a calendar with
 * its first weekday, and returns a WeeklyReview. The review holds the week's first and last local
 * days, the planned and completed counts and their rate, planned and focused minutes, per-priority
 * and per-day maps, and the carryover, skipped and completed ID lists. The helpers reviewOf,
 * planned and completed build reviews and tasks with Berlin defaults, and most tests compare a
 * whole review against one built by hand. The last two tests write and read the review's JSON, in
 * which both maps become flat arrays of keys and values.
 */
#include "core/planning/RecommendationEngine.h"
#include "tests/core/model/JsonTesting.h"
#include "tests/core/planning/PlanningTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrelane {
namespace {

using testing::berlin;
using testing::berlinTime;
using testing::compactJSON;
using testing::fixedID;
using testing::plainTask;
using testing::readError;
using testing::readJSON;
using testing::roundTrip;

// Defaults to Monday-first weeks and noon on Wednesday 4 March 2026 in Berlin, so a review made
// through this helper covers 2 to 8 March unless the caller says otherwise.
WeeklyReview reviewOf(const std::vector<FocusTask>& tasks, int firstWeekday = Calendar::monday,
                      Instant inWeek = berlinTime(2026, 3, 4, 12)) {
    return RecommendationEngine::review(inWeek, tasks, berlin(firstWeekday));
}

// Builds a task with a planned day and an optional estimate, leaving every other field as
// plainTask sets it, so the task counts as open.
FocusTask planned(const std::string& id, LocalDay day, std::optional<std::int64_t> estimate = {}) {
    FocusTask task = plainTask(id);
    task.plannedDay = day;
    task.estimatedMinutes = estimate;
    return task;
}

// Takes the task by value and returns a changed copy. The completion instant may be nullopt, which
// the mixed-week test uses for a completion with no time.
FocusTask completed(FocusTask task, std::optional<Instant> at, double focusedSeconds = 0) {
    task.status = TaskStatus::completed;
    task.completedAt = at;
    task.accumulatedFocusSeconds = focusedSeconds;
    return task;
}

// weekEnd is the week's last day, inclusive, not the first day of the next week.
TEST(WeeklyReviewTests, WeekRunsFromTheFirstWeekdayToTheDayBeforeTheNextWeek) {
    struct Case {
        const char* name;
        int firstWeekday;
        Instant instant;
        LocalDay weekStart;
        LocalDay weekEnd;
    };
    // Each advanced(-0.001) case is one millisecond before a week boundary and must still land in
    // the earlier week.
    const Case cases[] = {
        {"Monday 00:00", Calendar::monday, berlinTime(2026, 3, 2), {2026, 3, 2}, {2026, 3, 8}},
        {"last instant of Sunday",
         Calendar::monday,
         berlinTime(2026, 3, 9).advanced(-0.001),
         {2026, 3, 2},
         {2026, 3, 8}},
        {"next Monday 00:00",
         Calendar::monday,
         berlinTime(2026, 3, 9),
         {2026, 3, 9},
         {2026, 3, 15}},
        {"Sunday first, Sunday 00:00",
         Calendar::sunday,
         berlinTime(2026, 3, 1),
         {2026, 3, 1},
         {2026, 3, 7}},
        {"Sunday first, last instant of Saturday",
         Calendar::sunday,
         berlinTime(2026, 3, 8).advanced(-0.001),
         {2026, 3, 1},
         {2026, 3, 7}},
        // A 167-hour week: 24 hours before its end is still Saturday.
        {"week of the spring clock change",
         Calendar::monday,
         berlinTime(2026, 3, 25),
         {2026, 3, 23},
         {2026, 3, 29}},
        {"across the new year",
         Calendar::monday,
         berlinTime(2026, 1, 1),
         {2025, 12, 29},
         {2026, 1, 4}},
    };
    // With no tasks, the expected review is the default one with only its bounds set, so every
    // count, rate, minute total, map and list must keep its default value.
    for (const auto& c : cases) {
        const WeeklyReview review =
            RecommendationEngine::review(c.instant, {}, berlin(c.firstWeekday));
        WeeklyReview expected;
        expected.weekStart = c.weekStart;
        expected.weekEnd = c.weekEnd;
        EXPECT_EQ(review, expected) << c.name;
    }
}

TEST(WeeklyReviewTests, TheNextWeeksFirstInstantBelongsToTheNextWeek) {
    struct Case {
        int firstWeekday;
        Instant start; // first instant of the reviewed week
        Instant end;   // first instant of the following week
        LocalDay firstDay;
        LocalDay lastDay;
        LocalDay nextWeeksFirstDay;
    };
    const Case cases[] = {
        {Calendar::monday,
         berlinTime(2026, 3, 2),
         berlinTime(2026, 3, 9),
         {2026, 3, 2},
         {2026, 3, 8},
         {2026, 3, 9}},
        {Calendar::sunday,
         berlinTime(2026, 3, 1),
         berlinTime(2026, 3, 8),
         {2026, 3, 1},
         {2026, 3, 7},
         {2026, 3, 8}},
    };
    // 01, 02, 04 and 05 are planned inside the week and 03 is not, which gives the four planned
    // tasks. Only 05 is both planned and completed inside the week. 06 is unscheduled, so it
    // appears among the completed IDs but is not counted. 07 was finished before the week started.
    for (const auto& c : cases) {
        const std::vector<FocusTask> tasks = {
            planned("01", c.firstDay),
            planned("02", c.lastDay),
            planned("03", c.nextWeeksFirstDay),
            completed(planned("04", c.lastDay), c.end),
            completed(planned("05", c.lastDay), c.end.advanced(-0.001)),
            completed(plainTask("06"), c.start),
            completed(plainTask("07"), c.start.advanced(-0.001)),
        };
        const WeeklyReview review = reviewOf(tasks, c.firstWeekday);
        EXPECT_EQ(review.plannedTaskCount, 4) << c.firstWeekday;
        EXPECT_EQ(review.completedTaskCount, 1) << c.firstWeekday;
        // 06 comes before 05 because it was completed at the week's first instant, which is
        // earlier than 05's completion; the list follows completion time, not input order.
        EXPECT_EQ(review.completedTaskIDs, (std::vector{fixedID("06"), fixedID("05")}))
            << c.firstWeekday;
        // Task 04 is completed, only in the following week: neither finished nor carried over.
        EXPECT_EQ(review.carryoverTaskIDs, (std::vector{fixedID("01"), fixedID("02")}))
            << c.firstWeekday;
    }
}

TEST(WeeklyReviewTests, CountsMinutesAndMapsOfAMixedWeek) {
    const Instant wednesday = berlinTime(2026, 3, 4, 10);
    FocusTask skippedThenDone = completed(planned("C1", {2026, 3, 3}, 30), wednesday, 90);
    skippedThenDone.priority = TaskPriority::high;
    skippedThenDone.skipCount = 1;
    FocusTask sameTime = completed(planned("C2", {2026, 3, 3}, 45), wednesday, 89);
    sameTime.priority = TaskPriority::high;
    FocusTask skippedOpen = planned("A0", {2026, 3, 5}, 20);
    skippedOpen.skipCount = 3;
    skippedOpen.status = TaskStatus::paused;
    FocusTask skippedDigit = planned("0F", {2026, 3, 5});
    skippedDigit.skipCount = 1;
    // An archived task is left out entirely, even though it was completed this week. Its
    // 600-minute estimate and its 6000 seconds of focus appear in none of the expected totals.
    FocusTask archived = completed(planned("AA", {2026, 3, 5}, 600), wednesday, 6000);
    archived.status = TaskStatus::archived;
    FocusTask critical = completed(planned("C3", {2026, 3, 6}), berlinTime(2026, 3, 4, 9), 0);
    critical.priority = TaskPriority::critical;

    const std::vector<FocusTask> tasks = {
        skippedThenDone,
        skippedOpen,
        sameTime,
        archived,
        skippedDigit,
        critical,
        // Completed before its planned week: planned, neither finished nor carried over.
        completed(planned("D1", {2026, 3, 7}, 15), berlinTime(2026, 2, 20)),
        // Completed without a completion time: planned only.
        completed(planned("D2", {2026, 3, 7}, 5), std::nullopt, 600),
        // Unscheduled but finished this week: its minutes count, its rate does not.
        completed(plainTask("E1"), berlinTime(2026, 3, 8, 23), 61),
        // Planned next week: ignored, though skipped.
        [] {
            FocusTask t = planned("E2", {2026, 3, 9}, 50);
            t.skipCount = 4;
            return t;
        }(),
    };
    // Seven tasks are planned in the week: C1, C2, A0, 0F, C3, D1 and D2. Three of them are
    // completed in the week (C1, C2 and C3), so the rate is 3/7. C3 and 0F have no estimate and
    // add nothing to plannedMinutes. D2's 600 seconds are not counted because it has no completion
    // time.
    const WeeklyReview review = reviewOf(tasks);

    WeeklyReview expected;
    expected.weekStart = {2026, 3, 2};
    expected.weekEnd = {2026, 3, 8};
    expected.plannedTaskCount = 7;
    expected.completedTaskCount = 3;
    expected.completionRate = 3.0 / 7.0;
    expected.plannedMinutes = 30 + 20 + 45 + 15 + 5;
    expected.actualMinutes = 4; // (90 + 89 + 0 + 61) s = 240 s
    expected.completedByPriority = {{TaskPriority::critical, 1}, {TaskPriority::high, 2}};
    expected.carryoverTaskIDs = {fixedID("A0"), fixedID("0F")};
    // C1 is listed as skipped even though it is completed. E2 is skipped too but is planned
    // outside the week, so it is absent.
    expected.skippedTaskIDs = {fixedID("0F"), fixedID("A0"), fixedID("C1")};
    // 5 March holds only open tasks (20 minutes and one without estimate);
    // 3, 6 and 7 March only completed ones.
    expected.dailyWorkload = {{LocalDay{2026, 3, 5}, 20}};
    // The list follows completion time: C3 at 09:00, then C1 and C2, which share the 10:00
    // instant, then E1 late on Sunday.
    expected.completedTaskIDs = {fixedID("C3"), fixedID("C1"), fixedID("C2"), fixedID("E1")};
    EXPECT_EQ(review, expected);
}

// 90 + 89 = 179 seconds, which is 2.98 minutes and truncates to 2; 119.9 seconds likewise gives 1,
// not 2.
TEST(WeeklyReviewTests, ActualMinutesTruncateTheSummedSeconds) {
    const Instant done = berlinTime(2026, 3, 4);
    EXPECT_EQ(reviewOf({completed(plainTask("1"), done, 90), completed(plainTask("2"), done, 89)})
                  .actualMinutes,
              2);
    EXPECT_EQ(reviewOf({completed(plainTask("1"), done, 119.9)}).actualMinutes, 1);
}

TEST(WeeklyReviewTests, SumsSaturateAndNonFiniteSecondsCountAsZero) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Instant done = berlinTime(2026, 3, 4);
    struct Case {
        const char* name;
        std::vector<double> seconds;
        std::int64_t actualMinutes;
    };
    // Each non-finite value is dropped one task at a time. A sum of finite values that grows past
    // the range of a double to infinity still saturates at INT64_MAX; it is not treated as zero.
    const Case cases[] = {
        {"infinite seconds count as zero", {infinity, 120}, 2},
        {"NaN seconds count as zero", {nan, -infinity, 60}, 1},
        {"a finite sum beyond 64 bits saturates", {1e300, 1e300}, INT64_MAX},
        {"a sum that overflows to infinity saturates", {1.7e308, 1.7e308}, INT64_MAX},
        {"a negative sum beyond 64 bits saturates", {-1e300}, INT64_MIN},
    };
    for (const auto& c : cases) {
        std::vector<FocusTask> tasks;
        for (std::size_t i = 0; i < c.seconds.size(); ++i) {
            tasks.push_back(completed(plainTask(std::to_string(i)), done, c.seconds[i]));
        }
        EXPECT_EQ(reviewOf(tasks).actualMinutes, c.actualMinutes) << c.name;
    }

    // Estimates outside the valid range (the review takes any list).
    const std::vector<FocusTask> huge = {
        planned("1", {2026, 3, 3}, INT64_MAX), planned("2", {2026, 3, 3}, INT64_MAX),
        planned("3", {2026, 3, 4}, INT64_MIN), planned("4", {2026, 3, 4}, -1)};
    const WeeklyReview review = reviewOf(huge);
    // The per-day map saturates as well: on 4 March, INT64_MIN plus -1 stays at INT64_MIN.
    EXPECT_EQ(review.dailyWorkload.at({2026, 3, 3}), INT64_MAX);
    EXPECT_EQ(review.dailyWorkload.at({2026, 3, 4}), INT64_MIN);
    // The -2 shows that plannedMinutes is added task by task in list order. Adding the two day
    // totals instead (MAX plus MIN) would give -1.
    EXPECT_EQ(review.plannedMinutes, -2); // MAX + MAX saturates at MAX; + MIN gives -1; - 1
}

TEST(WeeklyReviewTests, DaysTheCalendarCannotPlaceAreNotPlanned) {
    const std::vector<FocusTask> tasks = {planned("1", {INT64_MAX, 1, 1}, 30),
                                          planned("2", {2026, 3, 3}, 40)};
    const WeeklyReview review = reviewOf(tasks);
    // The year INT64_MAX cannot be placed on the calendar, so task 1 counts neither as planned nor
    // in the daily workload.
    EXPECT_EQ(review.plannedTaskCount, 1);
    EXPECT_EQ(review.dailyWorkload, (std::map<LocalDay, std::int64_t>{{{2026, 3, 3}, 40}}));

    // When the review's own instant cannot be placed, even the week bounds stay at their defaults,
    // and the whole result equals a default-built review.
    const WeeklyReview nowhere =
        RecommendationEngine::review(Instant(1e300), tasks, berlin(Calendar::monday));
    EXPECT_EQ(nowhere, WeeklyReview{});
}

// 30 November + 16, December of year 0 + 16 and 16 December all roll over to
// 16 December 2026; counted, each would be a key of its own for the one day,
// and the day's load would be split three ways under the capacity. Only the
// day written as a calendar day is planned.
TEST(WeeklyReviewTests, OnlyDaysWrittenAsCalendarDaysArePlanned) {
    const Instant wednesday = berlinTime(2026, 12, 16, 12);
    const std::vector<FocusTask> tasks = {
        planned("1", {2026, 11, 46}, 200), planned("2", {2027, 0, 16}, 200),
        planned("3", {2026, 12, 16}, 200), planned("4", {2026, 12, 0}, 50),
        planned("5", {2026, 13, 45}, 50),  planned("6", {2026, 1, 4294967297}, 50)};
    // Only task 3 is written as a real calendar day, so the counts, the carryover list and the
    // workload all hold task 3 and nothing else.
    const WeeklyReview review = reviewOf(tasks, Calendar::monday, wednesday);
    EXPECT_EQ(review.plannedTaskCount, 1);
    EXPECT_EQ(review.plannedMinutes, 200);
    EXPECT_EQ(review.carryoverTaskIDs, (std::vector<Uuid>{fixedID("3")}));
    EXPECT_EQ(review.dailyWorkload, (std::map<LocalDay, std::int64_t>{{{2026, 12, 16}, 200}}));
}

// Almaty moved from UTC+6 to UTC+5 in 2024: 23:30 on Sunday 13 December 2026
// is 18:30 UTC and belongs to the week that ends that Sunday.
TEST(WeeklyReviewTests, TheWeekFollowsTheSystemsCurrentZoneRules) {
    const Calendar almaty = Calendar::fixed("Asia/Almaty", Calendar::monday);
    // 18:30 UTC is built on the UTC calendar, so the expected local time depends only on the
    // Almaty rules the system holds.
    const Instant sundayLate = *Calendar::gregorianUTC().instant({2026, 12, 13}, 18, 30, 0);
    const std::vector<FocusTask> tasks = {completed(plainTask("01"), sundayLate)};

    const WeeklyReview review = RecommendationEngine::review(sundayLate, tasks, almaty);
    EXPECT_EQ(review.weekStart, (LocalDay{2026, 12, 7}));
    EXPECT_EQ(review.weekEnd, (LocalDay{2026, 12, 13}));
    EXPECT_EQ(review.completedTaskIDs, std::vector{fixedID("01")});

    // One hour later is 19:30 UTC, which is 00:30 on Monday under UTC+5. The review moves to the
    // next week, and the task completed on Sunday drops out.
    const WeeklyReview next =
        RecommendationEngine::review(sundayLate.advanced(3600), tasks, almaty);
    EXPECT_EQ(next.weekStart, (LocalDay{2026, 12, 14}));
    EXPECT_TRUE(next.completedTaskIDs.empty());
}

TEST(WeeklyReviewTests, JsonWritesBothMapsAsFlatArrays) {
    WeeklyReview review;
    review.weekStart = {2026, 3, 2};
    review.weekEnd = {2026, 3, 8};
    // Keys appear in alphabetical order. Empty maps are written as empty arrays, just like the
    // empty ID lists.
    EXPECT_EQ(compactJSON(review),
              R"({"actualMinutes":0,"carryoverTaskIDs":[],"completedByPriority":[],)"
              R"("completedTaskCount":0,"completedTaskIDs":[],"completionRate":0,)"
              R"("dailyWorkload":[],"plannedMinutes":0,"plannedTaskCount":0,"skippedTaskIDs":[],)"
              R"("weekEnd":{"day":8,"month":3,"year":2026},)"
              R"("weekStart":{"day":2,"month":3,"year":2026}})");

    review.plannedTaskCount = 3;
    review.completedTaskCount = 2;
    review.completionRate = 2.0 / 3.0;
    // Both maps are written in key order, not insertion order: "high" comes before "normal", and 3
    // March before 4 March.
    review.completedByPriority = {{TaskPriority::normal, 1}, {TaskPriority::high, 1}};
    review.dailyWorkload = {{LocalDay{2026, 3, 4}, 0}, {LocalDay{2026, 3, 3}, 90}};
    review.carryoverTaskIDs = {fixedID("B")};
    const std::string json = compactJSON(review);
    EXPECT_NE(json.find(R"("completedByPriority":["high",1,"normal",1])"), std::string::npos);
    EXPECT_NE(json.find(R"("dailyWorkload":[{"day":3,"month":3,"year":2026},90,)"
                        R"({"day":4,"month":3,"year":2026},0])"),
              std::string::npos);
    // fixedID("B") is written as the full UUID string shown here.
    EXPECT_NE(json.find(R"("carryoverTaskIDs":["B0000000-0000-4000-8000-000000000000"])"),
              std::string::npos);
    // The review, including its fractional completionRate, must read back equal to the one that
    // was written.
    EXPECT_EQ(roundTrip(review), review);
}

TEST(WeeklyReviewTests, JsonReadingTakesPairsInAnyOrderAndRefusesBrokenMaps) {
    // The prefix leaves out both map keys, so each case can supply its own maps or, in the last
    // case, leave dailyWorkload out.
    const std::string prefix = R"({"actualMinutes":0,"carryoverTaskIDs":[],)"
                               R"("completedTaskCount":0,"completedTaskIDs":[],"completionRate":0,)"
                               R"("plannedMinutes":0,"plannedTaskCount":0,"skippedTaskIDs":[],)"
                               R"("weekEnd":{"day":8,"month":3,"year":2026},)"
                               R"("weekStart":{"day":2,"month":3,"year":2026},)";
    const auto document = [&](const std::string& priorities, const std::string& workload) {
        return prefix + R"("completedByPriority":)" + priorities + R"(,"dailyWorkload":)" +
               workload + "}";
    };
    // Pairs are written out of key order here, and the reader must still produce the same ordered
    // maps.
    const WeeklyReview read = readJSON<WeeklyReview>(
        document(R"(["low",2,"critical",1])",
                 R"([{"day":5,"month":3,"year":2026},10,{"day":3,"month":3,"year":2026},0])"));
    EXPECT_EQ(read.completedByPriority, (std::map<TaskPriority, std::int64_t>{
                                            {TaskPriority::critical, 1}, {TaskPriority::low, 2}}));
    EXPECT_EQ(read.dailyWorkload,
              (std::map<LocalDay, std::int64_t>{{{2026, 3, 3}, 0}, {{2026, 3, 5}, 10}}));

    struct Case {
        std::string json;
        std::string error;
    };
    // In order, the cases cover: an array of odd length, a repeated key, a priority name in the
    // wrong case, a non-object where a day is expected, an object where an array is expected, and
    // a missing map key.
    const Case cases[] = {
        {document(R"(["low"])", "[]"),
         R"(Expected an array of alternating keys and values for "completedByPriority".)"},
        {document(R"(["low",1,"low",2])", "[]"),
         R"(Expected an array of alternating keys and values with each key once for "completedByPriority".)"},
        {document(R"(["Low",1])", "[]"), R"(Unknown value "Low" for "completedByPriority".)"},
        {document("[]", R"([3,{"day":3,"month":3,"year":2026}])"),
         R"(Expected an object for "dailyWorkload".)"},
        {document("{}", "[]"), R"(Expected an array for "completedByPriority".)"},
        {prefix + R"("completedByPriority":[]})", R"(Missing key "dailyWorkload".)"},
    };
    // Only the error text is compared, so a change to any message breaks the matching case.
    for (const auto& c : cases) {
        EXPECT_EQ(readError<WeeklyReview>(c.json), c.error) << c.json;
    }
}

} // namespace
} // namespace kestrelane
