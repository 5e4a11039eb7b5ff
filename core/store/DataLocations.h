#pragma once

#include "core/support/Environment.h"

#include <filesystem>
#include <string_view>

namespace kestrelane {

// The running process's environment, for the programs' composition code only.
// A variable set to the empty text is empty, not unset (an empty TZ means
// UTC); a HOME that is unset or empty is taken from the password database.
EnvironmentLookup processEnvironment();

// The state file's name in the data folder.
inline constexpr std::string_view stateFileName = "state.json";

// The folder of the previous versions of the state file, beside it.
inline constexpr std::string_view stateBackupsFolderName = "State Backups";

// The folder of the hosts work files, beside the state file.
inline constexpr std::string_view hostsWorkFolderName = "Backups";

// How the names of the daily backups start ("Kestrelane-2026-03-03.json").
inline constexpr std::string_view dailyBackupNamePrefix = "Kestrelane-";

// Where both programs keep their files, worked out from the environment in one
// place so that the app and the tool always open the same state file.
struct DataLocations {
    std::filesystem::path dataFolder;         // $XDG_DATA_HOME/Kestrelane
    std::filesystem::path stateFile;          // dataFolder/state.json
    std::filesystem::path hostsBackupsFolder; // dataFolder/Backups (hosts work files)
    std::filesystem::path dailyBackupFolder;  // documents folder/Kestrelane Backups

    bool operator==(const DataLocations&) const = default;

    // Throws SystemError when a folder needs the home folder and HOME is not
    // an absolute path. Reads the user-dirs.dirs file; creates nothing.
    static DataLocations resolve(const EnvironmentLookup& environment);
};

// "$XDG_DATA_HOME/Kestrelane", or "~/.local/share/Kestrelane" when
// XDG_DATA_HOME is unset, empty or relative (such values are ignored).
std::filesystem::path dataFolder(const EnvironmentLookup& environment);

// "$XDG_CONFIG_HOME/Kestrelane", or "~/.config/Kestrelane" when
// XDG_CONFIG_HOME is unset, empty or relative: the app's own settings (where
// its window was), which the data folder does not hold.
std::filesystem::path configFolder(const EnvironmentLookup& environment);

// The XDG documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs in
// $XDG_CONFIG_HOME (else ~/.config), else "~/Documents".
std::filesystem::path documentsFolder(const EnvironmentLookup& environment);

} // namespace kestrelane
