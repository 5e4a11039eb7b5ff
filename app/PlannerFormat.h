#pragma once

#include <QString>
#include <Qt>
#include <cstdint>

namespace kestrelane {

struct LocalDay;

// The number texts of the planner pages; numbers in plain decimal
// digits, without grouping or padding.

// "1h 30m": the core's hoursAndMinutes.
QString hoursAndMinutesText(std::int64_t minutes);

// "1 task", "0 tasks", "3 tasks": a count of tasks, one in the singular.
QString taskCountText(std::int64_t count);

// "25m": a task's estimate.
QString estimateText(std::int64_t minutes);

// "2026-13-45": a stored day's three numbers as they are, year first, for a
// day that names no calendar day and so has no date to write.
QString storedDayText(const LocalDay& day);

// "66%": the share of the planned tasks that were completed, in whole
// percent rounded down, computed from the counts (29 of 100 is "29%"); "0%"
// when nothing is planned. The core's completionShare, which also gives the
// review's completion rate.
QString completionText(std::int64_t completed, std::int64_t planned);

// The height of a day's workload bar: one point per 5 minutes, at least 3,
// not rounded.
double workloadBarHeight(std::int64_t minutes);

// "Dec 14 → Dec 17", "Dec 14 – Dec 20": two texts from data joined by a
// separator, read in the order of a window laid out in `direction`. Where a
// side is right-to-left text (dates in Arabic), the separator would
// otherwise join it into one right-to-left run, and the sides would show
// swapped; directional marks around the separator keep them in place.
// Texts without right-to-left characters are joined as they are.
QString joinedInReadingOrder(const QString& first, const QString& separator, const QString& second,
                             Qt::LayoutDirection direction);

} // namespace kestrelane
