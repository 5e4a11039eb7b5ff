#pragma once

#include <cstdint>

namespace kestrelane {

// A day's open tasks and the minutes they are estimated at; computed on
// demand, never stored.
struct WorkloadSummary {
    std::int64_t taskCount = 0;
    std::int64_t estimatedMinutes = 0; // a task without an estimate adds 0

    bool operator==(const WorkloadSummary&) const = default;
};

} // namespace kestrelane
