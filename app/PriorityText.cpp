#include "app/PriorityText.h"

#include "core/support/EnumText.h"

namespace kestrelane {

std::string priorityTitle(TaskPriority priority) {
    // The stored name ("high", one word in lower-case ASCII) with a capital.
    std::string title(rawValue(priority));
    if (!title.empty() && title.front() >= 'a' && title.front() <= 'z') {
        title.front() = static_cast<char>(title.front() - 'a' + 'A');
    }
    return title;
}

std::string prioritySpokenName(TaskPriority priority) {
    return "Priority " + std::string(rawValue(priority));
}

} // namespace kestrelane
