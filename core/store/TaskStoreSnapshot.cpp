/*
 * Wraps a shared document as a snapshot whose revision is read from the document itself, so the
 * two agree when the snapshot is made.
 */
#include "core/store/TaskStoreSnapshot.h"

#include <stdexcept>

namespace kestrelane {

TaskStoreSnapshot::TaskStoreSnapshot(SharedDocument document) : state(std::move(document)) {
    if (!state) {
        throw std::invalid_argument("A task store snapshot needs a document");
    }
    revision = state->revision;
}

TaskStoreSnapshot::TaskStoreSnapshot(PersistedState document)
    : TaskStoreSnapshot(SharedDocument(std::move(document))) {}

bool TaskStoreSnapshot::operator==(const TaskStoreSnapshot& other) const {
    // Holding the same shared document spares the deep comparison.
    return revision == other.revision && (state == other.state || *state == *other.state);
}

} // namespace kestrelane
