#pragma once

#include <filesystem>
#include <string>

namespace kestrelane::testing {

// Waits until the last change of the file at `path` is stamped before the
// present tick of the file clock, so that any later change is sure to show in
// its identity (see changesWouldShow). A stamp of whole 100 ns, which is taken
// for one of a coarse file system, is renewed (chmod to the same mode).
void waitUntilChangesShow(const std::filesystem::path& path);

// Rewrites the file in place (same inode) with text of exactly the same size
// and puts the modification time back, as a foreign editor might.
void rewriteInPlaceKeepingSizeAndTime(const std::filesystem::path& path, const std::string& text);

} // namespace kestrelane::testing
