#pragma once

#include <filesystem>
#include <sys/types.h>

namespace kestrelane {

// Refuses a data folder that is not the user's alone. Another account that
// made the folder first, or that may write in it, could read the user's tasks
// or put its own in their place: a state file of its choosing, a link to a
// file of its own, a lock it holds for ever. So the folder of `stateFile`
// and, where they exist, the state file (and the file a link in its place
// leads to), its lock file and the "State Backups" and "Backups" folders
// must each belong to `owner`, and none may be writable by group or others.
// Nor may another account change a folder above it (it could rename the
// data folder away, or put one of its own in its place): each must belong
// to root or `owner`, and one that group or others may write must be sticky
// (as /tmp is), as OpenSSH's StrictModes checks each folder above a key;
// along the path as written and along where a link on it leads.
// Throws LocalStoreError::unprotected naming the first that is not, why that
// matters and what to do. Nothing that is missing is refused (what the
// programs make is private), nor what is of the wrong kind (a folder where
// the state file should be): the reader and the writer say what is wrong
// with those.
void checkDataFolder(const std::filesystem::path& stateFile, uid_t owner);

// The same rule for the daily-backup folder: the folders above it, the
// folder itself, where it exists, and the daily backups in it (each file
// named "Kestrelane-…") must be `owner`'s alone, or another account could
// plant the day's backup (the app would take it for the day's copy) or read
// the user's. Throws DataBackupError::unprotected naming the first that is
// not, why that matters and what to do.
void checkDailyBackupFolder(const std::filesystem::path& folder, uid_t owner);

} // namespace kestrelane
