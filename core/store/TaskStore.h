#pragma once

#include "core/model/PersistedState.h"
#include "core/store/LocalStore.h"
#include "core/store/SharedDocument.h"
#include "core/store/TaskStoreError.h"
#include "core/store/TaskStoreSnapshot.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace kestrelane {

// The one way tasks, proposals and the audit log change. Each transaction runs
// whole under the state file's lock: load, check the caller's revision, change,
// validate every task, raise the revision by one, append an audit event, save.
// Belongs to the thread that made it, which runs its operations one at a time;
// only the snapshots it hands out may cross to other threads.
class TaskStore {
public:
    using Body = std::function<void(PersistedState&)>;

    // Loads the document once; LocalStoreError passes through.
    explicit TaskStore(LocalStore store);
    // Starts from `recoveryState` without touching the disk (the file could not
    // be opened, or is read later by open()); the file is never overwritten
    // from it.
    TaskStore(LocalStore store, PersistedState recoveryState);

    // Loads the document, as the first constructor does; LocalStoreError
    // passes through and leaves the store as it was.
    void open();

    const LocalStore& store() const { return store_; }

    // Re-reads the file without the lock; on failure, the last document read
    // or saved. Never fails.
    TaskStoreSnapshot snapshot();
    // The same, and `failure` tells why the file could not be read (none when
    // it was).
    TaskStoreSnapshot snapshot(std::exception_ptr& failure);

    // Runs `body` on the stored document as one transaction and returns the
    // saved snapshot (revision expectedRevision + 1). `body` works on a copy,
    // or on the loaded document itself when no snapshot of it is out. Errors of
    // `body`, of validation and of the store pass through unchanged; on any
    // failure the file is left as it was and the cache holds the document as
    // loaded. A stored revision that cannot be raised fails with
    // revisionExhausted. `body` runs under the file lock: it must not call this
    // store or take the lock itself.
    TaskStoreSnapshot transact(std::int64_t expectedRevision, MutationSource source,
                               const std::string& action, std::optional<Uuid> taskID, Instant now,
                               const Body& body);

private:
    // After a transaction that changed the loaded document itself failed.
    void reloadAfterFailedChange();

    LocalStore store_;
    // The last document read or saved, shared with the local store's memory
    // and with the snapshots handed out.
    SharedDocument state_;
};

} // namespace kestrelane
