/*
 * Converts restriction profile summaries to and from their JSON object form. Writing puts the keys
 * in alphabetical order; reading requires every field.
 */
#include "sync/RestrictionProfileReference.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

void write(json::Writer& writer, const RestrictionProfileReference& profile) {
    json::writeObject(writer, json::field<"id">(profile.id), json::field<"name">(profile.name),
                      json::field<"schemaVersion">(profile.schemaVersion),
                      json::field<"selectedApplicationCount">(profile.selectedApplicationCount),
                      json::field<"selectedCategoryCount">(profile.selectedCategoryCount),
                      json::field<"selectedWebDomainCount">(profile.selectedWebDomainCount));
}

RestrictionProfileReference readRestrictionProfileReference(const json::Object& object) {
    // Default construction draws a random id, which the stored id replaces a few lines below.
    RestrictionProfileReference profile;
    profile.schemaVersion = object.required("schemaVersion").int64();
    profile.id = object.required("id").uuid();
    profile.name = std::string(object.required("name").string());
    // Each count is taken as any 64-bit integer, with no range check here.
    profile.selectedApplicationCount = object.required("selectedApplicationCount").int64();
    profile.selectedCategoryCount = object.required("selectedCategoryCount").int64();
    profile.selectedWebDomainCount = object.required("selectedWebDomainCount").int64();
    return profile;
}

} // namespace kestrelane
