/*
 * Converts a DomainRule to and from a JSON object with three required keys. fromJSON fills a
 * placeholder rule as each member is reported, and write emits the keys in a fixed order.
 */
#include "core/model/DomainRule.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

DomainRule DomainRule::fromJSON(json::Cursor& value) {
    static constexpr json::Keys keys{json::required("id"), json::required("domain"),
                                     json::required("isEnabled")};
    // Every field named, so no random identifier is made only to be replaced.
    DomainRule rule{.id = Uuid(), .domain = {}, .isEnabled = true};
    // The case labels use the key positions in `keys`, so adding a key means adding a case here.
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["id"]:
            rule.id = member.uuid();
            break;
        case keys["domain"]:
            rule.domain = member.string();
            break;
        case keys["isEnabled"]:
            rule.isEnabled = member.boolean();
            break;
        }
    });
    return rule;
}

void write(json::Writer& w, const DomainRule& rule) {
    // Keys are written in ascending byte order (domain, id, isEnabled), not in field order.
    json::writeObject(w, json::field<"domain">(rule.domain), json::field<"id">(rule.id),
                      json::field<"isEnabled">(rule.isEnabled));
}

} // namespace kestrelane
