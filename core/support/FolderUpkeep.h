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

// Narrows the permission bits of the file or folder at `path` (a symbolic link
// is followed) to those in `allowed`, when it belongs to this user and has any
// others. True when it had wider bits.
bool restrictPermissions(const std::filesystem::path& path, unsigned allowed);

// Narrows `folder` to 0700 and, when it was wider (an older installation),
// every regular file in it that `isOurs` accepts to 0600.
void restrictFolder(const std::filesystem::path& folder, const NameFilter& isOurs);

// Removes the temporary files that an AtomicFileWriter left in `folder` when
// its process died while writing: files of this user named after its pattern,
// whose destination name `isOurs` accepts, and whose lock no writer holds any
// more. A live writer's file is never touched, wherever it runs.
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
