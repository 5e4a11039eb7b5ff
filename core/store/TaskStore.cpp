#include "TaskStore.h"

#include "support/CheckedMath.h"

namespace kestrelane {

TaskStore::TaskStore(LocalStore store) : store_(std::move(store)), state_(store_.load()) {}

TaskStore::TaskStore(LocalStore store, PersistedState recoveryState)
    : store_(std::move(store)), state_(std::move(recoveryState)) {}

TaskStoreSnapshot TaskStore::snapshot() {
    std::lock_guard lock(mutex_);
    try {
        state_ = store_.load();
    } catch (const Error&) {
        // Keep showing the last document read or saved.
    }
    return TaskStoreSnapshot(state_);
}

TaskStoreSnapshot TaskStore::transact(std::int64_t expectedRevision, MutationSource source,
                                      const std::string& action, std::optional<Uuid> taskID,
                                      Instant now, const Body& body) {
    std::lock_guard lock(mutex_);
    return store_.withExclusiveLock([&] {
        state_ = store_.load();
        if (expectedRevision != state_.revision) {
            throw TaskStoreError::revisionConflict(expectedRevision, state_.revision);
        }
        const auto next = checkedAdd(state_.revision, 1);
        if (!next) {
            throw TaskStoreError::revisionExhausted(state_.revision);
        }
        // The change works on the cache itself (no copy of a large document);
        // should it fail, the cache is read again so it holds the stored document.
        try {
            body(state_);
            for (const FocusTask& task : state_.tasks) {
                task.validate();
            }
            state_.revision = *next;
            state_.auditEvents.push_back({.id = Uuid::random(),
                                          .timestamp = now,
                                          .source = source,
                                          .action = action,
                                          .taskID = taskID});
            store_.save(state_);
        } catch (...) {
            try {
                state_ = store_.load();
            } catch (const Error&) {
                // The file could not be read again; the next read will tell.
            }
            throw;
        }
        return TaskStoreSnapshot(state_);
    });
}

} // namespace kestrelane
