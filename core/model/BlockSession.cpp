#include "BlockSession.h"

namespace kestrelane {

BlockSession BlockSession::fromJSON(const json::Value& value) {
    const json::Object o = value.object();
    return {o.required("id").uuid(),
            DomainGroup::fromJSON(o.required("group")),
            json::readEnum<SessionMode>(o.required("mode")),
            o.required("startedAt").instant(),
            o.required("endsAt").instant(),
            json::readEnum<SessionState>(o.required("state"))};
}

void write(json::Writer& w, const BlockSession& s) {
    w.beginObject();
    w.field("endsAt", s.endsAt);
    w.field("group", s.group);
    w.field("id", s.id);
    w.field("mode", s.mode);
    w.field("startedAt", s.startedAt);
    w.field("state", s.state);
    w.endObject();
}

} // namespace kestrelane
