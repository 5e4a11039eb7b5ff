// Saves that fail on the way (a full disk, a file-size limit, a writer killed
// before it replaced the file) leave the state file as it was and no state
// backup that is the live file under a second name: such a "backup" would
// change with every edit made in place, and the version it held would then be
// nowhere. Each save runs in a child process, where the limit, the signal and
// the small file system stay.

#include "core/support/Files.h"
#include "tests/core/store/StoreTesting.h"
#include "tests/testing/NotRunHere.h"
#include "tests/testing/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <set>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::ChildCheck;
using testing::document;
using testing::readTextFile;
using testing::TemporaryDirectory;

// A document of about 9 KB, well past the file-size limit below.
PersistedState sizeableDocument(std::int64_t revision) {
    std::vector<std::string> titles;
    for (int n = 0; n < 30; ++n) {
        titles.push_back("Task " + std::to_string(n));
    }
    return document(revision, titles);
}

void setFileSizeLimit(rlim_t bytes) {
    const struct rlimit limit { bytes, RLIM_INFINITY };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        throw std::runtime_error("setrlimit failed");
    }
}

// A way for every file write to fail between start() and stop(), with the
// child process it needs around the check.
struct WriteFailure {
    std::string name;
    std::function<std::string(const fs::path& folder, const ChildCheck& check)> runChild;
    std::function<void(const fs::path& folder)> start;
    std::function<void(const fs::path& folder)> stop;
    std::optional<std::string> unavailable;
};

std::vector<WriteFailure> writeFailures() {
    return {
        {.name = "a file-size limit",
         .runChild = [](const fs::path&,
                        const ChildCheck& check) { return testing::reportFromChild(check); },
         .start =
             [](const fs::path&) {
                 // As a program that ignores it: the write fails instead.
                 std::signal(SIGXFSZ, SIG_IGN);
                 setFileSizeLimit(2048);
             },
         .stop = [](const fs::path&) { setFileSizeLimit(RLIM_INFINITY); },
         .unavailable = std::nullopt},
        {.name = "a full file system",
         .runChild =
             [](const fs::path& folder, const ChildCheck& check) {
                 return testing::reportFromSmallFileSystem(folder, 4 * 1024 * 1024, check);
             },
         .start = [](const fs::path& folder) { testing::fillFileSystem(folder); },
         .stop = [](const fs::path& folder) { fs::remove(folder / "filler"); },
         .unavailable = testing::smallFileSystemUnavailable()},
    };
}

// The size and hash of every state backup's bytes, by name (short enough to
// show when they differ).
std::map<std::string, std::pair<std::size_t, std::size_t>> backupDigests(const LocalStore& store) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> bytes;
    for (const auto& name : testing::entries(store.stateBackupsFolder())) {
        const std::string text = readTextFile(store.stateBackupsFolder() / name);
        bytes[name] = {text.size(), std::hash<std::string>{}(text)};
    }
    return bytes;
}

// One line for each backup that is another name of the live state file.
std::string backupsThatAreTheStateFile(const LocalStore& store) {
    struct stat live {};
    if (::stat(store.url().c_str(), &live) != 0) {
        return "no state file\n";
    }
    std::string problems;
    for (const auto& name : testing::entries(store.stateBackupsFolder())) {
        struct stat backup {};
        if (::stat((store.stateBackupsFolder() / name).c_str(), &backup) == 0 &&
            backup.st_dev == live.st_dev && backup.st_ino == live.st_ino) {
            problems += "the backup " + name + " is the state file\n";
        }
    }
    return problems;
}

// Rewrites the state file in place, as an editor does with a file that has
// more than one name.
void editInPlace(const fs::path& file, std::string_view text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("could not edit " + file.string());
    }
    ::close(fd);
}

// Saves the revisions from `first` to `last`, each locked, as the programs do.
void saveRevisions(const LocalStore& store, std::int64_t first, std::int64_t last) {
    for (std::int64_t revision = first; revision <= last; ++revision) {
        store.updateAtomically([&](PersistedState& state) { state = sizeableDocument(revision); });
    }
}

// Whether a locked save of `revision` fails.
bool saveFails(const LocalStore& store, std::int64_t revision) {
    try {
        saveRevisions(store, revision, revision);
        return false;
    } catch (const Error&) {
        return true;
    }
}

// Runs `check` in a child process for each way of failing, in a folder of its
// own, and expects it to find nothing wrong. Returns why the ways that cannot
// be made here were left out ("" for none).
std::string checkEachWriteFailure(
    const std::function<std::string(const WriteFailure&, const fs::path& folder)>& check) {
    std::string skipped;
    for (const WriteFailure& failure : writeFailures()) {
        SCOPED_TRACE(failure.name);
        if (failure.unavailable) {
            skipped += failure.name + ": " + *failure.unavailable + "\n";
            continue;
        }
        TemporaryDirectory dir;
        EXPECT_EQ(failure.runChild(dir.path(), [&] { return check(failure, dir.path()); }), "");
    }
    return skipped;
}

