#pragma once

#include "core/store/SnapshotIdentity.h"
#include "core/support/Instant.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrelane {

// The pages of the main window, in sidebar order. The raw value is the page
// title and the identity. A page is added to Case, allCases and the texts in
// AppTypes.cpp; the build refuses one left out of either.
class Destination {
public:
    enum Case : int { today, week, review, blocking, devices, dataSafety };

    constexpr Destination(Case value) : value_(value) {}

    static constexpr std::array<Case, 6> allCases{today,    week,    review,
                                                  blocking, devices, dataSafety};

    // The case whose title is exactly `rawValue`; none for any other text.
    static std::optional<Destination> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    // The page's title ("Today"): the case named in text (fromRawValue reads it).
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    // The symbol name of the sidebar row.
    std::string_view icon() const;

    constexpr bool operator==(const Destination&) const = default;
    constexpr bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
};

// The length of a blocking session started from the blocking page. The raw
// value is minutes; `custom` takes its length from the custom minutes.
class DurationChoice {
public:
    enum Case : int { twentyFive, oneHour, fourHours, custom };

    constexpr DurationChoice(Case value) : value_(value) {}

    static constexpr std::array<Case, 4> allCases{twentyFive, oneHour, fourHours, custom};

    // 25, 60, 240 and 0 give their cases; every other number none.
    static std::optional<DurationChoice> fromRawValue(std::int64_t minutes);

    constexpr Case value() const { return value_; }
    // The length in minutes; 0 for `custom`.
    std::int64_t rawValue() const;
    std::int64_t id() const { return rawValue(); }
    std::string_view title() const;

    constexpr bool operator==(const DurationChoice&) const = default;
    constexpr bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
};

// "Generate" found nothing to move: in the review of the week holding
// `reviewWeekInstant`, and saved the document `document`. The Review page
// says so while it shows that week of that document; any change of the
// tasks makes it a claim no more.
struct EmptyGeneration {
    SnapshotIdentity document;
    Instant reviewWeekInstant;

    bool operator==(const EmptyGeneration&) const = default;
};

} // namespace kestrelane
