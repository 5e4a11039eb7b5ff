/*
 * Tests the folder upkeep helpers against a real temporary directory: recognising the temporary
 * names AtomicFileWriter uses, sweeping the temporary files left by killed writers, and narrowing
 * permission bits on files and folders. Each test builds files with known names and modes, calls
 * one helper, then reads the directory listing and the modes back to see what changed. The tests
 * call POSIX functions directly (chmod, chown, geteuid, symbolic and hard links), and the
 * ownership test runs only as root.
 */
#include "core/support/Files.h"
#include "core/support/FolderUpkeep.h"
#include "core/support/Uuid.h"
#include "tests/testing/NotRunHere.h"
#include "tests/testing/OddFiles.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::permissions;
using testing::TemporaryDirectory;
using testing::writeTextFile;

// The names in `folder`, sorted.
std::vector<std::string> names(const fs::path& folder) {
    // Directory iteration order is unspecified, so the names are sorted to make the listing
    // comparable between runs.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A name counts as temporary exactly when destinationNameOf can recover a destination from it,
// e.g. "state.json.<uuid>.tmp" gives "state.json".
bool isTemporary(const std::string& name) {
    return AtomicFileWriter::destinationNameOf(name).has_value();
}

TEST(FolderUpkeepTests, TemporaryFileNamesAreRecognisedExactly) {
    const std::string uuid = Uuid::random().text();
    EXPECT_EQ(AtomicFileWriter::destinationNameOf("state.json." + uuid + ".tmp"), "state.json");
    EXPECT_EQ(AtomicFileWriter::destinationNameOf("Pending Reminders.json." + uuid + ".tmp"),
              "Pending Reminders.json");
    // The lowercased copy shows that the identifier must appear in the same letter case that
    // Uuid::text produces.
    std::string lower = uuid;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    // Each rejected name breaks one part of the pattern: no identifier, an empty destination, a
    // lowercase identifier, a '-' in place of '.', no ".tmp", an extra suffix after ".tmp", or an
    // identifier with one character replaced.
    for (const std::string& name :
         {std::string("state.json.tmp"), "." + uuid + ".tmp", "state.json." + lower + ".tmp",
          "state.json-" + uuid + ".tmp", "state.json." + uuid, "state.json." + uuid + ".tmp.old",
          "state.json." + uuid.substr(1) + "X.tmp"}) {
        EXPECT_FALSE(AtomicFileWriter::destinationNameOf(name)) << name;
    }
}

// What killed writers left is swept; a live writer's file, names that are not
// of the pattern or not accepted, and anything but a regular file stay.
TEST(FolderUpkeepTests, OnlyTheTemporaryFilesOfDeadWritersAreSwept) {
    TemporaryDirectory dir;
    // Three debris files for state.json and one for other.json, so the assertion below expects 4
    // temporary names before the sweep.
    for (int n = 0; n < 3; ++n) {
        testing::leaveKilledWritersDebris(dir / "state.json");
    }
    testing::leaveKilledWritersDebris(dir / "other.json");
    const std::vector<std::string> left = names(dir.path());
    ASSERT_EQ(std::count_if(left.begin(), left.end(), isTemporary), 4);

    // The write is not committed, so this writer's temporary file is still present when the sweep
    // runs.
    AtomicFileWriter live(dir / "state.json");
    live.write("still being written");
    const std::string uuid = Uuid::random().text();
    writeTextFile(dir / "notes.txt", "the user's");
    writeTextFile(dir / "state.json.tmp", "no identifier");
    // A directory that has a temporary file's name must survive the sweep, because only regular
    // files are removed.
    fs::create_directory(dir / ("state.json." + uuid + ".tmp"));
    const std::string planted = "state.json." + Uuid::random().text() + ".tmp";
    // A symbolic link with a temporary name must survive, and the file it points to must stay
    // unchanged.
    fs::create_symlink(dir / "notes.txt", dir / planted);

    // The predicate accepts only "state.json", so other.json's debris has to remain.
    sweepAbandonedTemporaryFiles(dir.path(),
                                 [](std::string_view name) { return name == "state.json"; });

    const std::vector<std::string> after = names(dir.path());
    const std::vector<std::string> expectedOthers{"notes.txt", planted,
                                                  "state.json." + uuid + ".tmp", "state.json.tmp"};
    std::vector<std::string> temporaries;
    // symlink_status does not follow links, so the planted link and the directory are not counted.
    // The remaining regular temporaries are expected to be exactly two.
    std::copy_if(after.begin(), after.end(), std::back_inserter(temporaries), [&](const auto& n) {
        return isTemporary(n) && fs::is_regular_file(fs::symlink_status(dir / n));
    });
    // The live writer's and the one for a name that was not accepted.
    EXPECT_EQ(temporaries.size(), 2u);
    for (const std::string& other : expectedOthers) {
        EXPECT_NE(std::find(after.begin(), after.end(), other), after.end()) << other;
    }
    EXPECT_EQ(testing::readTextFile(dir / "notes.txt"), "the user's");

    // The live writer finishes as if nothing happened.
    live.commit();
    // Committing after the sweep still yields the written text, so the sweep did not touch the
    // live writer's temporary file.
    EXPECT_EQ(testing::readTextFile(dir / "state.json"), "still being written");
}

TEST(FolderUpkeepTests, PermissionsAreOnlyEverNarrowed) {
    // The umask is fixed so that files created during the test start with a known mode before
    // chmod sets the mode each case needs.
    const testing::ScopedUmask umask(022);
    TemporaryDirectory dir;
    struct Case {
        const char* name;
        unsigned before;
        unsigned allowed;
        unsigned after;
        bool wider;
    };
    // The fourth field is the expected result and is true only when bits had to be cleared. For
    // example, 0644 with 0600 allowed becomes 0600 and returns true, 0400 stays 0400 because bits
    // are never added, and 04755 with 0700 allowed drops the set-id and group/other bits.
    const Case cases[] = {
        {"a readable file", 0644, 0600, 0600, true},
        {"a private file", 0600, 0600, 0600, false},
        {"a narrower file", 0400, 0600, 0400, false},
        {"a group-writable file", 0664, 0600, 0600, true},
        {"set-id bits", 04755, 0700, 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        writeTextFile(path, "x");
        ::chmod(path.c_str(), c.before);
        EXPECT_EQ(restrictPermissions(path, c.allowed), c.wider);
        EXPECT_EQ(permissions(path), c.after);
    }

    // A path that does not exist reports that nothing was narrowed.
    EXPECT_FALSE(restrictPermissions(dir / "missing", 0600));
}

// What a symbolic link leads to is the user's, and so is a file with another
// name: neither is changed, nor is a folder reached through a link, nor
// anything in it.
TEST(FolderUpkeepTests, LinksAndWhatTheyLeadToAreLeftAlone) {
    TemporaryDirectory dir;
    const auto outside = dir / "outside";
    fs::create_directory(outside);
    ::chmod(outside.c_str(), 0755);
    // The hard link made below gives "named-twice" a second name, inside data.
    for (const char* name : {"file", "hosts-1.backup", "named-twice"}) {
        writeTextFile(outside / name, "x");
        ::chmod((outside / name).c_str(), 0644);
    }
    const auto data = dir / "data";
    fs::create_directory(data);
    fs::create_symlink(outside / "file", data / "file-link");
    fs::create_symlink(outside, data / "folder-link");
    fs::create_hard_link(outside / "named-twice", data / "named-twice");

    for (const char* name : {"file-link", "folder-link", "named-twice"}) {
        // Each of the three is refused: a link to a file, a link to a folder, and a file that has
        // another name.
        EXPECT_FALSE(restrictPermissions(data / name, 0600)) << name;
    }
    // Even with a predicate that accepts every name, a folder reached through a link must not be
    // changed, nor may any file inside it.
    restrictFolder(data / "folder-link", [](std::string_view) { return true; });

    EXPECT_EQ(permissions(outside), 0755u);
    for (const char* name : {"file", "hosts-1.backup", "named-twice"}) {
        EXPECT_EQ(permissions(outside / name), 0644u) << name;
    }
}

TEST(FolderUpkeepTests, AnotherAccountsFileIsLeftAlone) {
    // Giving a file to another account needs root, so the test skips otherwise.
    if (::geteuid() != 0) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded,
                                            "to give a file to another account");
    }
    TemporaryDirectory dir;
    writeTextFile(dir / "theirs", "x");
    ::chmod((dir / "theirs").c_str(), 0644);
    // The file is given to another user and group id, so the running account is no longer its
    // owner.
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(restrictPermissions(dir / "theirs", 0600));
    EXPECT_EQ(permissions(dir / "theirs"), 0644u);
}

TEST(FolderUpkeepTests, AnOpenFolderIsClosedWithItsOwnFiles) {
    TemporaryDirectory dir;
    const auto folder = dir / "Backups";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    for (const char* name : {"hosts-1.backup", "hosts-2.backup", "readme.txt"}) {
        writeTextFile(folder / name, "x");
        ::chmod((folder / name).c_str(), 0644);
    }
    // Only names starting with "hosts-" count as this code's own files. readme.txt stands for a
    // file the user placed in the folder.
    const auto ours = [](std::string_view name) { return name.starts_with("hosts-"); };

    restrictFolder(folder, ours);
    // The folder closes to 0700 and its own files close to 0600, while readme.txt keeps 0644.
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder / "hosts-1.backup"), 0600u);
    EXPECT_EQ(permissions(folder / "hosts-2.backup"), 0600u);
    EXPECT_EQ(permissions(folder / "readme.txt"), 0644u);

    // A closed folder is not read again.
    ::chmod((folder / "hosts-2.backup").c_str(), 0640);
    // The 0640 that survives this second call shows that no file in the folder was changed.
    restrictFolder(folder, ours);
    EXPECT_EQ(permissions(folder / "hosts-2.backup"), 0640u);
}

} // namespace
} // namespace kestrelane
