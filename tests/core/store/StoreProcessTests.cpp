// Real processes on one state file, as the app and the command-line tool run.
// Children are forked, do their work with the stores and end with _exit.

#include "core/model/FocusTask.h"
#include "core/store/TaskStore.h"
#include "tests/core/store/StoreTesting.h"
#include "tests/testing/LockHolder.h"
#include "tests/testing/TestSeed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <thread>

namespace kestrelane {
namespace {

using testing::document;
using testing::entries;
using testing::exitStatus;
using testing::runInChild;
using testing::TemporaryDirectory;

// Children wait on this until the parent opens it, so that they start together.
class StartGate {
public:
    // The pipe is made before any child is forked, so every child inherits both ends; a read on it
    // returns end of file only once every copy of the write end is closed.
    StartGate() {
        if (::pipe(fds_) != 0) {
            throw std::runtime_error("pipe failed");
        }
    }
    ~StartGate() {
        closeEnd(fds_[0]);
        closeEnd(fds_[1]);
    }
    // Each child first closes its own inherited write end, or that copy alone would keep the pipe
    // open and the read would block forever. Nothing is ever written, so the read ends only at end
    // of file, once the parent has also called open; EINTR restarts it.
    void wait() {
        closeEnd(fds_[1]);
        char byte = 0;
        while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // Closing the parent's write end releases every child that has already closed its own copy. A
    // child that reaches wait later returns at once.
    void open() { closeEnd(fds_[1]); }

private:
    // Setting the end to -1 after closing lets wait, open and the destructor each call this
    // without closing a descriptor twice.
    static void closeEnd(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // -1 marks an end that is already closed.
    int fds_[2] = {-1, -1};
};

// Number of children each concurrent test forks.
constexpr int writers = 2;

TEST(StoreProcessTests, TwoWritersLoseNoTransaction) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(0));
    constexpr int perWriter = 15;

    StartGate gate;
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        children.push_back(runInChild([&] {
            gate.wait();
            TaskStore store(local);
            for (int n = 0; n < perWriter; ++n) {
                // On revisionConflict the child reads the revision again and retries. After 1000
                // attempts it exits with 3, and any other store error exits with 2. This lets the
                // parent tell these cases apart from success (0) and from a stray throw (99 from
                // runInChild).
                for (int attempt = 0;; ++attempt) {
                    if (attempt == 1000) {
                        return 3;
                    }
                    const auto expected = store.snapshot().revision;
                    try {
                        store.transact(expected, MutationSource::agent, "task.create", std::nullopt,
                                       Instant(n), [&](PersistedState& state) {
                                           // Titles such as "0-7" and "1-7" differ between
                                           // writers, so the set below can only reach 30 if no
                                           // commit replaced another's task.
                                           state.tasks.push_back(testing::task(
                                               std::to_string(writer) + "-" + std::to_string(n)));
                                       });
                        break;
                    } catch (const TaskStoreError& error) {
                        if (error.kind() != TaskStoreError::Kind::revisionConflict) {
                            return 2;
                        }
                    }
                }
            }
            return 0;
        }));
    }
    gate.open();
    for (const pid_t child : children) {
        EXPECT_EQ(exitStatus(child), 0);
    }

    const PersistedState state = local.load();
    // With 2 writers of 15 commits each, starting from revision 0, every commit must add exactly
    // one revision, one audit event and one backup: 30 of each.
    EXPECT_EQ(state.revision, writers * perWriter);
    EXPECT_EQ(state.auditEvents.size(), static_cast<std::size_t>(writers * perWriter));
    std::set<std::string> titles;
    for (const auto& task : state.tasks) {
        titles.insert(task.title);
    }
    EXPECT_EQ(titles.size(), static_cast<std::size_t>(writers * perWriter));
    EXPECT_EQ(entries(local.stateBackupsFolder()).size(),
              static_cast<std::size_t>(writers * perWriter));
}

// Locked updates (no revision check) rely on the lock alone.
TEST(StoreProcessTests, LockedUpdatesFromTwoProcessesAllCount) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(0));
    constexpr int perWriter = 25;

    StartGate gate;
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        children.push_back(runInChild([&] {
            gate.wait();
            for (int n = 0; n < perWriter; ++n) {
                // No expected revision is checked here. Without the lock serialising each
                // read-modify-write, two concurrent increments could read the same value and one
                // would be lost.
                local.updateAtomically(
                    [](PersistedState& state) { ++state.preferences.dailyCapacityMinutes; });
            }
            return 0;
        }));
    }
    gate.open();
    for (const pid_t child : children) {
        EXPECT_EQ(exitStatus(child), 0);
    }
    // The test relies on the initial document holding 480. Two writers adding 25 each must give
    // exactly 530.
    EXPECT_EQ(local.load().preferences.dailyCapacityMinutes, 480 + writers * perWriter);
}

