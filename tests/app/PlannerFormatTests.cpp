/*
 * Checks the planner's text and size helpers against fixed tables: completion percentages,
 * hour-and-minute and minute texts, singular and plural task counts, and workload bar heights.
 */
#include "app/PlannerFormat.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

TEST(PlannerFormat, WritesPercentagesTimesAndBarHeights) {
    struct Percent {
        std::int64_t completed;
        std::int64_t planned;
        const char* text;
    };
    // The expected percentages truncate rather than round: 2 of 3 gives 66% and 1 of 3 gives 33%.
    // Zero planned tasks gives 0% instead of a division by zero.
    const Percent percents[] = {
        {2, 3, "66%"}, {29, 100, "29%"}, {57, 100, "57%"}, {1, 1, "100%"},
        {0, 0, "0%"},  {0, 5, "0%"},     {1, 3, "33%"},
    };
    for (const Percent& p : percents) {
        EXPECT_EQ(completionText(p.completed, p.planned), QString::fromUtf8(p.text));
    }

    EXPECT_EQ(hoursAndMinutesText(90), QStringLiteral("1h 30m"));
    EXPECT_EQ(estimateText(25), QStringLiteral("25m"));
    // One task in the singular.
    for (const auto& [count, text] : {std::pair{0, "0 tasks"}, std::pair{1, "1 task"},
                                      std::pair{2, "2 tasks"}, std::pair{-1, "-1 tasks"}}) {
        EXPECT_EQ(taskCountText(count), QString::fromUtf8(text));
    }

    struct Bar {
        std::int64_t minutes;
        double height;
    };
    // These heights are 0.2 per minute with a floor of 3. For example, 16 minutes gives 3.2, 600
    // gives 120, and 15 or fewer minutes, negatives included, stay at 3.
    const Bar bars[] = {{0, 3}, {10, 3}, {15, 3}, {16, 3.2}, {600, 120}, {900, 180}, {-20, 3}};
    for (const Bar& b : bars) {
        EXPECT_DOUBLE_EQ(workloadBarHeight(b.minutes), b.height) << b.minutes;
    }
}

} // namespace
} // namespace kestrelane
