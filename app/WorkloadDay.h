#pragma once

#include "app/PlannerFormat.h"
#include "core/model/LocalDay.h"

#include <QString>
#include <cstdint>

namespace kestrelane {

// One bar of a workload chart: the day, its label ("Mon 14") and its planned
// minutes.
struct WorkloadDay {
    LocalDay day;
    QString label;
    std::int64_t minutes = 0;

    bool operator==(const WorkloadDay&) const = default;

    // What its bar reads as: "Mon 14: 2h 5m".
    QString spokenName() const {
        return label + QStringLiteral(": ") + hoursAndMinutesText(minutes);
    }
};

} // namespace kestrelane
