#pragma once

#include <cstdint>

namespace kestrelane {

struct FocusTask;

// A day's open tasks and the minutes they are estimated at; computed on
// demand, never stored.
struct WorkloadSummary {
    std::int64_t taskCount = 0;
    std::int64_t estimatedMinutes = 0; // a task without an estimate adds 0

    // Counts `task` in; the caller decides that it belongs to the day and is
    // open. The minutes are clamped to the 64-bit range rather than overflowing.
    void add(const FocusTask& task);

    bool operator==(const WorkloadSummary&) const = default;
};

// A day is overloaded when its estimated minutes exceed the daily capacity.
constexpr bool isOverloaded(std::int64_t estimatedMinutes, std::int64_t dailyCapacityMinutes) {
    return estimatedMinutes > dailyCapacityMinutes;
}

} // namespace kestrelane
