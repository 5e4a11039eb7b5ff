// The state file's folder stays private and tidy: modes set when files are
// made (whatever the umask), an older installation narrowed by the next save,
// the debris of killed writers swept by the next locked save, and backups
// kept as hard links to the replaced file.

#include "core/support/Files.h"
#include "tests/core/store/StoreTesting.h"
#include "tests/testing/NotRunHere.h"
#include "tests/testing/OddFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::document;
using testing::entries;
using testing::permissions;
using testing::readTextFile;
using testing::ScopedUmask;
using testing::TemporaryDirectory;
using testing::writeTextFile;

std::uint64_t inodeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// The one file in `folder`.
fs::path onlyFileIn(const fs::path& folder) {
    const auto names = entries(folder);
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? fs::path() : folder / names.front();
}

bool isTemporary(const std::string& name) {
    return AtomicFileWriter::destinationNameOf(name).has_value();
}

TEST(LocalStoreUpkeepTests, EverythingTheStoreMakesIsPrivateWhateverTheUmask) {
    const ScopedUmask umask(022);
    TemporaryDirectory dir;
    // Two missing levels, as on a first start without ~/.local/share.
    const LocalStore store(dir / "share" / "Kestrelane" / "state.json");
    store.updateAtomically([](PersistedState& state) { state.revision = 1; });
    store.updateAtomically([](PersistedState& state) { state.revision = 2; });

    EXPECT_EQ(permissions(dir / "share"), 0700u);
    EXPECT_EQ(permissions(dir / "share" / "Kestrelane"), 0700u);
    EXPECT_EQ(permissions(store.url()), 0600u);
    EXPECT_EQ(permissions(store.lockURL()), 0600u);
    EXPECT_EQ(permissions(store.stateBackupsFolder()), 0700u);
    EXPECT_EQ(permissions(onlyFileIn(store.stateBackupsFolder())), 0600u);
}

TEST(LocalStoreUpkeepTests, TemporaryFilesArePrivateFromTheStart) {
    const ScopedUmask umask(022);
    TemporaryDirectory dir;
    AtomicFileWriter writer(dir / "state.json");
    writer.write("{}");
    const fs::path temporary = onlyFileIn(dir.path());
    ASSERT_TRUE(isTemporary(temporary.filename().string()));
    EXPECT_EQ(permissions(temporary), 0600u);
}

// Measured before: 0644 files in 0755 folders. The next save narrows the
// folder, the file and the backups the program made, and nothing else.
TEST(LocalStoreUpkeepTests, TheNextSaveNarrowsAnOlderInstallation) {
    TemporaryDirectory dir;
    const fs::path data = dir / "Kestrelane";
    const LocalStore store(data / "state.json");
    {
        const ScopedUmask old(022);
        store.save(document(3));
        fs::create_directories(data / "State Backups");
        fs::create_directories(data / "Backups");
        writeTextFile(data / "State Backups" / ("state-" + Uuid::random().text() + ".json"), "{}");
        writeTextFile(data / "Backups" / ("hosts-" + Uuid::random().text() + ".backup"), "x");
        writeTextFile(data / "notes.txt", "the user's own");
        for (const auto& folder : {data, data / "State Backups", data / "Backups"}) {
            ::chmod(folder.c_str(), 0755);
        }
        ::chmod(store.url().c_str(), 0644);
    }
    const fs::path oldBackup = onlyFileIn(data / "State Backups");
    const fs::path hostsBackup = onlyFileIn(data / "Backups");

    store.updateAtomically([](PersistedState& state) { state.revision = 4; });

    EXPECT_EQ(permissions(data), 0700u);
    EXPECT_EQ(permissions(store.url()), 0600u);
    EXPECT_EQ(permissions(data / "State Backups"), 0700u);
    EXPECT_EQ(permissions(oldBackup), 0600u);
    for (const auto& name : entries(data / "State Backups")) {
        EXPECT_EQ(permissions(data / "State Backups" / name), 0600u) << name;
    }
    EXPECT_EQ(permissions(data / "Backups"), 0700u);
    EXPECT_EQ(permissions(hostsBackup), 0600u);
    EXPECT_EQ(permissions(data / "notes.txt"), 0644u) << "not the store's to change";
}

