#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrelane::testing {

// Work that runs in a child process and reports what it found wrong: one line
// per problem, "" when there was none.
using ChildCheck = std::function<std::string()>;

// Runs `check` in a forked child (its limits, signals and mounts stay there)
// and returns its report, or a line that says how the child failed.
std::string reportFromChild(const ChildCheck& check);

// Why a small file system of a test's own cannot be mounted here (not root,
// mount namespaces refused), as notRunHere says it; none when it can.
std::optional<std::string> smallFileSystemUnavailable();

// Runs `check` as reportFromChild does, inside a private mount namespace in
// which a tmpfs of `bytes` is mounted on the existing folder `folder`: a disk
// that can be filled at will. The mount vanishes with the child, whatever
// happens in it; outside, `folder` stays as it was.
std::string reportFromSmallFileSystem(const std::filesystem::path& folder, std::uint64_t bytes,
                                      const ChildCheck& check);

// Fills the file system that holds `folder` to its last byte with the file
// `folder`/"filler"; removing that file gives the room back.
void fillFileSystem(const std::filesystem::path& folder);

} // namespace kestrelane::testing
