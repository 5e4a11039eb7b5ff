#pragma once

#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"
#include "sync/SyncSchema.h"

#include <cstdint>
#include <string>

namespace kestrelane {

// A summary of the restriction profile chosen on the phone: how many
// applications, categories and web domains it selects. The phone's record;
// this device only knows its form.
struct RestrictionProfileReference {
    std::int64_t schemaVersion = focusSyncSchemaVersion;
    Uuid id = Uuid::random();
    std::string name{};
    std::int64_t selectedApplicationCount = 0;
    std::int64_t selectedCategoryCount = 0;
    std::int64_t selectedWebDomainCount = 0;

    bool operator==(const RestrictionProfileReference&) const = default;
};

// The JSON form (see PairedDevice.h for the rules).
void write(json::Writer& writer, const RestrictionProfileReference& profile);
RestrictionProfileReference readRestrictionProfileReference(const json::Object& object);

} // namespace kestrelane
