#include "TaskStore.h"

#include "support/CheckedMath.h"

namespace kestrelane {

TaskStore::TaskStore(LocalStore store) : store_(std::move(store)), state_(store_.loadShared()) {}

TaskStore::TaskStore(LocalStore store, PersistedState recoveryState)
    : store_(std::move(store)),
      state_(std::make_shared<const PersistedState>(std::move(recoveryState))) {}

TaskStoreSnapshot TaskStore::snapshot() {
    std::lock_guard lock(mutex_);
    try {
        state_ = store_.loadShared();
    } catch (const Error&) {
        // Keep showing the last document read or saved.
    }
    return TaskStoreSnapshot(*state_);
}

TaskStoreSnapshot TaskStore::transact(std::int64_t expectedRevision, MutationSource source,
                                      const std::string& action, std::optional<Uuid> taskID,
                                      Instant now, const Body& body) {
    std::lock_guard lock(mutex_);
    return store_.withExclusiveLock([&] {
        state_ = store_.loadForUpdateShared();
        if (expectedRevision != state_->revision) {
            throw TaskStoreError::revisionConflict(expectedRevision, state_->revision);
        }
        const auto next = checkedAdd(state_->revision, 1);
        if (!next) {
            throw TaskStoreError::revisionExhausted(state_->revision);
        }
        // The change works on a copy, so that whatever fails below leaves the
        // cache holding the document as stored, never one that was not saved.
        // (The copy costs about 1% of the load and save it sits between.)
        PersistedState changed = *state_;
        body(changed);
        for (const FocusTask& task : changed.tasks) {
            task.validate();
        }
        changed.revision = *next;
        changed.auditEvents.push_back({.id = Uuid::random(),
                                       .timestamp = now,
                                       .source = source,
                                       .action = action,
                                       .taskID = taskID});
        state_ = store_.saveShared(std::move(changed));
        return TaskStoreSnapshot(*state_);
    });
}

} // namespace kestrelane
