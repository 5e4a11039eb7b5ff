// What kestrelanectl leaves in the data folder: private files whatever the
// umask, an older installation narrowed, no debris after killed runs, a
// bounded "State Backups" whose copies are never the live file, and a state
// file that is a symbolic link kept as one.

#include "core/agent/AgentResponses.h"
#include "core/model/FocusTask.h"
#include "core/store/LocalStore.h"
#include "core/support/Files.h"
#include "tests/cli/AgentToolHarness.h"
#include "tests/testing/NotRunHere.h"
#include "tests/testing/OddFiles.h"
#include "tests/testing/OtherAccount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

using testing::AgentToolHarness;
using testing::envelope;
using testing::folderEntries;
using testing::permissions;
using testing::readTextFile;
using testing::ScopedUmask;
using testing::writeTextFile;

std::string create(std::int64_t revision, const std::string& title) {
    return envelope("tasks.create", revision, R"({"title":")" + title + R"("})");
}

int temporaryFilesIn(const fs::path& folder) {
    int count = 0;
    for (const auto& name : folderEntries(folder)) {
        count += AtomicFileWriter::destinationNameOf(name) ? 1 : 0;
    }
    return count;
}

// Measured before: 0644 files in 0755 folders under the usual umask, so any
// account could read every task.
TEST(DataFolderTests, EverythingTheToolWritesIsPrivateUnderTheUsualUmask) {
    const ScopedUmask umask(022); // the tool inherits it
    AgentToolHarness tool;
    ASSERT_TRUE(tool.command(create(0, "First")).ok);
    ASSERT_TRUE(tool.command(create(1, "Second")).ok);

    EXPECT_EQ(permissions(tool.root() / "data"), 0700u);
    EXPECT_EQ(permissions(tool.dataFolder()), 0700u);
    EXPECT_EQ(permissions(tool.stateFile()), 0600u);
    EXPECT_EQ(permissions(tool.dataFolder() / "state.json.lock"), 0600u);
    EXPECT_EQ(permissions(tool.stateBackupsFolder()), 0700u);
    const auto backups = folderEntries(tool.stateBackupsFolder());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(permissions(tool.stateBackupsFolder() / backups[0]), 0600u);
}

TEST(DataFolderTests, TheNextSaveNarrowsAnOlderInstallation) {
    AgentToolHarness tool;
    ASSERT_TRUE(tool.command(create(0, "First")).ok);
    ASSERT_TRUE(tool.command(create(1, "Second")).ok);
    const fs::path backup = tool.stateBackupsFolder() / folderEntries(tool.stateBackupsFolder())[0];
    writeTextFile(tool.dataFolder() / "Backups" / "hosts-1.backup", "127.0.0.1 localhost\n");
    for (const auto& folder :
         {tool.dataFolder(), tool.stateBackupsFolder(), tool.dataFolder() / "Backups"}) {
        ::chmod(folder.c_str(), 0755);
    }
    for (const auto& file :
         {tool.stateFile(), backup, tool.dataFolder() / "Backups" / "hosts-1.backup"}) {
        ::chmod(file.c_str(), 0644);
    }

    ASSERT_TRUE(tool.command(create(2, "Third")).ok);

    EXPECT_EQ(permissions(tool.dataFolder()), 0700u);
    EXPECT_EQ(permissions(tool.stateFile()), 0600u);
    EXPECT_EQ(permissions(tool.stateBackupsFolder()), 0700u);
    for (const auto& name : folderEntries(tool.stateBackupsFolder())) {
        EXPECT_EQ(permissions(tool.stateBackupsFolder() / name), 0600u) << name;
    }
    EXPECT_EQ(permissions(tool.dataFolder() / "Backups"), 0700u);
    EXPECT_EQ(permissions(tool.dataFolder() / "Backups" / "hosts-1.backup"), 0600u);
}

// Measured before: 20 runs killed during saves of a large state left 11
// temporary files behind for good. The next run that saves sweeps them.
TEST(DataFolderTests, KilledRunsLeaveNoTemporaryFileAfterTheNextSave) {
    AgentToolHarness tool;
    PersistedState seeded = PersistedState::initial();
    for (int n = 0; n < 400; ++n) {
        seeded.tasks.push_back(FocusTask::create({.title = "Seeded task " + std::to_string(n),
                                                  .notes = std::string(400, 'n'),
                                                  .manualPosition = n,
                                                  .createdAt = Instant(794700000 + n)}));
    }
    tool.writeState(seeded);

    // Runs killed at random moments of their save; then, to be sure there is
    // debris whatever the timing, writers killed in the middle of a write.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(tool.command(create(0, "Timed")).ok);
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::int64_t revision = 1;
    for (int n = 0; n < 12; ++n) {
        const auto delay = std::chrono::milliseconds(whole.count() * (n + 1) / 13);
        const auto run = tool.run(create(revision, "Killed " + std::to_string(n)), delay);
        revision = tool.load().revision;
        EXPECT_TRUE(run.signal == SIGKILL || run.exitCode == 0) << run.output;
    }
    testing::leaveKilledWritersDebris(tool.stateFile());
    testing::leaveKilledWritersDebris(tool.stateBackupsFolder() /
                                      ("state-" + Uuid::random().text() + ".json"));
    ASSERT_GT(temporaryFilesIn(tool.dataFolder()) + temporaryFilesIn(tool.stateBackupsFolder()), 1);

    ASSERT_TRUE(tool.command(create(revision, "After")).ok);

    EXPECT_EQ(temporaryFilesIn(tool.dataFolder()), 0);
    EXPECT_EQ(temporaryFilesIn(tool.stateBackupsFolder()), 0);
    EXPECT_EQ(tool.load().revision, revision + 1);
}

