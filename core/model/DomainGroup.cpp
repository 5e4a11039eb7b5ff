#include "DomainGroup.h"

#include <array>
#include <utility>

namespace kestrelane {

namespace {

constexpr std::string_view seededGroupID = "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501";

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> seededRules{{
    {"facebook.com", "A0000000-0000-4000-8000-000000000001"},
    {"instagram.com", "A0000000-0000-4000-8000-000000000002"},
    {"x.com", "A0000000-0000-4000-8000-000000000003"},
    {"tiktok.com", "A0000000-0000-4000-8000-000000000004"},
    {"reddit.com", "A0000000-0000-4000-8000-000000000005"},
}};

DomainGroup buildSeededGroup() {
    DomainGroup group{*Uuid::parse(seededGroupID), "Social Distractions", {}, true};
    for (const auto& [domain, id] : seededRules) {
        group.rules.push_back({*DomainGroup::stableRuleID(domain), std::string(domain), true});
    }
    return group;
}

} // namespace

std::optional<Uuid> DomainGroup::stableRuleID(std::string_view domain) {
    for (const auto& [seeded, id] : seededRules) {
        if (seeded == domain) {
            return Uuid::parse(id);
        }
    }
    return std::nullopt;
}

DomainGroup DomainGroup::socialDistractions() {
    // Built once (thread-safe static initialisation), copied for every use.
    static const DomainGroup seeded = buildSeededGroup();
    return seeded;
}

DomainGroup DomainGroup::fromJSON(const json::Value& value) {
    const json::Object o = value.object();
    return {o.required("id").uuid(), std::string(o.required("name").string()),
            json::readArray(o.required("rules"), DomainRule::fromJSON),
            o.required("isEnabled").boolean()};
}

void write(json::Writer& w, const DomainGroup& group) {
    w.beginObject();
    w.field("id", group.id);
    w.field("isEnabled", group.isEnabled);
    w.field("name", group.name);
    w.field("rules", group.rules);
    w.endObject();
}

} // namespace kestrelane
