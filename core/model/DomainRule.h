#pragma once

#include "support/JsonReader.h"
#include "support/JsonWriter.h"
#include "support/Uuid.h"

#include <string>

namespace kestrelane {

// One blocked domain: a bare lower-case host name without "www." as domain
// normalisation produces it (the record itself does not check it).
struct DomainRule {
    Uuid id = Uuid::random();
    std::string domain;
    bool isEnabled = true;

    bool operator==(const DomainRule&) const = default;

    static DomainRule fromJSON(const json::Value& value) {
        const json::Object o = value.object();
        return {o.required("id").uuid(), std::string(o.required("domain").string()),
                o.required("isEnabled").boolean()};
    }
};

inline void write(json::Writer& w, const DomainRule& rule) {
    w.beginObject();
    w.field("domain", rule.domain);
    w.field("id", rule.id);
    w.field("isEnabled", rule.isEnabled);
    w.endObject();
}

} // namespace kestrelane