// An agent that saves all day cannot fill the disk: a save keeps the newest
// hundred copies and one for each of the thirty days before.
TEST(DataFolderTests, StateBackupsStayBounded) {
    AgentToolHarness tool;
    ASSERT_TRUE(tool.command(create(0, "First")).ok);
    // 160 copies from earlier runs, one every nine hours back from now.
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    for (int n = 1; n <= 160; ++n) {
        const fs::path path =
            tool.stateBackupsFolder() / ("state-" + Uuid::random().text() + ".json");
        writeTextFile(path, "{\"planted\":" + std::to_string(n) + "}");
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = now - n * 9 * 3600;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    const std::string previous = readTextFile(tool.stateFile());

    ASSERT_TRUE(tool.command(create(1, "Second")).ok);

    const auto backups = folderEntries(tool.stateBackupsFolder());
    EXPECT_LE(backups.size(), 130u);
    EXPECT_GE(backups.size(), 100u);
    // The newest copy is the version the save replaced.
    fs::path newest;
    fs::file_time_type newestTime;
    for (const auto& name : backups) {
        const auto time = fs::last_write_time(tool.stateBackupsFolder() / name);
        if (newest.empty() || time > newestTime) {
            newest = tool.stateBackupsFolder() / name;
            newestTime = time;
        }
    }
    EXPECT_EQ(readTextFile(newest), previous);
}

// The size and hash of every state backup's bytes, by name (short enough to
// show when they differ).
std::map<std::string, std::pair<std::size_t, std::size_t>>
backupDigests(const AgentToolHarness& tool) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> bytes;
    for (const auto& name : folderEntries(tool.stateBackupsFolder())) {
        const std::string text = readTextFile(tool.stateBackupsFolder() / name);
        bytes[name] = {text.size(), std::hash<std::string>{}(text)};
    }
    return bytes;
}

// Measured before: three creates, then a create under a file-size limit, and
// state.json and the newest backup were one file (and the tool died of
// SIGXFSZ): an edit of state.json in place changed that backup as well, and
// the version it held was nowhere any more.
TEST(DataFolderTests, ACreateCutShortByAFileSizeLimitLeavesNoBackupThatIsTheStateFile) {
    const fs::path prlimit = "/usr/bin/prlimit";
    if (::access(prlimit.c_str(), X_OK) != 0) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::toolMissing,
                                            "needs " + prlimit.string());
    }
    AgentToolHarness tool;
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(tool.command(create(n, "Task " + std::to_string(n))).ok);
    }
    const std::string state = readTextFile(tool.stateFile());
    ASSERT_GT(state.size(), 1024u);
    const auto backups = backupDigests(tool);

    const auto run = tool.runThrough({prlimit.string(), "--fsize=1024", "--"}, create(3, "Cut"));

    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exitCode, 0) << "ended by signal " << run.signal;
    if (run.exitCode == 0) {
        EXPECT_EQ(testing::errorCode(AgentResponseEnvelope::parse(run.output)), "operation_failed");
    }
    EXPECT_EQ(readTextFile(tool.stateFile()), state);
    EXPECT_EQ(backupDigests(tool), backups);
    for (const auto& name : folderEntries(tool.stateBackupsFolder())) {
        EXPECT_FALSE(fs::equivalent(tool.stateBackupsFolder() / name, tool.stateFile())) << name;
    }
    writeTextFile(tool.stateFile(), "edited in place");
    EXPECT_EQ(backupDigests(tool), backups);
}