TEST(FailedSaveTests, AFailedSaveLeavesNoBackupThatIsTheStateFile) {
    const std::string skipped =
        checkEachWriteFailure([](const WriteFailure& failure, const fs::path& folder) {
            const LocalStore store(folder / "Kestrelane" / "state.json");
            saveRevisions(store, 1, 3);
            const std::string stateBefore = readTextFile(store.url());
            const auto backupsBefore = backupDigests(store);

            failure.start(folder);
            const bool failed = saveFails(store, 4);
            failure.stop(folder);

            if (!failed) {
                return std::string("the save did not fail\n");
            }
            std::string problems;
            if (readTextFile(store.url()) != stateBefore) {
                problems += "the state file changed\n";
            }
            if (backupDigests(store) != backupsBefore) {
                problems += "the failed save changed the backups\n";
            }
            problems += backupsThatAreTheStateFile(store);
            editInPlace(store.url(), "{}");
            if (backupDigests(store) != backupsBefore) {
                problems += "an edit of the state file changed a backup\n";
            }
            return problems;
        });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

// Sets or clears the immutable flag of `file`; false where this file system
// or this process cannot.
bool setImmutable(const fs::path& file, bool immutable) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// A save that fails after it kept the previous file, at the rename that puts
// the new file in its place (an immutable state file cannot be replaced, nor
// linked, so its backup is a copy), takes that backup away again: the next
// retention would otherwise count a version that was never replaced.
TEST(FailedSaveTests, ASaveWhoseRenameFailsLeavesNoBackupBehind) {
    TemporaryDirectory dir;
    const LocalStore store(dir.path() / "Kestrelane" / "state.json");
    saveRevisions(store, 1, 2);
    const std::string stateBefore = readTextFile(store.url());
    const auto backupsBefore = backupDigests(store);
    if (!setImmutable(store.url(), true)) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::notOnThisSystem,
                                            "no immutable files here");
    }
    const bool failed = saveFails(store, 3);
    ASSERT_TRUE(setImmutable(store.url(), false));

    EXPECT_TRUE(failed);
    EXPECT_EQ(readTextFile(store.url()), stateBefore);
    EXPECT_EQ(backupDigests(store), backupsBefore);
    for (const auto& name : testing::entries(store.url().parent_path())) {
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
}

// Before, each failed save added a name of the live file, and the retention
// then kept the newest hundred names, all of that one file: every older
// version went.
TEST(FailedSaveTests, AHundredFailedSavesThenAGoodOneKeepEveryEarlierVersion) {
    const std::string skipped =
        checkEachWriteFailure([](const WriteFailure& failure, const fs::path& folder) {
            const LocalStore store(
                folder / "Kestrelane" / "state.json",
                StateBackupRetention{.now = [] { return Instant::now(); },
                                     .calendar = [] { return Calendar::fixed("UTC"); }});
            saveRevisions(store, 1, 20);
            failure.start(folder);
            int saved = 0;
            for (int attempt = 0; attempt < 100; ++attempt) {
                saved += saveFails(store, 21) ? 0 : 1;
            }
            failure.stop(folder);
            saveRevisions(store, 21, 21);

            std::string problems;
            if (saved > 0) {
                problems += std::to_string(saved) + " saves did not fail\n";
            }
            std::multiset<std::int64_t> revisions;
            for (const auto& name : testing::entries(store.stateBackupsFolder())) {
                revisions.insert(LocalStore(store.stateBackupsFolder() / name).load().revision);
            }
            std::multiset<std::int64_t> expected;
            for (std::int64_t revision = 1; revision <= 20; ++revision) {
                expected.insert(revision);
            }
            if (revisions != expected) {
                problems += "the backups hold " + std::to_string(revisions.size()) +
                            " versions, not revisions 1 to 20 once each\n";
            }
            return problems;
        });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

// A writer killed after keeping the previous file and before replacing it
// leaves a backup that is still the state file. The next locked save removes
// it, and keeps that version once, as its own backup.
TEST(FailedSaveTests, ABackupLeftByAWriterKilledBeforeItsRenameGoesAtTheNextLockedSave) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    store.save(document(1, {"First"}));
    store.save(document(2, {"Second"}));
    fs::create_hard_link(store.url(),
                         store.stateBackupsFolder() / ("state-" + Uuid::random().text() + ".json"));

    store.updateAtomically([](PersistedState& state) { state.revision = 3; });

    std::multiset<std::int64_t> kept;
    for (const auto& name : testing::entries(store.stateBackupsFolder())) {
        kept.insert(LocalStore(store.stateBackupsFolder() / name).load().revision);
    }
    EXPECT_EQ(kept, (std::multiset<std::int64_t>{1, 2}));
    EXPECT_EQ(backupsThatAreTheStateFile(store), "");
}

} // namespace
} // namespace kestrelane
