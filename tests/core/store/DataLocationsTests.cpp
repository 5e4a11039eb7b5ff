/*
 * Checks how the data, config and documents folders and the combined DataLocations are worked out
 * from environment variables. Each test passes a map to fakeEnvironment, so no real environment
 * value is read. Where HOME is set, it points at a TemporaryDirectory. Most tests run a table of
 * cases under SCOPED_TRACE, so a failure names its case. The documents tests also write a
 * user-dirs.dirs file for each case and read the folder back through documentsFolder.
 */
#include "core/store/DataLocations.h"
#include "core/support/Error.h"
#include "tests/testing/FakeEnvironment.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>

namespace kestrelane {
namespace {

using testing::fakeEnvironment;
using testing::TemporaryDirectory;
using testing::writeTextFile;

// Every test's HOME is a temporary folder, so nothing reads the real home.

TEST(DataLocationsTests, DataFolder) {
    TemporaryDirectory dir;
    const std::string home = dir.path().string();
    struct Case {
        std::string name;
        std::map<std::string, std::string> variables;
        std::filesystem::path expected;
    };
    // An absolute XDG_DATA_HOME replaces HOME/.local/share, and its trailing slash makes no
    // difference. It also works with no HOME at all. A relative or empty value is treated as
    // unset, so e.g. "data" still yields home/.local/share/Kestrelane.
    const Case cases[] = {
        {"default", {{"HOME", home}}, dir / ".local/share/Kestrelane"},
        {"XDG_DATA_HOME", {{"HOME", home}, {"XDG_DATA_HOME", "/srv/data"}}, "/srv/data/Kestrelane"},
        {"XDG_DATA_HOME without HOME", {{"XDG_DATA_HOME", "/srv/data/"}}, "/srv/data/Kestrelane"},
        {"relative XDG_DATA_HOME is ignored",
         {{"HOME", home}, {"XDG_DATA_HOME", "data"}},
         dir / ".local/share/Kestrelane"},
        {"empty XDG_DATA_HOME is ignored",
         {{"HOME", home}, {"XDG_DATA_HOME", ""}},
         dir / ".local/share/Kestrelane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataFolder(fakeEnvironment(c.variables)), c.expected);
    }
}

TEST(DataLocationsTests, ConfigFolder) {
    TemporaryDirectory dir;
    const std::string home = dir.path().string();
    struct Case {
        std::string name;
        std::map<std::string, std::string> variables;
        std::filesystem::path expected;
    };
    // Same rules as the data folder, with HOME/.config as the default; there is no case without
    // HOME here because that one is expected to throw below.
    const Case cases[] = {
        {"default", {{"HOME", home}}, dir / ".config/Kestrelane"},
        {"XDG_CONFIG_HOME",
         {{"HOME", home}, {"XDG_CONFIG_HOME", "/srv/config"}},
         "/srv/config/Kestrelane"},
        {"relative XDG_CONFIG_HOME is ignored",
         {{"HOME", home}, {"XDG_CONFIG_HOME", "config"}},
         dir / ".config/Kestrelane"},
        {"empty XDG_CONFIG_HOME is ignored",
         {{"HOME", home}, {"XDG_CONFIG_HOME", ""}},
         dir / ".config/Kestrelane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(configFolder(fakeEnvironment(c.variables)), c.expected);
    }
    // With neither HOME nor XDG_CONFIG_HOME there is no folder to fall back on, so configFolder
    // throws SystemError rather than returning a path.
    EXPECT_THROW(configFolder(fakeEnvironment({})), SystemError);
}

TEST(DataLocationsTests, DocumentsFolderFromUserDirs) {
    TemporaryDirectory dir;
    // The home folder is a subfolder that each run removes again, so one run's
    // .config/user-dirs.dirs cannot be read by the next.
    const std::filesystem::path home = dir / "home";
    struct Case {
        std::string name;
        std::string userDirs;
        std::filesystem::path expected;
    };
    // Only a quoted value that is absolute or starts with "$HOME/" counts; escapes \" and \$ are
    // undone. Of several usable lines the last one wins: in "unusable lines are skipped",
    // "relative" and the unquoted $HOME/B are dropped, leaving A. Every case that yields nothing
    // usable falls back to home/Documents, not to the relative value.
    const Case cases[] = {
        {"relative to home",
         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home / "Dokumente"},
        {"absolute, trailing slash dropped", "XDG_DOCUMENTS_DIR=\"/srv/papers/\"", "/srv/papers"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"", home},
        {"blanks around", "  XDG_DOCUMENTS_DIR = \"$HOME/My Documents\"  # mine",
         home / "My Documents"},
        {"escaped characters", R"(XDG_DOCUMENTS_DIR="$HOME/say \"hi\" \$x")",
         home / "say \"hi\" $x"},
        {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"",
         home / "B"},
        {"unusable lines are skipped",
         "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"relative\"\nXDG_DOCUMENTS_DIR=$HOME/B",
         home / "A"},
        {"relative path", "XDG_DOCUMENTS_DIR=\"Documents2\"", home / "Documents"},
        {"another variable", "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", home / "Documents"},
        {"a comment", "# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"", home / "Documents"},
        {"a longer name", "XDG_DOCUMENTS_DIRS=\"$HOME/Other\"", home / "Documents"},
        {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Open", home / "Documents"},
        {"empty file", "", home / "Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice: once with the file under an absolute XDG_CONFIG_HOME and once
        // under the default HOME/.config, so both lookups parse the same way.
        for (const bool inConfigHome : {false, true}) {
            TemporaryDirectory config;
            std::map<std::string, std::string> variables{{"HOME", home.string()}};
            if (inConfigHome) {
                variables["XDG_CONFIG_HOME"] = config.path().string();
                writeTextFile(config / "user-dirs.dirs", c.userDirs);
            } else {
                writeTextFile(home / ".config/user-dirs.dirs", c.userDirs);
            }
            EXPECT_EQ(documentsFolder(fakeEnvironment(variables)), c.expected);
            // Removing home after each run also removes the default-location file, so the
            // XDG_CONFIG_HOME run cannot fall back to it.
            std::filesystem::remove_all(home);
        }
    }
}

TEST(DataLocationsTests, Resolve) {
    TemporaryDirectory dir;
    const std::string home = dir.path().string();

    // No user-dirs.dirs at all; a relative XDG_CONFIG_HOME is ignored.
    EXPECT_EQ(DataLocations::resolve(fakeEnvironment({{"HOME", home}, {"XDG_CONFIG_HOME", "cfg"}})),
              (DataLocations{
                  .dataFolder = dir / ".local/share/Kestrelane",
                  .stateFile = dir / ".local/share/Kestrelane/state.json",
                  .hostsBackupsFolder = dir / ".local/share/Kestrelane/Backups",
                  .dailyBackupFolder = dir / "Documents/Kestrelane Backups",
              }));

    // Absolute values throughout need no home.
    writeTextFile(dir / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    // With no HOME, absolute XDG_DATA_HOME and XDG_CONFIG_HOME still give every location, and the
    // documents folder comes from user-dirs.dirs in that config folder.
    const auto locations = DataLocations::resolve(fakeEnvironment(
        {{"XDG_DATA_HOME", "/srv/data"}, {"XDG_CONFIG_HOME", (dir / "config").string()}}));
    EXPECT_EQ(locations.stateFile, "/srv/data/Kestrelane/state.json");
    EXPECT_EQ(locations.dailyBackupFolder, "/srv/docs/Kestrelane Backups");

    // A HOME that is missing, relative or empty, with no XDG values to replace it, makes resolve
    // throw instead of building paths.
    for (const auto& variables : {std::map<std::string, std::string>{},
                                  std::map<std::string, std::string>{{"HOME", "relative/home"}},
                                  std::map<std::string, std::string>{{"HOME", ""}}}) {
        EXPECT_THROW(DataLocations::resolve(fakeEnvironment(variables)), SystemError);
    }
}

} // namespace
} // namespace kestrelane
