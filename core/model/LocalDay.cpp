#include "LocalDay.h"

#include <array>

namespace kestrelane {

std::optional<LocalDay> LocalDay::containing(Instant instant, const Calendar& calendar) {
    const auto day = calendar.day(instant);
    if (!day) {
        return std::nullopt;
    }
    return from(*day);
}

std::optional<Instant> LocalDay::date(const Calendar& calendar) const {
    return calendar.startOfDay(civil());
}

namespace {

constexpr std::array<std::string_view, 3> keys{"day", "month", "year"};

} // namespace

LocalDay LocalDay::fromJSON(const json::Value& value) {
    const json::Fields object(value.object(), keys);
    return {object.required("year").int64(), object.required("month").int64(),
            object.required("day").int64()};
}

void write(json::Writer& w, const LocalDay& day) {
    w.beginObject();
    w.field("day", day.day);
    w.field("month", day.month);
    w.field("year", day.year);
    w.endObject();
}

} // namespace kestrelane
