#pragma once

#include "core/model/DomainRule.h"
#include "core/support/JsonFwd.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrelane {

// A named, ordered list of blocked domains.
struct DomainGroup {
    Uuid id = Uuid::random();
    std::string name;
    std::vector<DomainRule> rules;
    bool isEnabled = true;

    bool operator==(const DomainGroup&) const = default;

    // The group every new document starts with: "Social Distractions" with five
    // enabled rules whose identifiers are the same on every run.
    static DomainGroup socialDistractions();
    // The fixed identifier of a seeded domain; none for any other domain.
    static std::optional<Uuid> stableRuleID(std::string_view domain);

    static DomainGroup fromJSON(json::Cursor& value);
};

void write(json::Writer& w, const DomainGroup& group);

} // namespace kestrelane
