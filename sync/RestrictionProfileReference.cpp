#include "sync/RestrictionProfileReference.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

void write(json::Writer& writer, const RestrictionProfileReference& profile) {
    writer.beginObject();
    writer.field("id", profile.id);
    writer.field("name", profile.name);
    writer.field("schemaVersion", profile.schemaVersion);
    writer.field("selectedApplicationCount", profile.selectedApplicationCount);
    writer.field("selectedCategoryCount", profile.selectedCategoryCount);
    writer.field("selectedWebDomainCount", profile.selectedWebDomainCount);
    writer.endObject();
}

RestrictionProfileReference readRestrictionProfileReference(const json::Object& object) {
    RestrictionProfileReference profile;
    profile.schemaVersion = object.required("schemaVersion").int64();
    profile.id = object.required("id").uuid();
    profile.name = std::string(object.required("name").string());
    profile.selectedApplicationCount = object.required("selectedApplicationCount").int64();
    profile.selectedCategoryCount = object.required("selectedCategoryCount").int64();
    profile.selectedWebDomainCount = object.required("selectedWebDomainCount").int64();
    return profile;
}

} // namespace kestrelane
