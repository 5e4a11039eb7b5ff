#pragma once

#include "core/support/Error.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace kestrelane {

// A path that does not lead to a regular file that only its trusted owners
// could change or replace. The message names the path and what is wrong;
// reason() and entry() let a caller say it in its own words.
class UnprotectedPathError : public FamilyError<ErrorCategory::unprotectedPath> {
public:
    enum class Reason {
        unresolved, // the path or a link on it leads to nothing (errorNumber())
        wrongType,  // the file is not a regular file, or a folder above it is none
        foreignOwner,
        sharedWrite, // group or others could change it
    };

    UnprotectedPathError(Reason reason, std::filesystem::path entry, std::string message,
                         int errorNumber = 0)
        : FamilyError(std::move(message)), reason_(reason), entry_(std::move(entry)),
          errorNumber_(errorNumber) {}

    Reason reason() const { return reason_; }
    // The file or folder the reason concerns (for unresolved: the path given).
    const std::filesystem::path& entry() const { return entry_; }
    int errorNumber() const { return errorNumber_; }

private:
    Reason reason_;
    std::filesystem::path entry_;
    int errorNumber_;
};

// What kind of file `mode` (a stat mode) stands for, as in "a folder", "a
// device", "a named pipe (FIFO)", "a socket", "a regular file".
std::string fileTypeName(mode_t mode);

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
