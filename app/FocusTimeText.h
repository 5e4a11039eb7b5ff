#pragma once

#include "support/Instant.h"

#include <string>

namespace kestrelane {

struct FocusTask;

// The task's focused seconds at `now`: the closed segments plus the running
// one (never negative).
double focusedSeconds(const FocusTask& task, Instant now);

// "mm:ss" below an hour, "hh:mm:ss" from one hour on; whole seconds rounded
// down; negative and not-a-number count as zero.
std::string elapsedClockText(double seconds);

// "Less than 1m focused", "59m focused", "1h 30m focused".
std::string focusedDurationText(double seconds);

} // namespace kestrelane
