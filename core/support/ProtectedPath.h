#pragma once

#include "Error.h"

#include <filesystem>
#include <sys/types.h>

namespace kestrelane {

// A file that someone other than its trusted owners could change or replace.
class UnprotectedPathError : public Error {
public:
    using Error::Error;
};

// The real path of the regular file at `path` (every symbolic link resolved)
// when nobody but root, or `owner` besides root, can change or replace it:
// the file and every folder above it belong to root or `owner` and are not
// writable by group or others. A folder that others may write is crossed
// only when it is sticky and belongs to root or `owner` (as /tmp): there an
// entry can be renamed or removed only by its own owner, which is checked
// next. Throws UnprotectedPathError naming the path and what is wrong.
// What the real path names stays protected after the check, since only its
// trusted owners can change it; a caller uses that path, not `path`.
std::filesystem::path protectedFilePath(const std::filesystem::path& path, uid_t owner = 0);

} // namespace kestrelane
