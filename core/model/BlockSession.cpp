/*
 * Reads and writes a BlockSession as a JSON object with six required keys. fromJSON starts from a
 * placeholder with cheap, non-random values and overwrites each field as readObject reports its
 * member. write emits the same six keys in a fixed order.
 */
#include "core/model/BlockSession.h"

#include "core/support/JsonEnum.h"

namespace kestrelane {

BlockSession BlockSession::fromJSON(json::Cursor& value) {
    static constexpr json::Keys keys{json::required("id"),     json::required("group"),
                                     json::required("mode"),   json::required("startedAt"),
                                     json::required("endsAt"), json::required("state")};
    // Every field named, so no random identifier is made only to be replaced.
    BlockSession session{.id = Uuid(),
                         .group = {.id = Uuid(), .name = {}, .rules = {}, .isEnabled = true},
                         .mode = SessionMode::flexible,
                         .startedAt = Instant(),
                         .endsAt = Instant(),
                         .state = SessionState::active};
    // `key` is the member's position in `keys`. The case labels look those positions up by name,
    // so they must be constant expressions.
    json::readObject(value, keys, [&](std::size_t key, json::Cursor& member) {
        switch (key) {
        case keys["id"]:
            session.id = member.uuid();
            break;
        case keys["group"]:
            // The group is read as a full nested object through DomainGroup::fromJSON, so its own
            // four required keys apply inside it.
            session.group = DomainGroup::fromJSON(member);
            break;
        case keys["mode"]:
            session.mode = json::readEnum<SessionMode>(member);
            break;
        case keys["startedAt"]:
            session.startedAt = member.instant();
            break;
        case keys["endsAt"]:
            session.endsAt = member.instant();
            break;
        case keys["state"]:
            session.state = json::readEnum<SessionState>(member);
            break;
        }
    });
    return session;
}

void write(json::Writer& w, const BlockSession& s) {
    // Keys are written in ascending byte order (endsAt, group, id, mode, startedAt, state), not in
    // the struct's field order.
    json::writeObject(w, json::field<"endsAt">(s.endsAt), json::field<"group">(s.group),
                      json::field<"id">(s.id), json::field<"mode">(s.mode),
                      json::field<"startedAt">(s.startedAt), json::field<"state">(s.state));
}

} // namespace kestrelane
