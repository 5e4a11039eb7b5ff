#pragma once

#include "core/support/Instant.h"

namespace kestrelane {

struct FocusTask;

// The task's focused seconds at `now`: the closed segments plus the running
// one. A running segment that did not last a positive, finite time (a start
// after `now`, a clock or file gone wrong) adds nothing, and a sum that would
// stop being finite is the closed segments alone: the state file cannot hold
// infinities.
double focusedSeconds(const FocusTask& task, Instant now);

} // namespace kestrelane
