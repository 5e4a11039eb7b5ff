// A data folder that is not the user's alone: another account that made it
// first (in a shared XDG_DATA_HOME) or may write in it could read the user's
// tasks or put its own in their place. Every read, save and lock refuses it,
// says why and what to do, and changes nothing.

#include "core/model/FocusTask.h"
#include "core/store/DataBackupManager.h"
#include "core/store/DataLocations.h"
#include "core/store/TaskStore.h"
#include "core/support/Files.h"
#include "tests/core/store/StoreTesting.h"
#include "tests/testing/NotRunHere.h"
#include "tests/testing/OddFiles.h"
#include "tests/testing/OtherAccount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::document;
using testing::entries;
using testing::TemporaryDirectory;
using testing::writeTextFile;

// Where the cases plant: a shared folder (mode 1777, as /tmp) holding the
// data folder, as with XDG_DATA_HOME in a folder every account may use.
struct SharedFolder {
    // The temporary folder is set to 0755 so that only "shared" is open to every account. "shared"
    // gets mode 1777, as /tmp has, and each case then narrows or changes it.
    SharedFolder() {
        ::chmod(dir.path().c_str(), 0755);
        fs::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
    }
    // Declared before the paths that follow: members are initialised in declaration order, and
    // each path is built from the one above it.
    TemporaryDirectory dir;
    fs::path shared = dir / "shared";
    fs::path data = shared / "Kestrelane";
    fs::path state = data / "state.json";
    // Lies in the shared folder, outside the data folder, so a link from the data folder can point
    // at a file another account owns.
    fs::path planted = shared / "planted.json";
};

// What the other account writes: a document of its own.
std::string plantedDocument() {
    // A valid document with schema version 2, revision 7 and a single task "Planted", so a store
    // that accepted it would show that task.
    return R"({"schemaVersion":2,"revision":7,"tasks":[)" + testing::storedTask("Planted") + "]}";
}

// The planted document, readable by all.
bool plantDocument(const fs::path& file) {
    const std::string text = plantedDocument();
    // O_EXCL makes the call fail on a file that already exists. The chmod afterwards sets 0644 in
    // case the umask cleared bits of the open mode. The result is true only if open, the full
    // write, close and chmod all succeed.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return fd >= 0 && ::close(fd) == 0 && written && ::chmod(file.c_str(), 0644) == 0;
}

// A data folder that belongs to the user and is closed to others (0700): the start for cases that
// plant something inside it.
void makeOwnFolder(const SharedFolder& f) {
    fs::create_directory(f.data);
    ::chmod(f.data.c_str(), 0700);
}

// lchown changes a symbolic link itself rather than its target, and sets both owner and group to
// the other account.
void giveAway(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), testing::otherAccount, testing::otherAccount), 0);
}

// Who owns each entry under `folder`, and its bytes when it is a file.
std::map<std::string, std::string> snapshotOf(const fs::path& folder) {
    // The snapshot records owner and mode of every entry, plus the bytes of each regular file. A
    // read, save or lock that created, removed, changed or re-owned anything shows up as a
    // difference.
    std::map<std::string, std::string> seen;
    std::error_code ignored;
    // Errors are ignored, so a folder that cannot be listed gives an empty or partial map. A
    // directory link is recorded as an entry and is not followed.
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string what = std::to_string(info.st_uid) + " " + std::to_string(info.st_mode);
        if (S_ISREG(info.st_mode)) {
            what += " " + testing::readTextFile(entry.path());
        }
        seen[entry.path().string()] = what;
    }
    return seen;
}

// Sentence shared by every "belongs to another account" refusal; the case appends what to do.
const std::string couldRead =
    " belongs to another account: it could read your tasks or put its own in their place, so "
    "Kestrelane did not use it. ";
// Ends inside the chmod advice, so callers append the path and "\") and try again." to close it.
const std::string couldChange = " can be changed by other accounts: they could put their own "
                                "data in it, so Kestrelane did not use it. Close it to them "
                                "(chmod go-w \"";

