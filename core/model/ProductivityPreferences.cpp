/*
 * Reads and writes the preferences object, which holds only the daily capacity.
 */
#include "core/model/ProductivityPreferences.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

ProductivityPreferences ProductivityPreferences::fromJSON(json::Cursor& value) {
    static constexpr json::Keys keys{json::required("dailyCapacityMinutes")};
    ProductivityPreferences preferences;
    // The one key is the only one that can arrive, so its index is ignored; the value is kept
    // unchecked, even when it is negative.
    json::readObject(value, keys, [&](std::size_t, json::Cursor& member) {
        preferences.dailyCapacityMinutes = member.int64();
    });
    return preferences;
}

void write(json::Writer& w, const ProductivityPreferences& preferences) {
    json::writeObject(w, json::field<"dailyCapacityMinutes">(preferences.dailyCapacityMinutes));
}

} // namespace kestrelane
