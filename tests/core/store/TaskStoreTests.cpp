#include "core/model/FocusTask.h"
#include "core/model/ProductivityValidationError.h"
#include "core/store/TaskStore.h"
#include "tests/core/store/StoreTesting.h"

#include <gtest/gtest.h>

#include <any>
#include <climits>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kestrelane {
namespace {

using testing::document;
using testing::entries;
using testing::readTextFile;
using testing::TemporaryDirectory;
using testing::writeTextFile;

// An error of the caller's own type, thrown through a transaction.
class CallerError : public GeneralError {
public:
    using GeneralError::GeneralError;
};

const TaskStore::Body unchanged = [](PersistedState&) {};

TEST(TaskStoreTests, FirstTransactionCreatesTheFileAtRevisionOne) {
    TemporaryDirectory dir;
    TaskStore store(LocalStore(dir / "Kestrelane" / "state.json"));
    const auto snapshot = store.transact(
        0, MutationSource::agent, "task.create", std::nullopt, Instant(5),
        [](PersistedState& state) {
            state.tasks.push_back(FocusTask::create({.title = "Write", .createdAt = Instant(5)}));
        });
    EXPECT_EQ(snapshot.revision, 1);
    EXPECT_EQ(store.store().load(), *snapshot.state);
    EXPECT_EQ(snapshot.state->groups, PersistedState::initial().groups);
    EXPECT_EQ(snapshot.state->auditEvents.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "Kestrelane" / "State Backups"));
    EXPECT_THROW(store.transact(0, MutationSource::agent, "task.update", std::nullopt, Instant(6),
                                unchanged),
                 TaskStoreError);
}

TEST(TaskStoreTests, TransactionRaisesTheRevisionAndRecordsTheEvent) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(12, {"Write", "Read"}));
    TaskStore store(local);
    const Uuid taskID = local.load().tasks[1].id;

    const auto snapshot = store.transact(
        12, MutationSource::user, "task.complete", taskID, Instant(1000.5),
        [&](PersistedState& state) { state.tasks[1].status = TaskStatus::completed; });

    EXPECT_EQ(snapshot.revision, 13);
    EXPECT_EQ(snapshot.state->revision, 13);
    EXPECT_EQ(local.load(), *snapshot.state);
    EXPECT_EQ(snapshot.state->tasks[1].status, TaskStatus::completed);
    ASSERT_EQ(snapshot.state->auditEvents.size(), 1u);
    const TaskAuditEvent& event = snapshot.state->auditEvents.back();
    EXPECT_EQ(event.action, "task.complete");
    EXPECT_EQ(event.source, MutationSource::user);
    EXPECT_EQ(event.taskID, taskID);
    EXPECT_EQ(event.timestamp, Instant(1000.5));
    EXPECT_EQ(entries(local.stateBackupsFolder()).size(), 1u);
}

TEST(TaskStoreTests, BodyThatChangesNothingStillRaisesTheRevision) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(4, {"Write"}));
    TaskStore store(local);
    for (const std::int64_t expected : {4, 5}) {
        const auto snapshot = store.transact(expected, MutationSource::agent, "proposals.generate",
                                             std::nullopt, Instant(9), unchanged);
        EXPECT_EQ(snapshot.revision, expected + 1);
        EXPECT_EQ(snapshot.state->auditEvents.size(), static_cast<std::size_t>(expected - 3));
        EXPECT_FALSE(snapshot.state->auditEvents.back().taskID);
        EXPECT_EQ(entries(local.stateBackupsFolder()).size(),
                  static_cast<std::size_t>(expected - 3));
    }
}

