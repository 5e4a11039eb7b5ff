#include "app/AppTypes.h"

namespace kestrelane {

namespace {

// Each case's texts come from a switch the compiler checks for every case, so
// a case added without its texts does not compile; past the last case the
// texts are empty.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"

struct DestinationText {
    std::string_view title;
    std::string_view icon;
};

constexpr DestinationText destinationText(Destination::Case value) {
    switch (value) {
    case Destination::today:
        return {"Today", "sun.max.fill"};
    case Destination::week:
        return {"Week", "calendar"};
    case Destination::review:
        return {"Review", "chart.bar.fill"};
    case Destination::blocking:
        return {"Blocking", "shield.fill"};
    case Destination::devices:
        return {"Devices", "iphone.and.arrow.forward"};
    case Destination::dataSafety:
        return {"Data Safety", "externaldrive.fill.badge.checkmark"};
    }
    return {};
}

struct DurationText {
    std::int64_t minutes;
    std::string_view title;
};

constexpr DurationText durationText(DurationChoice::Case value) {
    switch (value) {
    case DurationChoice::twentyFive:
        return {25, "25 min"};
    case DurationChoice::oneHour:
        return {60, "1 hour"};
    case DurationChoice::fourHours:
        return {240, "4 hours"};
    case DurationChoice::custom:
        return {0, "Custom"};
    }
    return {-1, {}};
}

#pragma GCC diagnostic pop

// Whether `all` holds every case once, in declaration order: its cases are
// 0, 1, ... and the case after its last has no texts, so none was left out.
template <class Case, std::size_t N, class Text>
constexpr bool listsEveryCase(const std::array<Case, N>& all, Text text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(all[i]) != i || text(all[i]).title.empty()) {
            return false;
        }
    }
    return text(static_cast<Case>(N)).title.empty();
}

static_assert(listsEveryCase(Destination::allCases, destinationText),
              "Destination::allCases lists every page once, in order");
static_assert(listsEveryCase(DurationChoice::allCases, durationText),
              "DurationChoice::allCases lists every length once, in order");

} // namespace

std::optional<Destination> Destination::fromRawValue(std::string_view rawValue) {
    for (const Case value : allCases) {
        if (destinationText(value).title == rawValue) {
            return Destination(value);
        }
    }
    return std::nullopt;
}

std::string_view Destination::rawValue() const {
    return destinationText(value_).title;
}

std::string_view Destination::icon() const {
    return destinationText(value_).icon;
}

std::optional<DurationChoice> DurationChoice::fromRawValue(std::int64_t minutes) {
    for (const Case value : allCases) {
        if (durationText(value).minutes == minutes) {
            return DurationChoice(value);
        }
    }
    return std::nullopt;
}

std::int64_t DurationChoice::rawValue() const {
    return durationText(value_).minutes;
}

std::string_view DurationChoice::title() const {
    return durationText(value_).title;
}

} // namespace kestrelane
