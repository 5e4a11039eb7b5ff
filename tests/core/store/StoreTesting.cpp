/*
 * Builds tasks and documents from their arguments alone: a task's id comes from the hash of its
 * title, so two documents built from the same titles compare equal.
 */
#include "tests/core/store/StoreTesting.h"

#include "core/model/FocusTask.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace kestrelane::testing {

FocusTask task(std::string title, double createdAt) {
    Uuid::Bytes bytes{};
    const std::size_t hash = std::hash<std::string>{}(title);
    // The hash fills the first sizeof(size_t) id bytes, lowest byte first; the rest stay zero.
    for (std::size_t i = 0; i < sizeof hash; ++i) {
        bytes[i] = static_cast<std::uint8_t>(hash >> (8 * i));
    }
    return FocusTask::create(
        {.id = Uuid(bytes), .title = std::move(title), .createdAt = Instant(createdAt)});
}

PersistedState document(std::int64_t revision, const std::vector<std::string>& titles) {
    PersistedState state = PersistedState::initial();
    state.revision = revision;
    for (const auto& title : titles) {
        state.tasks.push_back(task(title));
    }
    return state;
}

} // namespace kestrelane::testing