// Two programs transact with the same expected revision at once: the first
// to take the lock commits, the other waits for it and gets the conflict
// naming the new current revision.
TEST(StoreProcessTests, StaleExpectedRevisionGetsTheConflict) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(3, {"Write"}));
    // Exit statuses: 0 for a commit and 10 for the exact expected conflict. Any other
    // TaskStoreError gives 2, and any other exception gives 99 through runInChild.
    constexpr int committed = 0;
    constexpr int conflicted = 10;

    StartGate gate;
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        children.push_back(runInChild([&] {
            gate.wait();
            TaskStore store(local);
            try {
                // Both children expect revision 3, the revision of the saved document, so only the
                // first to take the lock can match it.
                store.transact(3, MutationSource::agent, "task.update", std::nullopt,
                               Instant(writer), [&](PersistedState& state) {
                                   state.tasks[0].notes = "writer " + std::to_string(writer);
                                   // Holds the lock a while, so the other writer waits on it.
                                   ::usleep(50'000);
                               });
                return committed;
            } catch (const TaskStoreError& error) {
                // The first commit moves the revision to 4, so the loser must report expected 3
                // and current 4, with exactly this message.
                const bool expected =
                    error == TaskStoreError::revisionConflict(3, 4) &&
                    error.message() ==
                        "The task list changed. Refresh and try again (expected revision 3, "
                        "current 4).";
                return expected ? conflicted : 2;
            }
        }));
    }
    gate.open();
    std::multiset<int> results;
    for (const pid_t child : children) {
        results.insert(exitStatus(child));
    }
    // Exactly one child committed and exactly one saw the conflict.
    EXPECT_EQ(results, (std::multiset<int>{committed, conflicted}));

    const PersistedState state = local.load();
    // One commit means revision 4 and a single audit event. Either child may have won the lock, so
    // both notes are accepted.
    EXPECT_EQ(state.revision, 4);
    EXPECT_EQ(state.auditEvents.size(), 1u);
    const std::string notes = state.tasks[0].notes;
    EXPECT_TRUE(notes == "writer 0" || notes == "writer 1") << notes;
}

// A writer killed at any moment of a save leaves a state file that loads and
// is one of the documents it alternates between, and the kernel frees its lock.
TEST(StoreProcessTests, KilledWriterLeavesTheOldOrTheNewDocument) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    std::vector<std::string> titles;
    // 300 long titles make each save take a measurable time, so a random kill can fall in the
    // middle of one.
    for (int n = 0; n < 300; ++n) {
        titles.push_back("Task " + std::to_string(n) + " with a title of some length");
    }
    const PersistedState first = document(1, titles);
    const PersistedState second = document(2, titles);

    // Kills land within the first few saves of each writer, whatever this
    // machine's speed. A save keeps its backup only once the new file is on
    // disk: while no writer has got that far (a busy machine), the kills
    // wait longer.
    const auto started = std::chrono::steady_clock::now();
    local.save(second);
    local.save(first);
    // Average time of one save, measured on this machine.
    const auto saveTime = (std::chrono::steady_clock::now() - started) / 2;
    // The first kill window spans about three saves.
    auto window = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3);
    // The backup count grows only after some child's save has fully written a new file. This is
    // what goOn and the window widening below watch.
    const std::size_t backupsBefore = entries(local.stateBackupsFolder()).size();

    // The seed is printed with any failure so the same kill delays can be replayed.
    const std::uint32_t seed = testing::testSeed();
    SCOPED_TRACE("KESTRELANE_TEST_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    // Kills go on until 3 seconds have passed. While no child has yet added a backup, they
    // continue for up to 15 seconds more. There are never more than 60 kills.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const auto lastChance = deadline + std::chrono::seconds(15);
    const auto goOn = [&] {
        const auto now = std::chrono::steady_clock::now();
        return now < deadline ||
               (now < lastChance && entries(local.stateBackupsFolder()).size() == backupsBefore);
    };
    for (int kill = 0; kill < 60 && goOn(); ++kill) {
        // The child writes one byte once it is running, so the random delay is measured from the
        // start of its saves, not from the fork.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = runInChild([&] {
            ::close(ready[0]);
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) {
                return 2;
            }
            // The loop never ends on its own: only SIGKILL stops the child, and any other ending
            // fails the check below.
            for (;;) {
                local.save(second);
                local.save(first);
            }
            return 0;
        });
        ::close(ready[1]);
        char byte = 0;
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        ASSERT_GT(child, 0);
        // Uniform delay from 0 up to the current window, in microseconds.
        std::uniform_int_distribution<std::int64_t> delay(0, window.count());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped on its own with status " << status;

        PersistedState loaded;
        // After each kill the file must still parse and equal one of the two alternating
        // documents, never a mix or a truncation.
        ASSERT_NO_THROW(loaded = local.load()) << "after kill " << kill;
        ASSERT_TRUE(loaded == first || loaded == second) << "after kill " << kill;
        // No new backup means every kill came before a save completed, so the window doubles,
        // capped at one second. For example, 300 µs becomes 600, then 1200.
        if (entries(local.stateBackupsFolder()).size() == backupsBefore) {
            window = std::min(window * 2, std::chrono::microseconds(std::chrono::seconds(1)));
        }
    }
    // More than one entry shows that some child's save did complete.
    EXPECT_GT(entries(local.stateBackupsFolder()).size(), 1u) << "the writers never saved";
}

