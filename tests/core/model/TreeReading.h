/*
 * Builds a PersistedState by parsing the whole text into a json::Document, then pulling each
 * record out of the tree with one small reader per type. readState checks schemaVersion and fills
 * groups and the active session. It stops there for version 1; otherwise it goes on to revision,
 * tasks, proposals, audit events and preferences. Nested records reuse the smaller readers:
 * readGroup calls readRule, readSession calls readGroup, and readTask walks focusTaskFields and
 * hands day and reminder records to readTaskRecord. The order of the required() lookups in each
 * reader decides which missing key is met first.
 */
#pragma once

// The state document read the way it was read before the one-pass reader:
// the whole text parsed into a tree first, then each record looked up key by
// key in the order below. The one-pass reader must give the same document or
// fail with the same text; the tests compare the two on many documents.

#include "core/model/FocusTask.h"
#include "core/model/FocusTaskFields.h"
#include "core/model/PersistedState.h"
#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

namespace kestrelane::testing::tree {

inline LocalDay readDay(const json::Value& value) {
    // Listed in alphabetical order for json::Fields, unlike the year, month, day order of the
    // reads below.
    static constexpr std::array<std::string_view, 3> keys{"day", "month", "year"};
    const json::Fields o(value.object(), keys);
    return {o.required("year").int64(), o.required("month").int64(), o.required("day").int64()};
}

inline DomainRule readRule(const json::Value& value) {
    // Plain object lookups with no key list; id, domain and isEnabled are all required and are
    // read in that order.
    const json::Object o = value.object();
    return {o.required("id").uuid(), std::string(o.required("domain").string()),
            o.required("isEnabled").boolean()};
}

inline DomainGroup readGroup(const json::Value& value) {
    const json::Object o = value.object();
    // Each element of the required rules array goes through readRule, and isEnabled is looked up
    // only after the whole array has been read.
    return {o.required("id").uuid(), std::string(o.required("name").string()),
            json::readArray(o.required("rules"), readRule), o.required("isEnabled").boolean()};
}

inline BlockSession readSession(const json::Value& value) {
    const json::Object o = value.object();
    // The group is a full nested record read by readGroup, so a bad rule inside it fails before
    // mode is looked up. Mode and state go through readEnum.
    return {o.required("id").uuid(),
            readGroup(o.required("group")),
            json::readEnum<SessionMode>(o.required("mode")),
            o.required("startedAt").instant(),
            o.required("endsAt").instant(),
            json::readEnum<SessionState>(o.required("state"))};
}

inline TaskReminder readReminder(const json::Value& value) {
    // Alphabetical, which here is also the order the three flags are read.
    static constexpr std::array<std::string_view, 3> keys{"isEnabled", "remindTenMinutesBefore",
                                                          "remindWhenOverdue"};
    const json::Fields o(value.object(), keys);
    return {o.required("isEnabled").boolean(), o.required("remindTenMinutesBefore").boolean(),
            o.required("remindWhenOverdue").boolean()};
}

// A day or a reminder of a task, read from the tree.
inline void readTaskRecord(const json::Value& value, LocalDay& to) {
    // Overloads picked by the type of `to`, so the generic readRecord in readTask can pass a
    // LocalDay or a TaskReminder member without naming its type.
    to = readDay(value);
}
inline void readTaskRecord(const json::Value& value, TaskReminder& to) {
    to = readReminder(value);
}

// The task's keys sorted, as json::Fields wants them.
inline constexpr auto sortedTaskKeys = [] {
    // Computed at compile time. byName()[i] is the index in data() of the i-th field by name, so
    // if byName() were {2, 0, 1}, keys[0] would be the name of data()[2].
    std::array<std::string_view, focusTaskKeys.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = focusTaskKeys.data()[focusTaskKeys.byName()[i]].name;
    }
    return keys;
}();

// Each field looked up in turn, in the order the task lists them.
inline FocusTask readTask(const json::Value& value) {
    // A required field missing from the object fails at its turn in focusTaskFields. An absent
    // optional field leaves the member as the default-constructed task has it.
    const json::Fields o(value.object(), sortedTaskKeys);
    // Generic so readTaskValue can hand it whichever record type the field holds.
    const auto readRecord = [](const json::Value& record, auto& to) { readTaskRecord(record, to); };
    FocusTask task;
    record::forEach(focusTaskFields, [&](const auto& field) {
        if (field.required) {
            const json::Value found = o.required(field.key);
            readTaskValue(found, task.*field.member, readRecord);
        } else if (const auto found = o.optional(field.key)) {
            readTaskValue(*found, task.*field.member, readRecord);
        }
    });
    return task;
}

