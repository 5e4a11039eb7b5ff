#pragma once

#include "core/support/Files.h"

#include <filesystem>
#include <optional>

namespace kestrelane {

// Tells from one stat whether a file may have changed since it was last read
// and found as expected: its identity (device, inode, size, modification and
// change times) is compared with the one noted then. Only an identity that
// any later change is sure to alter is noted (the rule of changesWouldShow: a
// file put in its place, even under the same inode number, is stamped with a
// later change time); until then every look reports a change, and the caller
// reads the file.
class FileChangeWatch {
public:
    explicit FileChangeWatch(std::filesystem::path path) : path_(std::move(path)) {}

    // Looks at the file now. False only when its identity is the one noted;
    // true also when nothing is noted or the file cannot be examined.
    bool mayHaveChanged();
    // The file, read after the last look, was as expected: that look's
    // identity is noted.
    void noteExpected();
    // Forgets the noted identity.
    void forget();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<FileIdentity> looked_;
    bool lookShowsChanges_ = false;
    std::optional<FileIdentity> noted_;
};

} // namespace kestrelane
