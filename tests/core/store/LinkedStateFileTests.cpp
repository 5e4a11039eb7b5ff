// Symbolic links in the data folder: a state file that is a link to a file
// elsewhere (on another drive, say) is read and saved through, the link
// staying; a link that leads nowhere is an unreadable file, never a fresh
// start; and nothing a link leads to, nor the lock file's place, is changed.

#include "core/store/DataLocations.h"
#include "core/support/Files.h"
#include "tests/core/store/StoreTesting.h"
#include "tests/testing/OddFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Every way a state file that is a link can lead nowhere: `make` makes the
// links in `data` and names the file that would have to be there.
struct DanglingCase {
    const char* name;
    std::function<fs::path(const fs::path& data, const fs::path& outside)> make;
};

const DanglingCase danglingCases[] = {
    {"a drive that is not mounted",
     [](const fs::path& data, const fs::path& outside) {
         fs::create_symlink(outside / "drive" / "state.json", data / "state.json");
         return outside / "drive" / "state.json";
     }},
    {"a relative link to a missing file",
     [](const fs::path& data, const fs::path& outside) {
         fs::create_symlink(fs::path("..") / outside.filename() / "state.json",
                            data / "state.json");
         return outside / "state.json";
     }},
    {"a link to a link that leads nowhere",
     [](const fs::path& data, const fs::path& outside) {
         fs::create_symlink(outside / "middle.json", data / "state.json");
         fs::create_symlink("missing.json", outside / "middle.json");
         return outside / "missing.json";
     }},
};

// Before, such a link read as no data yet (revision 0), and the next save
// wrote a new file in its place: the user's tasks stayed behind on the drive.
TEST(LinkedStateFileTests, ALinkThatLeadsNowhereIsUnreadableAndNothingIsWritten) {
    for (const auto& c : danglingCases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const fs::path data = dir / "Kestrelane";
        const fs::path outside = dir / "outside";
        fs::create_directories(data);
        fs::create_directories(outside);
        const fs::path missing = c.make(data, outside);
        const fs::path linkText = fs::read_symlink(data / "state.json");
        const LocalStore store(data / "state.json");

        try {
            store.load();
            ADD_FAILURE() << "loaded";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.kind(), LocalStoreError::Kind::unreadable);
            EXPECT_EQ(error.message(), "Kestrelane data could not be read: Could not read \"" +
                                           store.url().string() +
                                           "\": It is a symbolic link to \"" + linkText.string() +
                                           "\", which leads to no file");
        }
        const std::function<void()> writes[] = {
            [&] { store.save(document(1)); },
            [&] { store.updateAtomically([](PersistedState& state) { state.revision = 1; }); },
            [&] { store.migrateToCurrentSchema(); },
        };
        for (const auto& write : writes) {
            EXPECT_THROW(write(), Error);
        }
        EXPECT_EQ(fs::read_symlink(data / "state.json"), linkText);
        EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
        EXPECT_EQ(entries(data), (std::vector<std::string>{"state.json", "state.json.lock"}));
    }
}

