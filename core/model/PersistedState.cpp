#include "PersistedState.h"

namespace kestrelane {

const PersistedState& PersistedState::initial() {
    static const PersistedState value{.groups = {DomainGroup::socialDistractions()}};
    return value;
}

PersistedState PersistedState::fromJSON(const json::Value& root) {
    const json::Object o = root.object();
    const std::int64_t storedVersion = o.required("schemaVersion").int64();

    PersistedState state;
    if (const auto groups = o.optional("groups")) {
        state.groups = json::readArray(*groups, DomainGroup::fromJSON);
    } else {
        state.groups = {DomainGroup::socialDistractions()};
    }
    if (const auto session = o.optional("activeSession")) {
        state.activeSession = BlockSession::fromJSON(*session);
    }
    if (storedVersion == 1) {
        // Version 1 held no task data; whatever sits under those keys is ignored.
        return state;
    }
    if (const auto revision = o.optional("revision")) {
        state.revision = revision->int64();
    }
    if (const auto tasks = o.optional("tasks")) {
        state.tasks = json::readArray(*tasks, FocusTask::fromJSON);
    }
    if (const auto proposals = o.optional("proposals")) {
        state.proposals = json::readArray(*proposals, PlanningProposal::fromJSON);
    }
    if (const auto events = o.optional("auditEvents")) {
        state.auditEvents = json::readArray(*events, TaskAuditEvent::fromJSON);
    }
    if (const auto preferences = o.optional("preferences")) {
        state.preferences = ProductivityPreferences::fromJSON(*preferences);
    }
    return state;
}

PersistedState PersistedState::fromJSON(std::string_view text) {
    const json::Document document = json::Document::parse(text);
    return fromJSON(document.root());
}

void write(json::Writer& w, const PersistedState& s) {
    w.beginObject();
    w.optionalField("activeSession", s.activeSession);
    w.field("auditEvents", s.auditEvents);
    w.field("groups", s.groups);
    w.field("preferences", s.preferences);
    w.field("proposals", s.proposals);
    w.field("revision", s.revision);
    w.field("schemaVersion", s.schemaVersion);
    w.field("tasks", s.tasks);
    w.endObject();
}

} // namespace kestrelane
