#pragma once

#include "core/planning/FocusedTime.h"

#include <string>

namespace kestrelane {

// The texts of a task's focused seconds (focusedSeconds()).

// "mm:ss" below an hour, "hh:mm:ss" from one hour on; whole seconds rounded
// down; negative and not-a-number count as zero.
std::string elapsedClockText(double seconds);

// "Less than 1m focused", "59m focused", "1h 30m focused".
std::string focusedDurationText(double seconds);

} // namespace kestrelane