// Every failing transaction leaves the file byte for byte as it was, adds no
// state backup, and leaves the cache holding the document as stored.
TEST(TaskStoreTests, FailingTransactionsLeaveTheFileUntouched) {
    struct Case {
        std::string name;
        std::int64_t storedRevision;
        std::int64_t expectedRevision;
        TaskStore::Body body;
        std::function<void(const std::exception&)> check;
    };
    const auto blankTitle = [](PersistedState& state) { state.tasks[0].title = "  "; };
    const Case cases[] = {
        {"revision conflict", 13, 12, unchanged,
         [](const std::exception& thrown) {
             const auto* error = dynamic_cast<const TaskStoreError*>(&thrown);
             ASSERT_NE(error, nullptr);
             EXPECT_EQ(*error, TaskStoreError::revisionConflict(12, 13));
             EXPECT_EQ(error->message(),
                       "The task list changed. Refresh and try again (expected revision 12, "
                       "current 13).");
         }},
        {"the caller's own error passes through", 3, 3,
         [](PersistedState& state) {
             state.tasks.clear();
             throw CallerError("No task is currently active.");
         },
         [](const std::exception& thrown) {
             const auto* error = dynamic_cast<const CallerError*>(&thrown);
             ASSERT_NE(error, nullptr);
             EXPECT_EQ(error->message(), "No task is currently active.");
         }},
        {"a blank title", 3, 3, blankTitle,
         [](const std::exception& thrown) {
             const auto* error = dynamic_cast<const ProductivityValidationError*>(&thrown);
             ASSERT_NE(error, nullptr);
             EXPECT_EQ(*error, ProductivityValidationError::blankTitle());
         }},
        {"an estimate of a negative time", 3, 3,
         [](PersistedState& state) { state.tasks[0].estimatedMinutes = -1; },
         [](const std::exception& thrown) {
             EXPECT_EQ(dynamic_cast<const ProductivityValidationError&>(thrown),
                       ProductivityValidationError::invalidEstimate());
         }},
        // The largest revision cannot be raised: refused instead of wrapping.
        {"revision exhausted", INT64_MAX, INT64_MAX, blankTitle,
         [](const std::exception& thrown) {
             const auto* error = dynamic_cast<const TaskStoreError*>(&thrown);
             ASSERT_NE(error, nullptr);
             EXPECT_EQ(*error, TaskStoreError::revisionExhausted(INT64_MAX));
             EXPECT_EQ(error->kind(), TaskStoreError::Kind::revisionExhausted);
             EXPECT_EQ(error->message(), "The task list cannot record more changes (revision "
                                         "9223372036854775807).");
         }},
        {"a stale revision at the largest revision", INT64_MAX, 0, unchanged,
         [](const std::exception& thrown) {
             EXPECT_EQ(dynamic_cast<const TaskStoreError&>(thrown),
                       TaskStoreError::revisionConflict(0, INT64_MAX));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const LocalStore local(dir / "state.json");
        const PersistedState stored = document(c.storedRevision, {"Write"});
        local.save(stored);
        const std::string bytes = readTextFile(local.url());
        TaskStore store(local);

        try {
            store.transact(c.expectedRevision, MutationSource::agent, "task.update", std::nullopt,
                           Instant(7), c.body);
            ADD_FAILURE() << "committed";
        } catch (const std::exception& error) {
            c.check(error);
        }
        EXPECT_EQ(readTextFile(local.url()), bytes);
        EXPECT_FALSE(std::filesystem::exists(local.stateBackupsFolder()));
        EXPECT_TRUE(testing::lockIsFree(local.lockURL()));

        // With the file unreadable, the snapshot shows the cache: the stored
        // document, not the change that failed.
        writeTextFile(local.url(), "garbage");
        EXPECT_EQ(store.snapshot(), TaskStoreSnapshot(stored));
    }
}

TEST(TaskStoreTests, SnapshotsShareOneDocumentThatNoTransactionChanges) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(2, {"Write"}));
    TaskStore store(local);

    // Taking a snapshot copies nothing: every one of an unchanged file shares
    // the same document.
    const TaskStoreSnapshot before = store.snapshot();
    EXPECT_EQ(store.snapshot().state, before.state);
    const PersistedState kept = *before.state;

    const auto changed =
        store.transact(2, MutationSource::app, "task.update", std::nullopt, Instant(3),
                       [](PersistedState& state) { state.tasks[0].title = "Changed"; });
    // The document handed out before is as it was: the change worked on a
    // document of its own, which the store and its next snapshots now share.
    EXPECT_EQ(*before.state, kept);
    EXPECT_EQ(before.revision, 2);
    EXPECT_NE(changed.state, before.state);
    EXPECT_EQ(changed.state->tasks[0].title, "Changed");
    EXPECT_EQ(store.snapshot().state, changed.state);

    // A failing change leaves the shared document alone too.
    EXPECT_THROW(store.transact(3, MutationSource::app, "task.update", std::nullopt, Instant(4),
                                [](PersistedState& state) {
                                    state.tasks[0].title = "Lost";
                                    throw CallerError("no");
                                }),
                 CallerError);
    EXPECT_EQ(changed.state->tasks[0].title, "Changed");
    EXPECT_EQ(store.snapshot().state, changed.state);
}

