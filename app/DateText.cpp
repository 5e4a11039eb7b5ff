#include "DateText.h"

namespace kestrelane {

DateText::DateText(const Calendar& calendar)
    : calendar_(calendar), weekdayAndDay_(DateFormatter::withSkeleton(calendar, "EEEd")) {}

std::string DateText::weekdayAndDay(Instant instant) const {
    return weekdayAndDay_.format(instant).value_or(std::string());
}

std::string DateText::format(Instant instant, std::string_view skeleton) const {
    return DateFormatter::withSkeleton(calendar_, skeleton).format(instant).value_or(std::string());
}

} // namespace kestrelane
