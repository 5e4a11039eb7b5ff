#pragma once

#include "core/model/BlockSession.h"
#include "core/model/DomainGroup.h"
#include "core/model/PlanningProposal.h"
#include "core/model/ProductivityPreferences.h"
#include "core/model/StoredAuditEvents.h"
#include "core/model/TaskAuditEvent.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

// Declared only: a file that reads or changes the tasks includes its header,
// and one that does not is not rebuilt when the task record changes.
struct FocusTask;

// The whole stored document: the content of state.json and of every backup.
struct PersistedState {
    // The one document version this system writes.
    static constexpr std::int64_t currentSchemaVersion = 2;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::vector<DomainGroup> groups;
    std::optional<BlockSession> activeSession;
    std::int64_t revision = 0; // raised by one by each task-store transaction
    std::vector<FocusTask> tasks;
    std::vector<PlanningProposal> proposals;
    // The audit log, oldest first: the events a reader kept as the bytes it
    // read (see Reading::AuditEvents), then these records.
    StoredAuditEvents storedAuditEvents;
    std::vector<TaskAuditEvent> auditEvents;
    ProductivityPreferences preferences;

    // Defined where the task record is complete, so that copying, moving or
    // dropping a document does not need it.
    PersistedState();
    PersistedState(const PersistedState&);
    PersistedState(PersistedState&&) noexcept;
    PersistedState& operator=(const PersistedState&);
    PersistedState& operator=(PersistedState&&) noexcept;
    ~PersistedState();
    bool operator==(const PersistedState&) const;

    // Checks every task with FocusTask::validate(), in order: throws
    // ProductivityValidationError for the first that breaks a rule.
    void validateTasks() const;

    // The fresh document: the seeded group alone, revision 0, nothing else.
    static const PersistedState& initial();
    // Whether this document holds anything a fresh start does not: a
    // revision above 0 or any record beyond the seeded group.
    bool holdsData() const { return !(*this == initial()); }

    // How a stored document is read.
    struct Reading {
        // Sees the stored version before anything else read is judged: a
        // store refuses the versions it does not know here, by throwing.
        std::function<void(std::int64_t storedVersion)> checkVersion;
        // What becomes of the audit log's events. Whichever way, "auditEvents"
        // must hold an array (or null, or be missing).
        enum class AuditEvents {
            // Read into records, each checked as strictly as the rest.
            read,
            // Passed over unread and kept where they lie (storedAuditEvents,
            // made by `keep`): only the parser's first stage looks at them.
            // For a text that a save of this system is known to have written
            // whole, so that they are valid events in its form.
            keptAsStored,
            // Passed over unread as kept ones are, and dropped: for a reader
            // that never saves the document, only shows the rest.
            skipped,
        };
        AuditEvents auditEvents = AuditEvents::read;
        // With keptAsStored, keeps the elements of the log, given as they lie
        // in the text read (see StoredAuditEvents::elementsOf).
        std::function<StoredAuditEvents(std::string_view elements)> keep;
        // Room is made at once for this many tasks (what a document read
        // before held, say): the list grows only past it.
        std::size_t expectedTasks = 0;
    };

    // Reads a document with the version rules: "schemaVersion" is a required
    // integer; a stored version 1 keeps only groups and session (the task data
    // start empty at revision 0); every other version reads all keys, each
    // optional. Missing or null "groups" gives the seeded group. The value read
    // always says version 2. Throws json::ReadError; never validates tasks.
    static PersistedState fromJSON(json::Cursor& root, const Reading& reading);
    static PersistedState fromJSON(json::Cursor& root) { return fromJSON(root, Reading()); }
    // The same from the whole text of a document.
    static PersistedState fromJSON(std::string_view text);
};

// Keys sorted at every level; "activeSession" only when there is one.
void write(json::Writer& w, const PersistedState& state);

} // namespace kestrelane
