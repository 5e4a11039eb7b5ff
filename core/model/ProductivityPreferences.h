#pragma once

#include "core/support/JsonFwd.h"

#include <cstdint>

namespace kestrelane {

struct ProductivityPreferences {
    static constexpr std::int64_t defaultDailyCapacityMinutes = 480;

    // Minutes of estimated work one day can hold; used as stored, unchecked.
    std::int64_t dailyCapacityMinutes = defaultDailyCapacityMinutes;

    bool operator==(const ProductivityPreferences&) const = default;

    static ProductivityPreferences fromJSON(json::Cursor& value);
};

void write(json::Writer& w, const ProductivityPreferences& preferences);

} // namespace kestrelane
