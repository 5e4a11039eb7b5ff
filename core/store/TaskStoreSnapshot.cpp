#include "core/store/TaskStoreSnapshot.h"

#include "core/model/PersistedState.h"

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

} // namespace kestrelane