// Writers hold the lock while they write, so the temporary files a locked
// save finds were left by writers that died: it removes them, beside the
// state file and in both backup folders. A save without the lock leaves them.
TEST(LocalStoreUpkeepTests, ALockedSaveSweepsWhatKilledWritersLeft) {
    TemporaryDirectory dir;
    const fs::path data = dir / "Kestrelane";
    const LocalStore store(data / "state.json");
    store.save(document(1));
    store.save(document(2));
    fs::create_directories(data / "Backups");
    const fs::path debris[] = {
        store.url(),
        data / "Pending Reminders.json",
        store.stateBackupsFolder() / ("state-" + Uuid::random().text() + ".json"),
        data / "Backups" / ("hosts-" + Uuid::random().text() + ".backup"),
    };
    for (const auto& destination : debris) {
        testing::leaveKilledWritersDebris(destination);
        testing::leaveKilledWritersDebris(destination);
    }
    const auto temporaries = [&] {
        int count = 0;
        for (const auto& folder : {data, store.stateBackupsFolder(), data / "Backups"}) {
            for (const auto& name : entries(folder)) {
                count += isTemporary(name) ? 1 : 0;
            }
        }
        return count;
    };
    ASSERT_EQ(temporaries(), 8);

    store.save(document(3));
    EXPECT_EQ(temporaries(), 8);

    store.updateAtomically([](PersistedState& state) { state.revision = 4; });
    EXPECT_EQ(temporaries(), 0);
    EXPECT_EQ(store.load().revision, 4);
}

// A state backup is a second name of the replaced file, not a copy: the same
// inode, so the same bytes.
TEST(LocalStoreUpkeepTests, AStateBackupIsAHardLinkToTheReplacedFile) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    store.save(document(1, {"First"}));
    const std::string bytes = readTextFile(store.url());
    const std::uint64_t inode = inodeOf(store.url());

    store.save(document(2));

    const fs::path backup = onlyFileIn(store.stateBackupsFolder());
    EXPECT_EQ(inodeOf(backup), inode);
    EXPECT_NE(inodeOf(store.url()), inode);
    EXPECT_EQ(readTextFile(backup), bytes);
    EXPECT_EQ(fs::hard_link_count(backup), 1u);
}

// Where the backups live on another file system, a link cannot be made: the
// bytes are copied instead, privately.
TEST(LocalStoreUpkeepTests, WhereNoLinkCanBeMadeTheBackupIsACopy) {
    const ScopedUmask umask(022);
    TemporaryDirectory dir;
    std::string pattern = "/dev/shm/kestrelane-test-XXXXXX";
    if (!fs::is_directory("/dev/shm") || ::mkdtemp(pattern.data()) == nullptr) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::notOnThisSystem, "no /dev/shm");
    }
    const fs::path elsewhere = pattern;
    struct stat here {
    }, there{};
    ::stat(dir.path().c_str(), &here);
    ::stat(elsewhere.c_str(), &there);
    if (here.st_dev == there.st_dev) {
        fs::remove_all(elsewhere);
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::notOnThisSystem,
                                            "/dev/shm is on the same file system");
    }
    const LocalStore store(dir / "state.json");
    fs::create_directory_symlink(elsewhere, store.stateBackupsFolder());
    store.save(document(1, {"First"}));
    const std::string bytes = readTextFile(store.url());
    const std::uint64_t inode = inodeOf(store.url());

    store.withExclusiveLock([&] { store.save(document(2)); });

    const fs::path backup = onlyFileIn(elsewhere);
    EXPECT_NE(inodeOf(backup), inode);
    EXPECT_EQ(readTextFile(backup), bytes);
    EXPECT_EQ(permissions(backup), 0600u);
    fs::remove_all(elsewhere);
}

// Saving over something that is not a regular file would keep it as a
// "backup"; the save is refused instead, and nothing is written.
TEST(LocalStoreUpkeepTests, ASaveOverANamedPipeIsRefused) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    testing::makeOddFile(testing::OddFileKind::fifo, store.url());
    const testing::FifoWaitBreaker breaker(store.url());
    try {
        store.save(document(1));
        ADD_FAILURE() << "saved";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.message(), "Could not read \"" + store.url().string() +
                                       "\": It is a named pipe (FIFO), not a regular file");
    }
    EXPECT_FALSE(breaker.broke());
    EXPECT_TRUE(fs::is_fifo(store.url()));
    EXPECT_TRUE(entries(store.stateBackupsFolder()).empty());
}

} // namespace
} // namespace kestrelane
