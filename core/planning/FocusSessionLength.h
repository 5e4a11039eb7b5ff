#pragma once

#include <cstdint>
#include <optional>

namespace kestrelane {

// A task without an estimate is focused on for this many minutes.
inline constexpr std::int64_t defaultFocusMinutes = 25;

// How long a focus session with a task blocks websites, in seconds: the task's
// whole estimate every time (a resumed task too), the default without one, and
// at least a minute. Taken in floating point: stored estimates are at most a
// day, but nothing here may overflow on one that is not.
double focusSessionSeconds(const std::optional<std::int64_t>& estimatedMinutes);

} // namespace kestrelane
