/*
 * Reads and writes a WeeklyReview as a JSON object. fromJSON hands a table of twelve required key
 * names to json::readObject, which calls back with the index of each member's key, and the switch
 * fills the matching field. The two maps travel as flat arrays of alternating keys and values,
 * read by readFlatMap and written through json::flatMap. The identifier lists are plain arrays of
 * UUIDs, and write puts the fields in sorted key order.
 */
#include "core/planning/WeeklyReview.h"

#include "core/support/JsonEnum.h"

namespace kestrelane {

namespace {

// Reads [k1, v1, k2, v2, ...] into a map, refusing an odd length and a key
// given twice (which of the two counts would be a guess).
template <class Key, class ReadKey>
std::map<Key, std::int64_t> readFlatMap(json::Cursor& value, ReadKey readKey) {
    // The same element cursor is reused for each key and then for its value.
    json::Cursor::Elements elements = value.elements();
    std::map<Key, std::int64_t> map;
    json::Cursor element;
    while (elements.next(element)) {
        const Key key = readKey(element);
        // Reached when the array has an odd length, e.g. [k1, v1, k2] fails once k2 has been read.
        if (!elements.next(element)) {
            value.fail("an array of alternating keys and values");
        }
        // Both maps take their values as 64-bit integers.
        const std::int64_t count = element.int64();
        // emplace keeps the first pair and reports false for a repeat, so [k, 1, k, 2] fails
        // instead of keeping either count.
        if (!map.emplace(key, count).second) {
            value.fail("an array of alternating keys and values with each key once");
        }
    }
    return map;
}

std::vector<Uuid> readIDs(json::Cursor& value) {
    // The elements are read as UUIDs and kept in array order.
    return json::readArray(value, [](json::Cursor& element) { return element.uuid(); });
}

} // namespace

WeeklyReview WeeklyReview::fromJSON(json::Cursor& value) {
    // Each case label below is a constant index into this table, looked up by name.
    static constexpr json::Keys keys{
        json::required("weekStart"),        json::required("weekEnd"),
        json::required("plannedTaskCount"), json::required("completedTaskCount"),
        json::required("completionRate"),   json::required("plannedMinutes"),
        json::required("actualMinutes"),    json::required("completedByPriority"),
        json::required("carryoverTaskIDs"), json::required("skippedTaskIDs"),
        json::required("dailyWorkload"),    json::required("completedTaskIDs"),
    };
    WeeklyReview review;
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["weekStart"]:
            review.weekStart = LocalDay::fromJSON(member);
            break;
        case keys["weekEnd"]:
            review.weekEnd = LocalDay::fromJSON(member);
            break;
        case keys["plannedTaskCount"]:
            review.plannedTaskCount = member.int64();
            break;
        case keys["completedTaskCount"]:
            review.completedTaskCount = member.int64();
            break;
        case keys["completionRate"]:
            // The only member read as a general number; every count and minute total is read as a
            // 64-bit integer.
            review.completionRate = member.number();
            break;
        case keys["plannedMinutes"]:
            review.plannedMinutes = member.int64();
            break;
        case keys["actualMinutes"]:
            review.actualMinutes = member.int64();
            break;
        case keys["completedByPriority"]:
            review.completedByPriority = readFlatMap<TaskPriority>(
                member, [](json::Cursor& item) { return json::readEnum<TaskPriority>(item); });
            break;
        case keys["carryoverTaskIDs"]:
            review.carryoverTaskIDs = readIDs(member);
            break;
        case keys["skippedTaskIDs"]:
            review.skippedTaskIDs = readIDs(member);
            break;
        case keys["dailyWorkload"]:
            review.dailyWorkload = readFlatMap<LocalDay>(
                member, [](json::Cursor& item) { return LocalDay::fromJSON(item); });
            break;
        case keys["completedTaskIDs"]:
            review.completedTaskIDs = readIDs(member);
            break;
        }
    });
    return review;
}

void write(json::Writer& w, const WeeklyReview& review) {
    json::writeObject(w, json::field<"actualMinutes">(review.actualMinutes),
                      json::field<"carryoverTaskIDs">(review.carryoverTaskIDs),
                      json::field<"completedByPriority">(json::flatMap(review.completedByPriority)),
                      json::field<"completedTaskCount">(review.completedTaskCount),
                      json::field<"completedTaskIDs">(review.completedTaskIDs),
                      json::field<"completionRate">(review.completionRate),
                      json::field<"dailyWorkload">(json::flatMap(review.dailyWorkload)),
                      json::field<"plannedMinutes">(review.plannedMinutes),
                      json::field<"plannedTaskCount">(review.plannedTaskCount),
                      json::field<"skippedTaskIDs">(review.skippedTaskIDs),
                      json::field<"weekEnd">(review.weekEnd),
                      json::field<"weekStart">(review.weekStart));
}

} // namespace kestrelane
