#include "AppTypes.h"

namespace kestrelane {

namespace {

struct DestinationText {
    std::string_view title;
    std::string_view icon;
};

constexpr std::array<DestinationText, 6> destinationTexts{{
    {"Today", "sun.max.fill"},
    {"Week", "calendar"},
    {"Review", "chart.bar.fill"},
    {"Blocking", "shield.fill"},
    {"Devices", "iphone.and.arrow.forward"},
    {"Data Safety", "externaldrive.fill.badge.checkmark"},
}};

struct DurationText {
    std::int64_t minutes;
    std::string_view title;
};

constexpr std::array<DurationText, 4> durationTexts{{
    {25, "25 min"},
    {60, "1 hour"},
    {240, "4 hours"},
    {0, "Custom"},
}};

} // namespace

std::optional<Destination> Destination::fromRawValue(std::string_view rawValue) {
    for (const Case value : allCases) {
        if (destinationTexts[value].title == rawValue) {
            return Destination(value);
        }
    }
    return std::nullopt;
}

std::string_view Destination::rawValue() const {
    return destinationTexts[value_].title;
}

std::string_view Destination::icon() const {
    return destinationTexts[value_].icon;
}

std::optional<DurationChoice> DurationChoice::fromRawValue(std::int64_t minutes) {
    for (const Case value : allCases) {
        if (durationTexts[value].minutes == minutes) {
            return DurationChoice(value);
        }
    }
    return std::nullopt;
}

std::int64_t DurationChoice::rawValue() const {
    return durationTexts[value_].minutes;
}

std::string_view DurationChoice::title() const {
    return durationTexts[value_].title;
}

} // namespace kestrelane