// Before, a link to a drive that is not mounted read as no data yet
// (revision 0), and the next create wrote a new file in its place.
TEST(DataFolderTests, AStateFileLinkThatLeadsNowhereIsRefusedAndKept) {
    AgentToolHarness tool;
    const fs::path drive = tool.root() / "drive" / "Kestrelane.json";
    fs::create_directories(tool.dataFolder());
    fs::create_symlink(drive, tool.stateFile());
    for (const auto& input : {envelope("tasks.list"), create(0, "Lost")}) {
        const auto run = tool.run(input);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.output, testing::refusalLine());
        EXPECT_EQ(run.errors, testing::stateFileRefusalErrors(tool));
        EXPECT_NE(run.errors, "");
    }
    EXPECT_EQ(fs::read_symlink(tool.stateFile()), drive);
    EXPECT_FALSE(fs::exists(tool.root() / "drive"));
    auto names = folderEntries(tool.dataFolder());
    std::erase(names, "state.json.lock");
    EXPECT_EQ(names, std::vector<std::string>{"state.json"});
}

// Before, every save replaced the link with a plain file, so the file the
// user linked to silently stopped receiving saves.
TEST(DataFolderTests, CreatesThroughAStateFileLinkKeepTheLinkAndTheFilesMode) {
    const ScopedUmask umask(022);
    AgentToolHarness tool;
    ASSERT_TRUE(tool.command(create(0, "First")).ok);
    const fs::path drive = tool.root() / "drive";
    fs::create_directories(drive);
    ::chmod(drive.c_str(), 0755);
    fs::rename(tool.stateFile(), drive / "Kestrelane.json");
    ::chmod((drive / "Kestrelane.json").c_str(), 0644);
    fs::create_symlink(drive / "Kestrelane.json", tool.stateFile());
    const auto backupsBefore = folderEntries(tool.stateBackupsFolder()).size();

    ASSERT_TRUE(tool.command(create(1, "Second")).ok);
    ASSERT_TRUE(tool.command(create(2, "Third")).ok);

    EXPECT_EQ(fs::read_symlink(tool.stateFile()), drive / "Kestrelane.json");
    EXPECT_EQ(LocalStore(drive / "Kestrelane.json").load().tasks.size(), 3u);
    EXPECT_EQ(permissions(drive / "Kestrelane.json"), 0644u);
    EXPECT_EQ(permissions(drive), 0755u);
    EXPECT_EQ(folderEntries(drive), std::vector<std::string>{"Kestrelane.json"});
    EXPECT_EQ(folderEntries(tool.stateBackupsFolder()).size(), backupsBefore + 2);
}

// Before, with XDG_DATA_HOME in a folder every account may use, another
// account that made "Kestrelane" first (mode 0777) and linked state.json to
// a file of its own had the tool list its planted task, take the user's next
// task into its world-readable file and leave a file of its own in "State
// Backups". Now the tool reads and writes nothing there and says so.
TEST(DataFolderTests, ADataFolderThatAnotherAccountMadeFirstIsNotUsed) {
    if (!testing::canActAsOtherAccount()) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded,
                                            "only root can act as another account");
    }
    AgentToolHarness tool;
    ::chmod(tool.root().c_str(), 0755);
    const fs::path shared = tool.root() / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    tool.setEnvironment("XDG_DATA_HOME", shared.string());
    const fs::path data = shared / "Kestrelane";
    const fs::path planted = shared / "planted.json";
    const std::string plantedText = R"({"schemaVersion":2,"revision":7,"tasks":[]})";
    ASSERT_TRUE(testing::plantForeignDataFolder(data, planted, plantedText));

    for (const auto& input : {envelope("tasks.list"), create(7, "Mine")}) {
        const auto answer = tool.command(input);
        EXPECT_FALSE(answer.ok);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->code, "operation_failed");
        EXPECT_EQ(answer.error->message, agent::messages::dataFolderNotPrivate);
        EXPECT_FALSE(answer.revision);
    }
    EXPECT_EQ(readTextFile(planted), plantedText);
    EXPECT_EQ(folderEntries(data), std::vector<std::string>{"state.json"});
}

// Before, a state.json removed beside a hundred state backups read as a new
// user's empty list, and the next create wrote a new file at revision 1 over
// the lost data's place. Now every command says the file is missing, and
// nothing is written until the user decides in the app.
TEST(DataFolderTests, AStateFileGoneBesideItsBackupsIsNoFreshStart) {
    AgentToolHarness tool;
    ASSERT_TRUE(tool.command(create(0, "First")).ok);
    ASSERT_TRUE(tool.command(create(1, "Second")).ok);
    fs::remove(tool.stateFile());
    const auto backups = folderEntries(tool.stateBackupsFolder());

    for (const auto& input : {envelope("tasks.list"), create(0, "Fresh"), create(2, "Third")}) {
        const auto answer = tool.command(input);
        EXPECT_FALSE(answer.ok);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->code, "operation_failed");
        EXPECT_EQ(answer.error->message, agent::messages::dataFileMissing);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(tool.stateFile())));
    EXPECT_EQ(folderEntries(tool.stateBackupsFolder()), backups);

    // A first run, with no data folder at all, still starts afresh.
    AgentToolHarness fresh;
    EXPECT_TRUE(fresh.command(create(0, "First")).ok);
}

} // namespace
} // namespace kestrelane