// A snapshot's identity tells whether a later snapshot holds the very document
// it held, without keeping that document alive.
TEST(TaskStoreTests, ASnapshotsIdentityNamesItsDocumentAndKeepsNothingAlive) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(2, {"Write"}));
    TaskStore store(local);

    const SnapshotIdentity seen = store.snapshot().identity();
    EXPECT_EQ(store.snapshot().identity(), seen); // the file unchanged: the same snapshot
    EXPECT_NE(SnapshotIdentity(), seen);
    EXPECT_EQ(SnapshotIdentity(), SnapshotIdentity());

    // Equal content in a document of its own is another snapshot.
    const TaskStoreSnapshot copy(*store.snapshot().state);
    EXPECT_EQ(copy, store.snapshot());
    EXPECT_NE(copy.identity(), seen);

    // Holding only the identity, the next transaction finds no other holder
    // and changes the document in place; the identity then names no snapshot
    // the store hands out, not even one at the freed document's address.
    const FocusTask* const tasks = store.snapshot().state->tasks.data();
    const auto changed = store.transact(2, MutationSource::app, "task.update", std::nullopt,
                                        Instant(3), [](PersistedState&) {});
    EXPECT_EQ(changed.state->tasks.data(), tasks);
    EXPECT_NE(changed.identity(), seen);
    EXPECT_NE(store.snapshot().identity(), seen);
    EXPECT_EQ(store.snapshot().identity(), changed.identity());

    // A document that is gone names no later one either.
    const SnapshotIdentity gone = TaskStoreSnapshot(PersistedState::initial()).identity();
    EXPECT_NE(gone, SnapshotIdentity());
    EXPECT_NE(TaskStoreSnapshot(PersistedState::initial()).identity(), gone);

    // Every read of a missing file gives the one initial document, which is a
    // snapshot like any other (in a folder of its own: beside state backups a
    // missing file is no fresh start).
    TemporaryDirectory empty;
    TaskStore fresh(LocalStore(empty / "state.json"));
    EXPECT_EQ(fresh.snapshot().identity(), fresh.snapshot().identity());
    EXPECT_NE(fresh.snapshot().identity(), SnapshotIdentity());
}

// Nothing outside the store can hold a document without the store seeing it:
// neither a snapshot nor a read hands out a pointer that could be kept as a
// weak reference (which could hold the document again once the store found it
// free) or that aliases the document.
static_assert(!std::is_convertible_v<decltype(TaskStoreSnapshot::state),
                                     std::weak_ptr<const PersistedState>>);
static_assert(!std::is_convertible_v<decltype(TaskStoreSnapshot::state),
                                     std::shared_ptr<const PersistedState>>);
static_assert(!std::is_convertible_v<decltype(std::declval<LocalStore>().loadShared()),
                                     std::weak_ptr<const PersistedState>>);

// A transaction changes the loaded document where it lies, without a copy,
// only when nothing but the store holds it; anything else that holds it keeps
// seeing it as it was.
TEST(TaskStoreTests, ATransactionChangesTheDocumentInPlaceOnlyWhenNothingElseHoldsIt) {
    using Keep = std::function<std::any(const TaskStoreSnapshot&, const LocalStore&)>;
    const struct {
        const char* held;
        Keep keep; // kept until the transaction is over
        bool inPlace;
    } cases[] = {
        {"nothing", [](const TaskStoreSnapshot&, const LocalStore&) { return std::any(); }, true},
        {"the snapshot's identity",
         [](const TaskStoreSnapshot& snapshot, const LocalStore&) {
             return std::any(snapshot.identity());
         },
         true},
        {"the snapshot",
         [](const TaskStoreSnapshot& snapshot, const LocalStore&) { return std::any(snapshot); },
         false},
        {"the snapshot's document",
         [](const TaskStoreSnapshot& snapshot, const LocalStore&) {
             return std::any(snapshot.state);
         },
         false},
        {"a read of the local store",
         [](const TaskStoreSnapshot&, const LocalStore& local) {
             return std::any(local.loadShared());
         },
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.held);
        TemporaryDirectory dir;
        const LocalStore local(dir / "state.json");
        local.save(document(2, {"Write"}));
        TaskStore store(local);

        const PersistedState* document = nullptr;
        std::any kept;
        {
            const TaskStoreSnapshot before = store.snapshot();
            document = &*before.state;
            kept = test.keep(before, local);
        }
        const FocusTask* const tasks = document->tasks.data();
        const auto changed =
            store.transact(2, MutationSource::app, "task.update", std::nullopt, Instant(3),
                           [](PersistedState& state) { state.tasks[0].title = "Changed"; });
        EXPECT_EQ(changed.state->tasks[0].title, "Changed");
        // The tasks moved along with the document, or were copied beside it.
        EXPECT_EQ(changed.state->tasks.data() == tasks, test.inPlace);
        if (!test.inPlace) {
            ASSERT_EQ(document->tasks.size(), 1U);
            EXPECT_EQ(document->tasks[0].title, "Write");
        }
    }
}

