// kestrelanectl killed with SIGKILL at random moments while it changes the
// state file: whatever moment it dies at, the file still loads, its revision
// never goes backwards, and every state backup is a whole earlier version.

#include "core/model/FocusTask.h"
#include "core/store/LocalStore.h"
#include "tests/cli/AgentToolHarness.h"
#include "tests/testing/TestSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <unordered_set>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

using testing::AgentToolHarness;
using testing::envelope;
using testing::readTextFile;

using Clock = std::chrono::steady_clock;

// A document large enough that a save takes a while to write.
PersistedState seededDocument() {
    PersistedState state = PersistedState::initial();
    for (int n = 0; n < 150; ++n) {
        state.tasks.push_back(FocusTask::create({.title = "Seeded task " + std::to_string(n),
                                                 .notes = std::string(200, 'n'),
                                                 .manualPosition = n,
                                                 .createdAt = Instant(794700000 + n)}));
    }
    for (int n = 0; n < 1500; ++n) {
        state.auditEvents.push_back({.id = Uuid::random(),
                                     .timestamp = Instant(794700000 + n),
                                     .source = MutationSource::agent,
                                     .action = "task.create",
                                     .taskID = state.tasks[n % 150].id});
    }
    state.revision = 1500;
    return state;
}

TEST(KilledWritersTests, AKillAtAnyMomentLeavesALoadableFileAndWholeBackups) {
    AgentToolHarness tool;
    tool.writeState(seededDocument());
    const std::string taskID = tool.load().tasks.front().id.text();

    std::unordered_set<std::size_t> versionsSeen;
    const auto remember = [&](const std::string& text) {
        versionsSeen.insert(std::hash<std::string>{}(text));
    };
    remember(readTextFile(tool.stateFile()));
    std::int64_t revision = tool.load().revision;
    bool taskActive = false;

    // Task changes and focus changes in turn, each sent with the stored
    // revision so that every run that is not killed saves.
    const auto mutation = [&](int n) {
        const std::string name = std::to_string(n);
        switch (n % 3) {
        case 0:
            return envelope("tasks.create", revision, R"({"title":"Killed )" + name + R"("})");
        case 1:
            return envelope("tasks.update", revision,
                            R"({"task_id":")" + taskID + R"(","title":"Renamed )" + name + R"("})");
        default:
            return taskActive
                       ? envelope("tasks.pause", revision)
                       : envelope("tasks.start", revision, R"({"task_id":")" + taskID + R"("})");
        }
    };

    // How long a whole run takes here, so kills land all over it.
    const auto started = Clock::now();
    const auto whole = tool.command(mutation(0));
    ASSERT_TRUE(whole.ok);
    const auto runTime =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    revision = *whole.revision;
    remember(readTextFile(tool.stateFile()));

    // Kills are drawn within the quickest whole run seen so far, so that a
    // slow first run on a busy machine does not leave every later run to
    // finish before its kill.
    const std::uint32_t seed = testing::testSeed();
    SCOPED_TRACE("KESTRELANE_TEST_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    long quickestMs = std::max<long>(runTime.count() / 1000, 1);
    int killed = 0;
    std::set<std::string> backupsChecked;
    const auto deadline = Clock::now() + std::chrono::seconds(4);
    for (int n = 1; n <= 60 && (Clock::now() < deadline || killed == 0); ++n) {
        const auto delay =
            std::chrono::milliseconds(std::uniform_int_distribution<long>(0, quickestMs)(random));
        const auto runStarted = Clock::now();
        const auto run = tool.run(mutation(n), delay);
        if (run.signal != SIGKILL) {
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - runStarted);
            quickestMs = std::clamp<long>(took.count(), 1, quickestMs);
        }
        SCOPED_TRACE("run " + std::to_string(n) + ", killed after " +
                     std::to_string(delay.count()) + " ms");
        EXPECT_EQ(run.errors, "");
        if (run.signal == SIGKILL) {
            ++killed;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.output;
        }

        // The file loads, and holds the revision before the run or the one after.
        const std::string text = readTextFile(tool.stateFile());
        std::int64_t stored = 0;
        ASSERT_NO_THROW({
            const PersistedState state = LocalStore(tool.stateFile()).load();
            stored = state.revision;
            taskActive =
                std::any_of(state.tasks.begin(), state.tasks.end(),
                            [](const FocusTask& t) { return t.status == TaskStatus::active; });
        });
        EXPECT_GE(stored, revision);
        EXPECT_LE(stored, revision + 1);
        if (run.exitCode == 0) {
            EXPECT_EQ(stored, revision + 1) << run.output;
        }
        revision = stored;
        remember(text);

        // Every new backup (so the newest too) is a copy of a version the
        // file really held; a copy cut short stays a temporary file. Backups
        // are never rewritten, so each is checked once.
        for (const auto& entry : fs::directory_iterator(tool.stateBackupsFolder())) {
            if (entry.path().extension() != ".json") {
                EXPECT_EQ(entry.path().extension(), ".tmp") << entry.path();
                continue;
            }
            if (!backupsChecked.insert(entry.path().filename().string()).second) {
                continue;
            }
            const std::string backup = readTextFile(entry.path());
            EXPECT_TRUE(versionsSeen.contains(std::hash<std::string>{}(backup)))
                << entry.path() << " is no version the state file held";
            EXPECT_NO_THROW(LocalStore(entry.path()).load()) << entry.path();
        }
    }
    EXPECT_GT(killed, 0) << "no run was killed: the test proved nothing";
}

} // namespace
} // namespace kestrelane
