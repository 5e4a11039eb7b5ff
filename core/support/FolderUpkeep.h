#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace kestrelane {

// Keeping the program's own folders private and free of the debris of writers
// that died. Everything here is best effort and never throws: it runs after
// the work that matters has succeeded, and must not turn that into a failure.

// Which names in a folder are the program's own.
using NameFilter = std::function<bool(std::string_view name)>;

// Narrows the permission bits of the file or folder at `path` to those in
// `allowed`, when it is ours and has any others. Ours: a folder, or a regular
// file with no other name, that belongs to this user; never a symbolic link,
// nor what one leads to, which may well be the user's own. It is checked and
// changed through one descriptor opened without following a last link, so
// nothing swapped in between is changed. True when it had wider bits.
bool restrictPermissions(const std::filesystem::path& path, unsigned allowed);
// The same for the entry `name` of the open folder `folder`.
bool restrictPermissionsAt(int folder, const char* name, unsigned allowed);

// Narrows `folder` to 0700 and, when it was wider (an older installation),
// every file of ours in it that `isOurs` accepts to 0600. A folder that is a
// symbolic link is left as it is, and so is all it holds.
void restrictFolder(const std::filesystem::path& folder, const NameFilter& isOurs);

// Removes the temporary files that an AtomicFileWriter left in `folder` when
// its process died while writing: files of this user named after its pattern,
// whose destination name `isOurs` accepts, and whose lock no writer holds any
// more. A live writer's file is never touched, wherever it runs, nor is an
// entry that is a symbolic link.
void sweepAbandonedTemporaryFiles(const std::filesystem::path& folder, const NameFilter& isOurs);

// For files that stay locked (flock) while their writer's work lives, like
// AtomicFileWriter::commitLocked's: a lock that can be taken proves the work
// over. Each removal is made under that lock, and only regular files of this
// user count: a symbolic link is neither followed nor removed.
//
// Removes every such file in `folder` whose name `isOurs` accepts.
void sweepUnlockedFiles(const std::filesystem::path& folder, const NameFilter& isOurs);
// Keeps the newest `count` of them (by modification time) and removes the
// older ones, except those still locked.
void keepNewestFiles(const std::filesystem::path& folder, const NameFilter& isOurs,
                     std::size_t count);

} // namespace kestrelane
