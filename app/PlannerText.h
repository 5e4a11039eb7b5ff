#pragma once

#include <QString>
#include <cstdint>

namespace kestrelane {

// The number texts of the planner's pages; numbers in plain decimal digits,
// without grouping or padding.

// "1h 30m": the core's hoursAndMinutes.
QString hoursAndMinutesText(std::int64_t minutes);

// "25m": a task's estimate.
QString estimateText(std::int64_t minutes);

// "66%": the share of the planned tasks that were completed, in whole
// percent rounded down, computed from the counts (29 of 100 is "29%"); "0%"
// when nothing is planned. The core's completionShare, which also gives the
// review's completion rate.
QString completionText(std::int64_t completed, std::int64_t planned);

} // namespace kestrelane
