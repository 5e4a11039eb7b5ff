/*
 * Adds the running segment's length to the closed focus seconds. It falls back to the closed
 * seconds whenever the running part or the sum cannot be used.
 */
#include "core/planning/FocusedTime.h"

#include "core/model/FocusTask.h"

#include <cmath>

namespace kestrelane {

double focusedSeconds(const FocusTask& task, Instant now) {
    if (!task.activeSegmentStartedAt) {
        return task.accumulatedFocusSeconds;
    }
    const double running = now.secondsSince(*task.activeSegmentStartedAt);
    // A NaN difference fails isfinite as well, so a corrupt start time adds nothing.
    if (!std::isfinite(running) || running <= 0) {
        return task.accumulatedFocusSeconds;
    }
    const double total = task.accumulatedFocusSeconds + running;
    return std::isfinite(total) ? total : task.accumulatedFocusSeconds;
}

} // namespace kestrelane
