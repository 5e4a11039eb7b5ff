/*
 * Builds the seeded default group from a fixed table and converts DomainGroup to and from JSON.
 * The table serves two purposes: socialDistractions builds its rules from it once, and
 * stableRuleID looks up single domains in it. Because both read the same entries, a seeded rule's
 * identifier matches in the group and in the lookup.
 */
#include "core/model/DomainGroup.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

#include <array>
#include <utility>

namespace kestrelane {

namespace {

// The seeded group's identifier, parsed each time the group is built so every run gets the same
// value.
constexpr std::string_view seededGroupID = "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501";

// Pairs each seeded domain with its rule identifier. The order here becomes the order of the
// group's rules.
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
        // The identifier comes through stableRuleID, so "facebook.com" gets exactly the identifier
        // that a later stableRuleID("facebook.com") returns.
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
    // Returns a copy, so a caller can edit its group without changing the cached one.
    return seeded;
}

DomainGroup DomainGroup::fromJSON(json::Cursor& value) {
    static constexpr json::Keys keys{json::required("id"), json::required("name"),
                                     json::required("rules"), json::required("isEnabled")};
    // Every field named, so no random identifier is made only to be replaced.
    DomainGroup group{.id = Uuid(), .name = {}, .rules = {}, .isEnabled = true};
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["id"]:
            group.id = member.uuid();
            break;
        case keys["name"]:
            group.name = member.string();
            break;
        case keys["rules"]:
            // Each array element is read as a rule object, keeping the file's order.
            group.rules = json::readArray(member, DomainRule::fromJSON);
            break;
        case keys["isEnabled"]:
            group.isEnabled = member.boolean();
            break;
        }
    });
    return group;
}

void write(json::Writer& w, const DomainGroup& group) {
    // Keys are written in ascending byte order: id, isEnabled, name, rules.
    json::writeObject(w, json::field<"id">(group.id), json::field<"isEnabled">(group.isEnabled),
                      json::field<"name">(group.name), json::field<"rules">(group.rules));
}

} // namespace kestrelane
