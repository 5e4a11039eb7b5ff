/*
 * Converts between calendar days and instants through a Calendar, and reads and writes a day as a
 * JSON object of three integers.
 */
#include "core/model/LocalDay.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

std::optional<LocalDay> LocalDay::containing(Instant instant, const Calendar& calendar) {
    // An instant the calendar cannot place gives no day, and that is passed on as none.
    const auto day = calendar.day(instant);
    if (!day) {
        return std::nullopt;
    }
    return from(*day);
}

std::optional<Instant> LocalDay::date(const Calendar& calendar) const {
    return calendar.startOfDay(civil());
}

LocalDay LocalDay::fromJSON(json::Cursor& value) {
    // All three keys are required, so {"year":2026,"month":3} fails to read; the numbers are kept
    // unchecked, so a month of 13 reads as it is.
    static constexpr json::Keys keys{json::required("year"), json::required("month"),
                                     json::required("day")};
    LocalDay day;
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["year"]:
            day.year = member.int64();
            break;
        case keys["month"]:
            day.month = member.int64();
            break;
        case keys["day"]:
            day.day = member.int64();
            break;
        }
    });
    return day;
}

void write(json::Writer& w, const LocalDay& day) {
    // Keys in alphabetical order: day, month, year.
    json::writeObject(w, json::field<"day">(day.day), json::field<"month">(day.month),
                      json::field<"year">(day.year));
}

} // namespace kestrelane
