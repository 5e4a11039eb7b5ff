#pragma once

#include "core/support/EnumText.h"

namespace kestrelane {

// A task's urgency; the planner and the recommendations sort by rank, most
// urgent first.
enum class TaskPriority { critical, high, normal, low };

template <>
struct EnumTexts<TaskPriority> {
    static constexpr std::array<std::string_view, 4> texts{"critical", "high", "normal", "low"};
};

// 0 for critical to 3 for low.
constexpr int rank(TaskPriority priority) {
    return static_cast<int>(priority);
}

} // namespace kestrelane