// The kernel frees the lock of a writer that dies while holding it.
TEST(StoreProcessTests, KilledLockHolderFreesTheLock) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);
    // The child takes the lock and keeps it until it is killed.
    const pid_t child = runInChild([&] {
        ::close(locked[0]);
        local.withExclusiveLock([&] {
            const char byte = 1;
            (void)!::write(locked[1], &byte, 1);
            // pause never returns here, so the lock stays held inside withExclusiveLock.
            for (;;) {
                ::pause();
            }
        });
        return 0;
    });
    ::close(locked[1]);
    char byte = 0;
    // Blocks until the child holds the lock.
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ::close(locked[0]);
    EXPECT_FALSE(testing::lockIsFree(local.lockURL()));
    ::kill(child, SIGKILL);
    // -1 because the child ended by a signal, not by exiting.
    EXPECT_EQ(exitStatus(child), -1);
    EXPECT_TRUE(testing::lockIsFree(local.lockURL()));
}

// A lock held by another process for longer than the bound (a writer
// stopped in the middle of its transaction) makes every locked operation give
// up with lockBusy and change nothing; reads, which take no lock, go on. Once
// the holder lets go, the same operations succeed.
TEST(StoreProcessTests, ALockHeldElsewhereIsWaitedForAtMostTheBound) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(3, {"Kept"}));
    // The file's bytes and backup list are taken before the lock is held, to prove that the failed
    // operations change neither.
    const std::string bytes = testing::readTextFile(local.url());
    const std::vector<std::string> backups = entries(local.stateBackupsFolder());

    std::vector<bool> told;
    // A 20 ms bound keeps each give-up quick. onWaiting records each report it receives.
    const LocalStore waiting = local.withLockWait(
        {.bound = std::chrono::milliseconds(20), .onWaiting = [&](bool w) { told.push_back(w); }});
    TaskStore tasks(waiting);
    struct Case {
        std::string name;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"update",
         [&] { waiting.updateAtomically([](PersistedState& state) { state.groups.clear(); }); }},
        {"transaction",
         [&] {
             tasks.transact(
                 3, MutationSource::agent, "create", std::nullopt, Instant(5),
                 [](PersistedState& state) { state.tasks.push_back(testing::task("New")); });
         }},
        {"migration", [&] { waiting.migrateToCurrentSchema(); }},
    };

    // The lock stays held until release below, so every case in the first loop finds it taken.
    testing::LockHolder holder(local.lockURL());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        try {
            c.operation();
            ADD_FAILURE() << "the operation did not give up";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.kind(), LocalStoreError::Kind::lockBusy);
            EXPECT_EQ(error.message(), "The Kestrelane data file is in use by another Kestrelane "
                                       "program. Try again in a moment.");
        }
        // One report that waiting started, then one that it ended, for each operation.
        EXPECT_EQ(told, (std::vector<bool>{true, false}));
        EXPECT_EQ(testing::readTextFile(local.url()), bytes);
        EXPECT_EQ(entries(local.stateBackupsFolder()), backups);
    }
    // load takes no lock and still reads the document while the lock is held.
    EXPECT_EQ(waiting.load(), document(3, {"Kept"}));
    EXPECT_EQ(tasks.snapshot().state->revision, 3);

    holder.release();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        c.operation();
        EXPECT_TRUE(told.empty()) << "a free lock is no wait";
    }
    // The transaction expected revision 3 and still committed after the update ran, so only the
    // transaction raised the revision: 3 becomes 4.
    EXPECT_EQ(local.load().revision, 4);
}

// A program that quits stops waiting at once, however long the bound.
TEST(StoreProcessTests, AStopEndsTheWaitForTheLock) {
    TemporaryDirectory dir;
    const LocalStore local(dir / "state.json");
    local.save(document(3));
    testing::LockHolder holder(local.lockURL());
    std::stop_source quitting;
    // With a 24-hour bound, only the stop can end the wait. The stop is requested as soon as
    // waiting is reported to start.
    const LocalStore waiting = local.withLockWait({.bound = std::chrono::hours(24),
                                                   .onWaiting =
                                                       [&](bool started) {
                                                           if (started) {
                                                               quitting.request_stop();
                                                           }
                                                       },
                                                   .stop = quitting.get_token()});
    bool ran = false;
    // The wait ends with LocalStoreError, and the locked work never runs.
    EXPECT_THROW(waiting.withExclusiveLock([&] { ran = true; }), LocalStoreError);
    EXPECT_FALSE(ran);
    EXPECT_EQ(local.load(), document(3));
}

} // namespace
} // namespace kestrelane