// With no snapshot out, a transaction changes the loaded document itself; when
// it fails, the cache is read again from the file it left alone, and when even
// that fails, the store starts over from the initial document.
TEST(TaskStoreTests, AFailedChangeInPlaceTakesTheCacheBackToTheFile) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    const PersistedState stored = document(4, {"Write"});
    local.save(stored);
    TaskStore store(local);

    const auto failing = [&](bool spoilTheFile) {
        return [&, spoilTheFile](PersistedState& state) {
            state.tasks.clear();
            if (spoilTheFile) {
                writeTextFile(local.url(), "garbage");
            }
            throw CallerError("no");
        };
    };
    EXPECT_THROW(store.transact(4, MutationSource::app, "task.update", std::nullopt, Instant(5),
                                failing(false)),
                 CallerError);
    writeTextFile(local.url(), "garbage");
    EXPECT_EQ(store.snapshot(), TaskStoreSnapshot(stored));

    local.save(stored);
    EXPECT_THROW(store.transact(4, MutationSource::app, "task.update", std::nullopt, Instant(5),
                                failing(true)),
                 CallerError);
    EXPECT_EQ(store.snapshot(), TaskStoreSnapshot(PersistedState::initial()));
    EXPECT_EQ(readTextFile(local.url()), "garbage"); // and never written from it
    EXPECT_THROW(
        store.transact(0, MutationSource::app, "task.update", std::nullopt, Instant(5), unchanged),
        LocalStoreError);
}

TEST(TaskStoreTests, SnapshotsKeepTheLastDocumentWhileTheFileIsUnreadable) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(2, {"Write"}));
    TaskStore store(local);
    const auto saved =
        store.transact(2, MutationSource::app, "task.start", std::nullopt, Instant(3), unchanged);

    writeTextFile(local.url(), R"({"schemaVersion":2,"tasks":[)" + testing::storedTask("") + "]}");
    EXPECT_EQ(store.snapshot(), saved);
    EXPECT_THROW(
        store.transact(3, MutationSource::app, "task.start", std::nullopt, Instant(3), unchanged),
        LocalStoreError);

    local.save(document(8));
    EXPECT_EQ(store.snapshot().revision, 8);
}

TEST(TaskStoreTests, RecoveryStoreNeverOverwritesAnUnreadableFile) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    const std::string garbage = R"({"schemaVersion":2,"tasks":7})";
    writeTextFile(local.url(), garbage);

    PersistedState recovery = PersistedState::initial();
    TaskStore store(local, recovery);
    EXPECT_EQ(store.snapshot(), TaskStoreSnapshot(recovery));
    for (const std::int64_t expected : {0, 1}) {
        try {
            store.transact(expected, MutationSource::user, "task.create", std::nullopt, Instant(1),
                           unchanged);
            ADD_FAILURE() << "committed over an unreadable file";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.kind(), LocalStoreError::Kind::unreadable);
        }
    }
    EXPECT_EQ(readTextFile(local.url()), garbage);
    EXPECT_FALSE(std::filesystem::exists(local.stateBackupsFolder()));

    // Once the file reads again, the store works on it, not on the recovery document.
    writeTextFile(local.url(), R"({"schemaVersion":2,"revision":6})");
    EXPECT_EQ(store.snapshot().revision, 6);
    EXPECT_EQ(
        store.transact(6, MutationSource::user, "task.create", std::nullopt, Instant(1), unchanged)
            .revision,
        7);
}

TEST(TaskStoreTests, OpeningFailsOnAFileItCannotRead) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    writeTextFile(local.url(), R"({"schemaVersion":3})");
    try {
        TaskStore store(local);
        ADD_FAILURE() << "opened";
    } catch (const LocalStoreError& error) {
        EXPECT_EQ(error, LocalStoreError::unsupportedSchema(3));
    }
}

} // namespace
} // namespace kestrelane
