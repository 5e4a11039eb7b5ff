/*
 * Formats instants with one DateFormatter per skeleton, each made on its first request and kept in
 * the map, so that later calls with the same skeleton reuse it.
 */
#include "app/DateText.h"

namespace kestrelane {

DateText::DateText(const Calendar& calendar) : calendar_(calendar) {}

const DateFormatter& DateText::formatter(std::string_view skeleton) const {
    // The map's transparent comparator lets the view be looked up without first building a string.
    auto found = formatters_.find(skeleton);
    if (found == formatters_.end()) {
        found =
            formatters_
                .emplace(std::string(skeleton), DateFormatter::withSkeleton(calendar_, skeleton))
                .first;
    }
    return found->second;
}

std::string DateText::weekdayAndDay(Instant instant) const {
    return format(instant, "EEEd");
}

std::string DateText::format(Instant instant, std::string_view skeleton) const {
    return formatter(skeleton).format(instant).value_or(std::string());
}

} // namespace kestrelane
