// A data folder that is not the user's alone: another account that made it
// first (in a shared XDG_DATA_HOME) or may write in it could read the user's
// tasks or put its own in their place. Every read, save and lock refuses it,
// says why and what to do, and changes nothing.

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
    SharedFolder() {
        ::chmod(dir.path().c_str(), 0755);
        fs::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
    }
    TemporaryDirectory dir;
    fs::path shared = dir / "shared";
    fs::path data = shared / "Kestrelane";
    fs::path state = data / "state.json";
    fs::path planted = shared / "planted.json";
};

// What the other account writes: a document of its own.
std::string plantedDocument() {
    return R"({"schemaVersion":2,"revision":7,"tasks":[)" + testing::storedTask("Planted") + "]}";
}

// The planted document, readable by all.
bool plantDocument(const fs::path& file) {
    const std::string text = plantedDocument();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return fd >= 0 && ::close(fd) == 0 && written && ::chmod(file.c_str(), 0644) == 0;
}

void makeOwnFolder(const SharedFolder& f) {
    fs::create_directory(f.data);
    ::chmod(f.data.c_str(), 0700);
}

void giveAway(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), testing::otherAccount, testing::otherAccount), 0);
}

// Who owns each entry under `folder`, and its bytes when it is a file.
std::map<std::string, std::string> snapshotOf(const fs::path& folder) {
    std::map<std::string, std::string> seen;
    std::error_code ignored;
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

const std::string couldRead =
    " belongs to another account: it could read your tasks or put its own in their place, so "
    "Kestrelane did not use it. ";
const std::string couldChange = " can be changed by other accounts: they could put their own "
                                "data in it, so Kestrelane did not use it. Close it to them "
                                "(chmod go-w \"";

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
    const Case cases[] = {
        {"another account made the data folder first and linked the state file to its own",
         [](const SharedFolder& f) {
             ASSERT_TRUE(testing::plantForeignDataFolder(f.data, f.planted, plantedDocument()));
         },
         [](const SharedFolder& f) {
             return "The Kestrelane data folder \"" + f.data.string() + "\"" + couldRead +
                    "Ask an administrator to remove it, or set XDG_DATA_HOME to a folder of your "
                    "own.";
         }},
        {"the user's own data folder, open to every account",
         [](const SharedFolder& f) {
             fs::create_directory(f.data);
             ::chmod(f.data.c_str(), 0777);
         },
         [](const SharedFolder& f) {
             return "The Kestrelane data folder \"" + f.data.string() + "\"" + couldChange +
                    f.data.string() + "\") and try again.";
         }},
        {"a state file of another account",
         [](const SharedFolder& f) {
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
             LocalStore(f.state).save(document(3, {"Mine"}));
             ::chmod(f.state.c_str(), 0666);
         },
         [](const SharedFolder& f) {
             return "The Kestrelane data file \"" + f.state.string() + "\"" + couldChange +
                    f.state.string() + "\") and try again.";
         }},
        {"state backups in a folder of another account",
         [](const SharedFolder& f) {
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
             writeTextFile(f.data / "state.json.lock", "");
             giveAway(f.data / "state.json.lock");
         },
         [](const SharedFolder& f) {
             return "The lock file \"" + f.state.string() + ".lock\"" + couldRead +
                    "Move it out of \"" + f.data.string() + "\": Kestrelane makes a new one.";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SharedFolder f;
        c.plant(f);
        const auto before = snapshotOf(f.shared);
        const std::string message = c.message(f);
        const LocalStore store(f.state);

        const std::function<void()> uses[] = {
            [&] { store.load(); },
            [&] { TaskStore tasks(store); },
            [&] { store.save(document(1, {"Mine"})); },
            [&] { store.updateAtomically([](PersistedState& state) { state.revision = 9; }); },
            [&] { store.migrateToCurrentSchema(); },
        };
        for (std::size_t n = 0; n < std::size(uses); ++n) {
            try {
                uses[n]();
                ADD_FAILURE() << "use " << n << " went ahead";
            } catch (const LocalStoreError& error) {
                EXPECT_EQ(error.kind(), LocalStoreError::Kind::unprotected);
                EXPECT_EQ(error.message(), message);
            }
        }
        EXPECT_EQ(snapshotOf(f.shared), before);
    }
}

} // namespace
} // namespace kestrelane
