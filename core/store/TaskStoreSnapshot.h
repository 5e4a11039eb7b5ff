#pragma once

#include "core/store/SnapshotIdentity.h"

#include <cstdint>
#include <memory>

namespace kestrelane {

struct PersistedState;

// A revision and the document it belongs to. The document is shared, never
// copied: taking a snapshot, keeping it and handing it to another thread cost
// nothing. It is immutable once in a snapshot, so any thread may read it while
// the store's thread goes on. Whoever keeps track of a snapshot it has seen
// keeps its identity(), never a pointer to the document that outlives the
// snapshot.
struct TaskStoreSnapshot {
    std::int64_t revision = 0;
    std::shared_ptr<const PersistedState> state; // never null

    // `document` must not be null.
    explicit TaskStoreSnapshot(std::shared_ptr<const PersistedState> document);
    // Shares a new document holding `document`.
    explicit TaskStoreSnapshot(PersistedState document);

    // Which document this snapshot holds (see SnapshotIdentity).
    SnapshotIdentity identity() const { return SnapshotIdentity(state); }

    // Equal revisions and equal documents.
    bool operator==(const TaskStoreSnapshot& other) const;
};

} // namespace kestrelane