// Where the state file is a link, the link stays and the file it leads to is
// replaced whole, in its own folder, keeping its mode; the lock file, the
// backups and the tidying stay in the data folder.
TEST(LinkedStateFileTests, SavingThroughALinkReplacesTheFileItLeadsTo) {
    struct Case {
        const char* name;
        // Makes the links in `data` to the file `real`.
        std::function<void(const fs::path& data, const fs::path& real)> link;
    };
    const Case cases[] = {
        {"an absolute link",
         [](const fs::path& data, const fs::path& real) {
             fs::create_symlink(real, data / "state.json");
         }},
        {"a relative link",
         [](const fs::path& data, const fs::path& real) {
             fs::create_symlink(fs::path("..") / real.parent_path().filename() / real.filename(),
                                data / "state.json");
         }},
        {"a link to a link",
         [](const fs::path& data, const fs::path& real) {
             fs::create_symlink("middle.json", data / "state.json");
             fs::create_symlink(real, data / "middle.json");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedUmask umask(022);
        TemporaryDirectory dir;
        const fs::path data = dir / "Kestrelane";
        const fs::path outside = dir / "drive";
        const fs::path real = outside / "tasks.json";
        fs::create_directories(data);
        LocalStore(real).save(document(1, {"On the drive"}));
        ::chmod(real.c_str(), 0644);
        ::chmod(outside.c_str(), 0755);
        const std::string firstBytes = readTextFile(real);
        c.link(data, real);
        const fs::path linkText = fs::read_symlink(data / "state.json");
        const LocalStore store(data / "state.json");
        ASSERT_EQ(store.load(), document(1, {"On the drive"}));

        store.updateAtomically([](PersistedState& state) { state.revision = 2; });
        store.updateAtomically([](PersistedState& state) { state.revision = 3; });

        EXPECT_EQ(fs::read_symlink(data / "state.json"), linkText);
        EXPECT_EQ(LocalStore(real).load().revision, 3);
        EXPECT_EQ(store.load().revision, 3);
        EXPECT_EQ(permissions(real), 0644u);
        EXPECT_EQ(permissions(outside), 0755u);
        EXPECT_EQ(entries(outside), std::vector<std::string>{"tasks.json"});
        EXPECT_TRUE(fs::exists(fs::symlink_status(store.lockURL())));
        // Both replaced versions are kept, each as a file of its own.
        std::multiset<std::int64_t> revisions;
        for (const auto& name : entries(store.stateBackupsFolder())) {
            const fs::path backup = store.stateBackupsFolder() / name;
            revisions.insert(LocalStore(backup).load().revision);
            EXPECT_FALSE(fs::equivalent(backup, real)) << name;
        }
        EXPECT_EQ(revisions, (std::multiset<std::int64_t>{1, 2}));
        bool firstKept = false;
        for (const auto& name : entries(store.stateBackupsFolder())) {
            firstKept = firstKept || readTextFile(store.stateBackupsFolder() / name) == firstBytes;
        }
        EXPECT_TRUE(firstKept);
    }
}

// Before, a save narrowed whatever the data folder's links led to: the user's
// file to 0600, the user's folder to 0700 and its files to 0600.
TEST(LinkedStateFileTests, NothingALinkLeadsToChangesMode) {
    struct Case {
        const char* name;
        const char* linkedEntry; // the entry of the data folder that is a link
        bool toFolder;
    };
    const Case cases[] = {
        {"the state file", "state.json", false},
        {"the hosts work folder", "Backups", true},
        {"the state backups folder", "State Backups", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedUmask umask(022);
        TemporaryDirectory dir;
        const fs::path data = dir / "Kestrelane";
        const fs::path outside = dir / "users-own";
        fs::create_directories(data);
        fs::create_directories(outside);
        const fs::path userFile = outside / "hosts-notes.backup";
        writeTextFile(userFile, "the user's");
        fs::path target = outside;
        if (!c.toFolder) {
            target = outside / "state.json";
            LocalStore(target).save(document(1));
        }
        for (const auto& path : {outside, userFile, target}) {
            ::chmod(path.c_str(), fs::is_directory(path) ? 0755 : 0644);
        }
        fs::create_symlink(target, data / c.linkedEntry);
        const LocalStore store(data / "state.json");

        store.updateAtomically([](PersistedState& state) { state.revision = 2; });
        store.updateAtomically([](PersistedState& state) { state.revision = 3; });

        EXPECT_EQ(permissions(outside), 0755u);
        EXPECT_EQ(permissions(userFile), 0644u);
        EXPECT_EQ(permissions(target), c.toFolder ? 0755u : 0644u);
        EXPECT_TRUE(fs::is_symlink(data / c.linkedEntry));
        EXPECT_EQ(readTextFile(userFile), "the user's");
    }
}

// The lock file is made in the data folder or not at all: a link in its
// place is a clear error, and nothing is made where it leads.
TEST(LinkedStateFileTests, ALockFileThatIsALinkIsRefused) {
    for (const bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists ? "to an existing file" : "to a missing file");
        TemporaryDirectory dir;
        const LocalStore store(dir / "Kestrelane" / "state.json");
        store.save(document(4));
        const fs::path elsewhere = dir / "elsewhere.lock";
        if (targetExists) {
            writeTextFile(elsewhere, "the user's");
        }
        fs::create_symlink(elsewhere, store.lockURL());
        const std::string bytes = readTextFile(store.url());

        bool ran = false;
        try {
            store.updateAtomically([&](PersistedState&) { ran = true; });
            ADD_FAILURE() << "locked";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.message(), "Kestrelane data could not be locked: The lock file \"" +
                                           store.lockURL().string() + "\" is a symbolic link");
        }
        EXPECT_FALSE(ran);
        EXPECT_EQ(readTextFile(store.url()), bytes);
        EXPECT_EQ(fs::exists(elsewhere), targetExists);
        if (targetExists) {
            EXPECT_EQ(readTextFile(elsewhere), "the user's");
        }
    }
}

} // namespace
} // namespace kestrelane
