/*
 * Turns a task's optional minute estimate into blocking seconds: no estimate gives 1500, and 0 or
 * less gives 60.
 */
#include "core/planning/FocusSessionLength.h"

#include <algorithm>

namespace kestrelane {

double focusSessionSeconds(const std::optional<std::int64_t>& estimatedMinutes) {
    const std::int64_t minutes =
        std::max<std::int64_t>(1, estimatedMinutes.value_or(defaultFocusMinutes));
    return static_cast<double>(minutes) * 60.0;
}

} // namespace kestrelane
