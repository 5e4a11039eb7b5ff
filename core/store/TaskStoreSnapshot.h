#pragma once

#include "core/store/SharedDocument.h"
#include "core/store/SnapshotIdentity.h"

#include <cstdint>

namespace kestrelane {

// A revision and the document it belongs to. The document is shared, never
// copied: taking a snapshot, keeping it and handing it to another thread cost
// nothing. It is immutable once in a snapshot, so any thread may read it while
// the store's thread goes on. Whoever keeps track of a snapshot it has seen
// keeps its identity(), not the snapshot: while anything but the store holds
// the document, the store's next change has to copy it (see SharedDocument).
struct TaskStoreSnapshot {
    std::int64_t revision = 0;
    SharedDocument state; // never none

    // `document` must not be none.
    explicit TaskStoreSnapshot(SharedDocument document);
    // Shares a new document holding `document`.
    explicit TaskStoreSnapshot(PersistedState document);

    // Which document this snapshot holds (see SnapshotIdentity).
    SnapshotIdentity identity() const { return state.identity(); }

    // Equal revisions and equal documents.
    bool operator==(const TaskStoreSnapshot& other) const;
};

} // namespace kestrelane
