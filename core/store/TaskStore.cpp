#include "core/store/TaskStore.h"

#include "core/support/CheckedMath.h"

namespace kestrelane {

TaskStore::TaskStore(LocalStore store) : store_(std::move(store)), state_(store_.loadShared()) {}

TaskStore::TaskStore(LocalStore store, PersistedState recoveryState)
    : store_(std::move(store)), state_(std::move(recoveryState)) {}

void TaskStore::open() {
    state_ = store_.loadShared();
}

TaskStoreSnapshot TaskStore::snapshot() {
    std::exception_ptr ignored;
    return snapshot(ignored);
}

TaskStoreSnapshot TaskStore::snapshot(std::exception_ptr& failure) {
    failure = nullptr;
    try {
        state_ = store_.loadShared();
    } catch (const Error&) {
        // Keep showing the last document read or saved.
        failure = std::current_exception();
    }
    return TaskStoreSnapshot(state_);
}

void TaskStore::reloadAfterFailedChange() {
    try {
        state_ = store_.loadShared();
    } catch (const Error&) {
        // The file turned unreadable while this store held its lock: with no
        // stored document known any more, the store starts over from the
        // initial one, as a store opened on an unreadable file does. It still
        // never writes it: every transaction reads the file first.
        state_ = SharedDocument(PersistedState::initial());
    }
}

TaskStoreSnapshot TaskStore::transact(std::int64_t expectedRevision, MutationSource source,
                                      const std::string& action, std::optional<Uuid> taskID,
                                      Instant now, const Body& body) {
    return store_.withExclusiveLock([&] {
        SharedDocument loaded = store_.loadForUpdateShared();
        state_ = loaded;
        if (expectedRevision != loaded->revision) {
            throw TaskStoreError::revisionConflict(expectedRevision, loaded->revision);
        }
        const auto next = checkedAdd(loaded->revision, 1);
        if (!next) {
            throw TaskStoreError::revisionExhausted(loaded->revision);
        }
        // The change works on a copy while a snapshot of the loaded document
        // is out (one handed out never changes), and on the document itself
        // otherwise: nothing but this store could see it then, and should the
        // transaction fail, the cache goes back to the file, which a failed
        // transaction leaves as it was.
        state_.reset();
        PersistedState changed = store_.takeForChange(loaded);
        state_ = loaded; // none when taken over
        try {
            body(changed);
            changed.validateTasks();
            changed.revision = *next;
            changed.auditEvents.push_back({.id = Uuid::random(),
                                           .timestamp = now,
                                           .source = source,
                                           .action = action,
                                           .taskID = taskID});
            state_ = store_.saveShared(std::move(changed));
        } catch (...) {
            if (!state_) {
                reloadAfterFailedChange();
            }
            throw;
        }
        return TaskStoreSnapshot(state_);
    });
}

} // namespace kestrelane
