#pragma once

#include "PlannerText.h"

#include <QString>
#include <Qt>
#include <cstdint>

namespace kestrelane {

// How the Week and Review pages lay out their figures (their texts are made
// in PlannerText.h).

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