inline PlanningProposal readProposal(const json::Value& value) {
    static constexpr std::array<std::string_view, 8> keys{"createdAt",           "id",     "kind",
                                                          "originalPlannedDay",  "reason", "status",
                                                          "suggestedPlannedDay", "taskID"};
    const json::Fields o(value.object(), keys);
    // The two optional days, status and createdAt get placeholders, so the initializers look up
    // only id, kind, taskID and reason. The rest are read afterwards, which keeps the lookup order
    // id, kind, taskID, reason, both days, status, createdAt.
    PlanningProposal p{
        .id = o.required("id").uuid(),
        .kind = json::readEnum<ProposalKind>(o.required("kind")),
        .taskID = o.required("taskID").uuid(),
        .reason = std::string(o.required("reason").string()),
        .originalPlannedDay = std::nullopt,
        .suggestedPlannedDay = std::nullopt,
        .status = ProposalStatus::pending,
        .createdAt = Instant(),
    };
    if (const auto day = o.optional("originalPlannedDay")) {
        p.originalPlannedDay = readDay(*day);
    }
    if (const auto day = o.optional("suggestedPlannedDay")) {
        p.suggestedPlannedDay = readDay(*day);
    }
    p.status = json::readEnum<ProposalStatus>(o.required("status"));
    p.createdAt = o.required("createdAt").instant();
    return p;
}

inline TaskAuditEvent readEvent(const json::Value& value) {
    static constexpr std::array<std::string_view, 5> keys{"action", "id", "source", "taskID",
                                                          "timestamp"};
    const json::Fields o(value.object(), keys);
    // Required keys are looked up in the order id, timestamp, source, action; an absent taskID
    // leaves the event with no task.
    TaskAuditEvent event{
        .id = o.required("id").uuid(),
        .timestamp = o.required("timestamp").instant(),
        .source = json::readEnum<MutationSource>(o.required("source")),
        .action = std::string(o.required("action").string()),
        .taskID = std::nullopt,
    };
    if (const auto task = o.optional("taskID")) {
        event.taskID = task->uuid();
    }
    return event;
}

// PersistedState::fromJSON as it was. `refuseNewer` adds the local store's
// check of the version before the rest is read.
inline PersistedState readState(std::string_view text, bool refuseNewer = false) {
    // A text that does not parse fails here, before any key is checked.
    const json::Document document = json::Document::parse(text);
    const json::Object o = document.root().object();
    // Read first, so a missing version fails before any record, and refuseNewer can reject a
    // document without reading the rest.
    const std::int64_t storedVersion = o.required("schemaVersion").int64();
    // Only a strictly newer version is refused; the current version and older ones go on.
    if (refuseNewer && storedVersion > PersistedState::currentSchemaVersion) {
        throw std::runtime_error("newer version");
    }
    PersistedState state;
    if (const auto groups = o.optional("groups")) {
        state.groups = json::readArray(*groups, readGroup);
    } else {
        // An absent groups key gives the single default social distractions group.
        state.groups = {DomainGroup::socialDistractions()};
    }
    if (const auto session = o.optional("activeSession")) {
        state.activeSession = readSession(*session);
    }
    // Version 1 documents stop after groups and the session; any later keys present are ignored
    // and left at their defaults.
    if (storedVersion == 1) {
        return state;
    }
    if (const auto revision = o.optional("revision")) {
        state.revision = revision->int64();
    }
    if (const auto tasks = o.optional("tasks")) {
        state.tasks = json::readArray(*tasks, readTask);
    }
    if (const auto proposals = o.optional("proposals")) {
        state.proposals = json::readArray(*proposals, readProposal);
    }
    if (const auto events = o.optional("auditEvents")) {
        state.auditEvents = json::readArray(*events, readEvent);
    }
    if (const auto preferences = o.optional("preferences")) {
        // Only dailyCapacityMinutes is read, and it is required once preferences is present.
        state.preferences = {preferences->object().required("dailyCapacityMinutes").int64()};
    }
    return state;
}

} // namespace kestrelane::testing::tree
