#include "store/TaskStore.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::TemporaryDirectory;

TEST(TaskStoreTests, FirstTransactionCreatesTheFileAtRevisionOne) {
    TemporaryDirectory dir;
    TaskStore store(LocalStore(dir / "Kestrelane" / "state.json"));
    const auto snapshot = store.transact(0, MutationSource::agent, "task.create", std::nullopt,
                                         Instant(5), [](PersistedState& state) {
                                             state.tasks.push_back(FocusTask::create(
                                                 {.title = "Write", .createdAt = Instant(5)}));
                                         });
    EXPECT_EQ(snapshot.revision, 1);
    EXPECT_EQ(store.store().load(), snapshot.state);
    EXPECT_FALSE(std::filesystem::exists(dir / "Kestrelane" / "State Backups"));
    EXPECT_THROW(store.transact(0, MutationSource::agent, "task.update", std::nullopt, Instant(6),
                                [](PersistedState&) {}),
                 TaskStoreError);
}

} // namespace
} // namespace kestrelane
