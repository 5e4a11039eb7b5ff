#pragma once

#include "support/JsonReader.h"
#include "support/JsonWriter.h"

#include <cstdint>

namespace kestrelane {

struct ProductivityPreferences {
    static constexpr std::int64_t defaultDailyCapacityMinutes = 480;

    // Minutes of estimated work one day can hold; used as stored, unchecked.
    std::int64_t dailyCapacityMinutes = defaultDailyCapacityMinutes;

    bool operator==(const ProductivityPreferences&) const = default;

    static ProductivityPreferences fromJSON(const json::Value& value) {
        return {value.object().required("dailyCapacityMinutes").int64()};
    }
};

inline void write(json::Writer& w, const ProductivityPreferences& preferences) {
    w.beginObject();
    w.field("dailyCapacityMinutes", preferences.dailyCapacityMinutes);
    w.endObject();
}

} // namespace kestrelane
