#include "TaskStore.h"

#include "support/CheckedMath.h"

#include <stdexcept>

namespace kestrelane {

TaskStoreSnapshot::TaskStoreSnapshot(std::shared_ptr<const PersistedState> document)
    : state(std::move(document)) {
    if (!state) {
        throw std::invalid_argument("A task store snapshot needs a document");
    }
    revision = state->revision;
}

TaskStoreSnapshot::TaskStoreSnapshot(PersistedState document)
    : TaskStoreSnapshot(std::make_shared<const PersistedState>(std::move(document))) {}

bool TaskStoreSnapshot::operator==(const TaskStoreSnapshot& other) const {
    return revision == other.revision && (state == other.state || *state == *other.state);
}

TaskStore::TaskStore(LocalStore store) : store_(std::move(store)), state_(store_.loadShared()) {}

TaskStore::TaskStore(LocalStore store, PersistedState recoveryState)
    : store_(std::move(store)),
      state_(std::make_shared<const PersistedState>(std::move(recoveryState))) {}

TaskStoreSnapshot TaskStore::snapshot() {
    try {
        state_ = store_.loadShared();
    } catch (const Error&) {
        // Keep showing the last document read or saved.
    }
    return TaskStoreSnapshot(state_);
}

TaskStoreSnapshot TaskStore::transact(std::int64_t expectedRevision, MutationSource source,
                                      const std::string& action, std::optional<Uuid> taskID,
                                      Instant now, const Body& body) {
    return store_.withExclusiveLock([&] {
        state_ = store_.loadForUpdateShared();
        if (expectedRevision != state_->revision) {
            throw TaskStoreError::revisionConflict(expectedRevision, state_->revision);
        }
        const auto next = checkedAdd(state_->revision, 1);
        if (!next) {
            throw TaskStoreError::revisionExhausted(state_->revision);
        }
        // The change works on a copy: the loaded document may have been handed
        // out in snapshots, which never change, and whatever fails below leaves
        // the cache holding the document as stored, never one that was not
        // saved.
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
        return TaskStoreSnapshot(state_);
    });
}

} // namespace kestrelane