// The refusal of `above`, a folder above the data folder `data` that other
// accounts may change.
std::string openAbove(const fs::path& above, const fs::path& data) {
    // Used for a folder above the data folder that others can change. Also used when the data
    // folder is a link and the open folder lies above its target.
    return "The folder \"" + above.string() + "\" above the Kestrelane data folder \"" +
           data.string() +
           "\" can be changed by other accounts: they could move your tasks away or put their "
           "own in their place, so Kestrelane did not use it. Close it to them (chmod go-w \"" +
           above.string() + "\"), or set XDG_DATA_HOME to a folder of your own.";
}

// Needs root, because files of another account are made by changing owner or acting as that
// account.
TEST(ForeignDataFolderTests, EveryUseOfAFolderThatIsNotTheUsersAloneIsRefused) {
    if (!testing::canActAsOtherAccount()) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded,
                                            "files of another account are made as root");
    }
    struct Case {
        const char* name;
        std::function<void(const SharedFolder&)> plant;
        // The refusal, from the folder.
        std::function<std::string(const SharedFolder&)> message;
    };
    // Each case plants one arrangement in a fresh SharedFolder, and its message function builds
    // the exact refusal text from that folder's paths.
    const Case cases[] = {
        {"another account made the data folder first and linked the state file to its own",
         [](const SharedFolder& f) {
             // The planting itself is done by the helper; the case only requires that it
             // succeeded.
             ASSERT_TRUE(testing::plantForeignDataFolder(f.data, f.planted, plantedDocument()));
         },
         [](const SharedFolder& f) {
             return "The Kestrelane data folder \"" + f.data.string() + "\"" + couldRead +
                    "Ask an administrator to remove it, or set XDG_DATA_HOME to a folder of your "
                    "own.";
         }},
        {"the user's own data folder, open to every account",
         [](const SharedFolder& f) {
             // The user owns this folder, but mode 0777 lets any account add or replace files in
             // it.
             fs::create_directory(f.data);
             ::chmod(f.data.c_str(), 0777);
         },
         [](const SharedFolder& f) {
             return "The Kestrelane data folder \"" + f.data.string() + "\"" + couldChange +
                    f.data.string() + "\") and try again.";
         }},
        {"a state file of another account",
         [](const SharedFolder& f) {
             // The planted file is written by this process and then given to the other account, in
             // a data folder the user owns.
             makeOwnFolder(f);
             ASSERT_TRUE(plantDocument(f.state));
             giveAway(f.state);
         },
         [](const SharedFolder& f) {
             return "The Kestrelane data file \"" + f.state.string() + "\"" + couldRead +
                    "Move it out of \"" + f.data.string() +
                    "\", then restore a backup of your own or start afresh.";
         }},
        {"a state file that links to a file of another account",
         [](const SharedFolder& f) {
             makeOwnFolder(f);
             // The other account writes the target in the sticky shared folder; the user's own
             // symbolic link state.json then leads to it.
             ASSERT_TRUE(testing::asOtherAccount([&] { return plantDocument(f.planted); }));
             fs::create_symlink(f.planted, f.state);
         },
         [](const SharedFolder& f) {
             return "The Kestrelane data file \"" + f.state.string() + "\" leads to \"" +
                    f.planted.string() + "\", which" + couldRead + "Remove the link \"" +
                    f.state.string() + "\", then restore a backup of your own or start afresh.";
         }},
        {"a state file every account may write",
         [](const SharedFolder& f) {
             makeOwnFolder(f);
             // A genuine save by the user comes first, so the refusal is due only to the 0666 mode
             // set next.
             LocalStore(f.state).save(document(3, {"Mine"}));
             ::chmod(f.state.c_str(), 0666);
         },
         [](const SharedFolder& f) {
             return "The Kestrelane data file \"" + f.state.string() + "\"" + couldChange +
                    f.state.string() + "\") and try again.";
         }},
        {"state backups in a folder of another account",
         [](const SharedFolder& f) {
             // The state file is the user's own; only the "State Backups" folder inside the data
             // folder is handed to the other account.
             makeOwnFolder(f);
             LocalStore(f.state).save(document(3, {"Mine"}));
             fs::create_directory(f.data / "State Backups");
             giveAway(f.data / "State Backups");
         },
         [](const SharedFolder& f) {
             return "The folder \"" + (f.data / "State Backups").string() + "\"" + couldRead +
                    "Move it out of \"" + f.data.string() + "\": Kestrelane makes a new one.";
         }},
        {"a lock file of another account",
         [](const SharedFolder& f) {
             makeOwnFolder(f);
             LocalStore(f.state).save(document(3, {"Mine"}));
             // An empty lock file, which is enough for the lock step to find a file the user does
             // not own.
             writeTextFile(f.data / "state.json.lock", "");
             giveAway(f.data / "state.json.lock");
         },
         [](const SharedFolder& f) {
             return "The lock file \"" + f.state.string() + ".lock\"" + couldRead +
                    "Move it out of \"" + f.data.string() + "\": Kestrelane makes a new one.";
         }},
        // Before, another account that may change a folder above the data
        // folder could rename the user's "Kestrelane" away between two runs
        // of the tool: the next read found no file and answered with an empty
        // list, and the next save began a new folder.
        {"a folder above, open to every account without the sticky bit",
         [](const SharedFolder& f) {
             // Without the sticky bit, any account may rename or delete entries in the shared
             // folder, the data folder among them.
             makeOwnFolder(f);
             ::chmod(f.shared.c_str(), 0777);
         },
         [](const SharedFolder& f) { return openAbove(f.shared, f.data); }},
        {"a folder above that another account owns",
         [](const SharedFolder& f) {
             // The folder above is closed to writes by others (0755), but its owner is now the
             // other account, which can still rename what is in it.
             makeOwnFolder(f);
             ::chmod(f.shared.c_str(), 0755);
             giveAway(f.shared);
         },
         [](const SharedFolder& f) {
             return "The folder \"" + f.shared.string() + "\" above the Kestrelane data folder \"" +
                    f.data.string() +
                    "\" belongs to another account: it could move your tasks away or put its own "
                    "in their place, so Kestrelane did not use it. Ask an administrator to change "
                    "it, or set XDG_DATA_HOME to a folder of your own.";
         }},
        {"a data folder that is a link into a folder open to every account",
         [](const SharedFolder& f) {
             // The data folder is a link to "real" (0700, the user's) inside "open" (0777). The
             // refusal names "open" because "open" is above the real folder, while "shared" stays
             // sticky and is not blamed.
             const fs::path open = f.dir / "open";
             fs::create_directory(open);
             ::chmod(open.c_str(), 0777);
             fs::create_directory(open / "real");
             ::chmod((open / "real").c_str(), 0700);
             fs::create_directory_symlink(open / "real", f.data);
         },
         [](const SharedFolder& f) { return openAbove(f.dir / "open", f.data); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new temporary tree for each case, so one case's planting cannot affect the next.
        const SharedFolder f;
        c.plant(f);
        // Taken after planting but before the store is made, so building the LocalStore must
        // change nothing either.
        const auto before = snapshotOf(f.dir.path());
        const std::string message = c.message(f);
        const LocalStore store(f.state);

        // Five entry points: reading, building a TaskStore from the store, a plain save, a locked
        // update and a schema migration; each must refuse on its own.
        const std::function<void()> uses[] = {
            [&] { store.load(); },
            [&] { TaskStore tasks(store); },
            [&] { store.save(document(1, {"Mine"})); },
            [&] { store.updateAtomically([](PersistedState& state) { state.revision = 9; }); },
            [&] { store.migrateToCurrentSchema(); },
        };
        // Each use must throw a LocalStoreError of kind unprotected with the exact message. Any
        // other exception leaves the loop and fails the test, and a use that returns is reported
        // by its index.
        for (std::size_t n = 0; n < std::size(uses); ++n) {
            try {
                uses[n]();
                ADD_FAILURE() << "use " << n << " went ahead";
            } catch (const LocalStoreError& error) {
                EXPECT_EQ(error.kind(), LocalStoreError::Kind::unprotected);
                EXPECT_EQ(error.message(), message);
            }
        }
        // After all five refusals the tree is byte for byte and owner for owner as it was planted.
        EXPECT_EQ(snapshotOf(f.dir.path()), before);
    }
}

// What a normal installation has above the data folder is no refusal: folders
// of root (the root folder, /home) or of the user, and shared folders whose
// sticky bit keeps others from moving what is not theirs (/tmp), also as the
// folder a relative path starts from.
TEST(ForeignDataFolderTests, FoldersAboveOfRootOrTheUserOrStickyAreAccepted) {
    // Modes tried for the folder above: the user's own (0700, 0755) and sticky shared folders
    // (01777, 01770). The test process owns this folder, so each one must allow a save and a load
    // of one task.
    for (const mode_t shared : {0700, 0755, 01777, 01770}) {
        SCOPED_TRACE(shared);
        const SharedFolder f;
        ::chmod(f.shared.c_str(), shared);
        const LocalStore store(f.state);
        store.save(document(1, {"Mine"}));
        EXPECT_EQ(store.load().tasks.size(), 1u);
    }
    const SharedFolder f;
    const std::filesystem::path before = fs::current_path();
    fs::current_path(f.shared);
    // The working directory belongs to the whole process, so it is put back on every path out,
    // including a failure, or later tests would run from the wrong folder.
    const auto back = [&] { fs::current_path(before); };
    try {
        // The relative path is resolved from the shared folder, so it names the same file as
        // f.state, as the load of revision 2 below confirms.
        const LocalStore relative(fs::path("Kestrelane") / "state.json");
        relative.save(document(2, {"Here"}));
        EXPECT_EQ(LocalStore(f.state).load().revision, 2);
        ::chmod(f.shared.c_str(), 0777);
        // Once the folder a relative path starts from becomes 0777 without the sticky bit, loading
        // through the relative path is refused like any folder above.
        EXPECT_THROW(relative.load(), LocalStoreError);
    } catch (...) {
        back();
        throw;
    }
    back();
}

// The daily backups follow the data folder's rule. Before, another account
// that could write in the documents folder made "Kestrelane Backups" (0777)
// with today's backup holding "{}": the app said "Protected today" about that
// file and backed nothing up.
TEST(ForeignDataFolderTests, ABackupFolderThatIsNotTheUsersAloneIsRefused) {
    if (!testing::canActAsOtherAccount()) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded,
                                            "files of another account are made as root");
    }
    // File name of the daily backup for the day passed to createDailyBackup below, so a planted
    // file under this name stands where the app would look for today's backup.
    const std::string today = "Kestrelane-2026-03-03.json";
    struct Case {
        const char* name;
        // Mode of the documents folder that holds "Kestrelane Backups".
        mode_t documents;
        // As the other account, in the documents folder: made "Kestrelane
        // Backups" (else the user did, 0700) and planted today's backup.
        bool foreignFolder;
        std::function<std::string(const fs::path& documents, const fs::path& backups)> message;
    };
    // Sentence shared by the refusals that name a backup folder or file rather than the folder
    // above.
    const std::string noBackup = "so Kestrelane made no backup there. ";
    // The first case blames the documents folder itself (0777, no sticky bit). In the other two
    // the documents folder is sticky, and what is foreign is either the backup folder or only
    // today's backup inside the user's own folder.
    const Case cases[] = {
        {"a documents folder every account may write", 0777, true,
         [&](const fs::path& documents, const fs::path& backups) {
             return "The folder \"" + documents.string() +
                    "\" above the Kestrelane backup folder \"" + backups.string() +
                    "\" can be changed by other accounts: they could move your backups away or "
                    "put their own in their place, so Kestrelane made no backup there. Close it "
                    "to them (chmod go-w \"" +
                    documents.string() +
                    "\"), or set XDG_DOCUMENTS_DIR in user-dirs.dirs to a folder of your own.";
         }},
        {"a backup folder another account made in a shared documents folder", 01777, true,
         [&](const fs::path&, const fs::path& backups) {
             return "The Kestrelane backup folder \"" + backups.string() +
                    "\" belongs to another account: it could read your backups or put its own in "
                    "their place, " +
                    noBackup +
                    "Ask an administrator to remove it, or set XDG_DOCUMENTS_DIR in "
                    "user-dirs.dirs to a folder of your own.";
         }},
        {"today's backup of another account in the user's folder", 01777, false,
         [&](const fs::path&, const fs::path& backups) {
             return "The backup \"" + (backups / today).string() +
                    "\" belongs to another account: it could read your backups or put its own in "
                    "their place, " +
                    noBackup + "Move it out of \"" + backups.string() + "\" and try again.";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        ::chmod(dir.path().c_str(), 0755);
        const fs::path documents = dir / "Documents";
        const fs::path backups = documents / "Kestrelane Backups";
        fs::create_directory(documents);
        ::chmod(documents.c_str(), c.documents);
        if (!c.foreignFolder) {
            fs::create_directory(backups);
            ::chmod(backups.c_str(), 0700);
        }
        // As the other account: create "Kestrelane Backups" open to all and plant today's backup
        // in it. The chmod after mkdir sets 0777 in case the umask narrowed it. In the case where
        // the user owns the folder, nothing is done here.
        ASSERT_TRUE(testing::asOtherAccount([&] {
            if (c.foreignFolder &&
                (::mkdir(backups.c_str(), 0777) != 0 || ::chmod(backups.c_str(), 0777) != 0)) {
                return false;
            }
            return c.foreignFolder ? plantDocument(backups / today) : true;
        }));
        // The user's folder is opened just long enough for the other account to plant the file,
        // then closed again to 0700. Only the file's owner is left to refuse.
        if (!c.foreignFolder) {
            // Planted while the folder was open to it, then closed by the user.
            ::chmod(backups.c_str(), 0777);
            ASSERT_TRUE(testing::asOtherAccount([&] { return plantDocument(backups / today); }));
            ::chmod(backups.c_str(), 0700);
        }
        // Kept so the end of the loop can confirm the planted backup was neither replaced nor
        // removed.
        const std::string planted = testing::readTextFile(backups / today);
        // The data folder lies apart from the documents folder, so only the backup location is at
        // issue and saving the store succeeds.
        LocalStore store(dir / "Data" / "state.json");
        store.save(document(4, {"Mine"}));
        const DataBackupManager manager(store, backups);
        const Calendar calendar = Calendar::fixed("Europe/Berlin", Calendar::monday);

        // Both keeping and replacing today's backup must be refused with the same kind and
        // message; neither may treat the planted file as the user's backup.
        for (const auto kind :
             {DataBackupManager::TodaysBackup::keep, DataBackupManager::TodaysBackup::replace}) {
            try {
                manager.createDailyBackup(*calendar.instant({2026, 3, 3}, 9, 0, 0), calendar, kind);
                ADD_FAILURE() << "backed up";
            } catch (const DataBackupError& error) {
                EXPECT_EQ(error.kind(), DataBackupError::Kind::unprotected);
                EXPECT_EQ(error.message(), c.message(documents, backups));
            }
        }
        // Whichever way it was called, the manager left the planted file's bytes as they were.
        EXPECT_EQ(testing::readTextFile(backups / today), planted);
    }
}

} // namespace
} // namespace kestrelane
