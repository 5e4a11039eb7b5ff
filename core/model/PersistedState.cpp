/*
 * Reads and writes the whole stored document, and defines copying and comparison where the task
 * record is complete. Reading makes one pass over the root object, then judges the members key by
 * key, so the version is settled before anything else counts; a version 1 document keeps only its
 * groups and session. Writing builds the audit log from the bytes kept at reading, followed by the
 * events added since, then writes every key in sorted order.
 */
#include "core/model/PersistedState.h"

#include "core/model/FocusTask.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

// Defaulted here rather than in the header, since FocusTask is complete only through this file's
// include.
PersistedState::PersistedState() = default;
PersistedState::PersistedState(const PersistedState&) = default;
PersistedState::PersistedState(PersistedState&&) noexcept = default;
PersistedState& PersistedState::operator=(const PersistedState&) = default;
PersistedState& PersistedState::operator=(PersistedState&&) noexcept = default;
PersistedState::~PersistedState() = default;
bool PersistedState::operator==(const PersistedState&) const = default;

void PersistedState::validateTasks() const {
    // Stops at the first task that throws; the tasks after it are not checked.
    for (const FocusTask& task : tasks) {
        task.validate();
    }
}

const PersistedState& PersistedState::initial() {
    // Built once, on the first call; holdsData() compares every document against it.
    static const PersistedState value = [] {
        PersistedState state;
        state.groups = {DomainGroup::socialDistractions()};
        return state;
    }();
    return value;
}

PersistedState PersistedState::fromJSON(json::Cursor& root, const Reading& reading) {
    // In the order they are judged: the version first, since it says how much
    // of the rest counts.
    static constexpr json::Keys keys{
        json::required("schemaVersion"), json::optional("groups"),
        json::optional("activeSession"), json::optional("revision"),
        json::optional("tasks"),         json::optional("proposals"),
        json::optional("auditEvents"),   json::optional("preferences"),
    };
    PersistedState state;
    // Kept apart from state.schemaVersion, which stays at the current version whatever was stored.
    std::int64_t storedVersion = 0;
    // One pass reads every key as version 2 would (the version comes late
    // in a stored document); what version 1 ignores is dropped afterwards.
    const json::Members members =
        json::readMembers(root, keys, [&](std::size_t key, json::Cursor& member) {
            switch (key) {
            case keys["schemaVersion"]:
                storedVersion = member.int64();
                break;
            case keys["groups"]:
                state.groups = json::readArray(member, DomainGroup::fromJSON);
                break;
            case keys["activeSession"]:
                state.activeSession = BlockSession::fromJSON(member);
                break;
            case keys["revision"]:
                state.revision = member.int64();
                break;
            case keys["tasks"]:
                // Room for reading.expectedTasks is made before the first task is read.
                state.tasks = json::readArray(member, FocusTask::fromJSON, reading.expectedTasks);
                break;
            case keys["proposals"]:
                state.proposals = json::readArray(member, PlanningProposal::fromJSON);
                break;
            case keys["auditEvents"]:
                switch (reading.auditEvents) {
                case Reading::AuditEvents::read:
                    state.auditEvents = json::readArray(member, TaskAuditEvent::fromJSON);
                    break;
                case Reading::AuditEvents::keptAsStored:
                    state.storedAuditEvents =
                        reading.keep(StoredAuditEvents::elementsOf(member.arrayText()));
                    break;
                case Reading::AuditEvents::skipped:
                    (void)member.arrayText();
                    break;
                }
                break;
            case keys["preferences"]:
                state.preferences = ProductivityPreferences::fromJSON(member);
                break;
            }
        });
    // Judged first and then handed to checkVersion, so an unknown version is refused before a
    // fault in any other key is reported.
    members.check(keys["schemaVersion"]);
    if (reading.checkVersion) {
        reading.checkVersion(storedVersion);
    }
    members.check(keys["groups"]);
    // Without stored groups, the seeded group of initial() is put in.
    if (!members.has(keys["groups"])) {
        state.groups = {DomainGroup::socialDistractions()};
    }
    members.check(keys["activeSession"]);
    // Only this path returns before checkAll(), so faults under the task keys go unreported;
    // whatever was read under them is reset, with preferences going back to the 480-minute
    // default.
    if (storedVersion == 1) {
        // Version 1 held no task data; whatever sits under those keys is ignored.
        state.revision = 0;
        state.tasks.clear();
        state.proposals.clear();
        state.storedAuditEvents = {};
        state.auditEvents.clear();
        state.preferences = {};
        return state;
    }
    members.checkAll();
    return state;
}

PersistedState PersistedState::fromJSON(std::string_view text) {
    PersistedState state;
    // Uses the default Reading: no version check, and audit events read as records.
    json::readText(text, [&](json::Cursor& root) { state = fromJSON(root); });
    return state;
}

void write(json::Writer& w, const PersistedState& s) {
    // The stored events go back as they were read, then the new ones after
    // them: the array a full serialisation of every event would write.
    const auto auditLog = json::writtenBy([&s](json::Writer& writer) {
        writer.beginArray();
        writer.elementsAsWritten(
            s.storedAuditEvents.size(), json::Writer::Style::pretty, StoredAuditEvents::depth,
            [&s](const json::Writer::Piece& piece) { s.storedAuditEvents.read(piece); });
        for (const TaskAuditEvent& event : s.auditEvents) {
            write(writer, event);
        }
        writer.endArray();
    });
    json::writeObject(w, json::field<"activeSession">(s.activeSession),
                      json::field<"auditEvents">(auditLog), json::field<"groups">(s.groups),
                      json::field<"preferences">(s.preferences),
                      json::field<"proposals">(s.proposals), json::field<"revision">(s.revision),
                      json::field<"schemaVersion">(s.schemaVersion), json::field<"tasks">(s.tasks));
}

} // namespace kestrelane
