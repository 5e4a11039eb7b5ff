#include "WeeklyReview.h"

#include "support/EnumText.h"

namespace kestrelane {

namespace {

// Reads [k1, v1, k2, v2, ...] into a map, refusing an odd length and a key
// given twice (which of the two counts would be a guess).
template <class Key, class ReadKey>
std::map<Key, std::int64_t> readFlatMap(const json::Value& value, ReadKey readKey) {
    const json::Array array = value.array();
    if (array.size() % 2 != 0) {
        value.fail("an array of alternating keys and values");
    }
    std::map<Key, std::int64_t> map;
    for (auto it = array.begin(); it != array.end(); ++it) {
        const Key key = readKey(*it);
        ++it;
        const std::int64_t count = (*it).int64();
        if (!map.emplace(key, count).second) {
            value.fail("an array of alternating keys and values with each key once");
        }
    }
    return map;
}

std::vector<Uuid> readIDs(const json::Value& value) {
    return json::readArray(value, [](const json::Value& element) { return element.uuid(); });
}

} // namespace

WeeklyReview WeeklyReview::fromJSON(const json::Value& value) {
    const json::Object o = value.object();
    WeeklyReview review;
    review.weekStart = LocalDay::fromJSON(o.required("weekStart"));
    review.weekEnd = LocalDay::fromJSON(o.required("weekEnd"));
    review.plannedTaskCount = o.required("plannedTaskCount").int64();
    review.completedTaskCount = o.required("completedTaskCount").int64();
    review.completionRate = o.required("completionRate").number();
    review.plannedMinutes = o.required("plannedMinutes").int64();
    review.actualMinutes = o.required("actualMinutes").int64();
    review.completedByPriority =
        readFlatMap<TaskPriority>(o.required("completedByPriority"), [](const json::Value& key) {
            return json::readEnum<TaskPriority>(key);
        });
    review.carryoverTaskIDs = readIDs(o.required("carryoverTaskIDs"));
    review.skippedTaskIDs = readIDs(o.required("skippedTaskIDs"));
    review.dailyWorkload =
        readFlatMap<LocalDay>(o.required("dailyWorkload"),
                              [](const json::Value& key) { return LocalDay::fromJSON(key); });
    review.completedTaskIDs = readIDs(o.required("completedTaskIDs"));
    return review;
}

void write(json::Writer& w, const WeeklyReview& review) {
    w.beginObject();
    w.field("actualMinutes", review.actualMinutes);
    w.field("carryoverTaskIDs", review.carryoverTaskIDs);
    w.key("completedByPriority");
    json::writeFlatMap(w, review.completedByPriority);
    w.field("completedTaskCount", review.completedTaskCount);
    w.field("completedTaskIDs", review.completedTaskIDs);
    w.field("completionRate", review.completionRate);
    w.key("dailyWorkload");
    json::writeFlatMap(w, review.dailyWorkload);
    w.field("plannedMinutes", review.plannedMinutes);
    w.field("plannedTaskCount", review.plannedTaskCount);
    w.field("skippedTaskIDs", review.skippedTaskIDs);
    w.field("weekEnd", review.weekEnd);
    w.field("weekStart", review.weekStart);
    w.endObject();
}

} // namespace kestrelane
