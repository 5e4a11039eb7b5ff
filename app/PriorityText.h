#pragma once

#include "core/model/TaskPriority.h"

#include <string>

namespace kestrelane {

// "High": a priority as its badge and the editor's picker show it.
std::string priorityTitle(TaskPriority priority);

// "Priority high": what a priority's badge reads as to assistive technology.
std::string prioritySpokenName(TaskPriority priority);

} // namespace kestrelane
