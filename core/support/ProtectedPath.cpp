#include "ProtectedPath.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

void checkEntry(const fs::path& path, bool folder, uid_t owner) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        throw UnprotectedPathError(quoted(path) + ": " + describeErrno(errno));
    }
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
        throw UnprotectedPathError(quoted(path) +
                                   (folder ? " is not a folder" : " is not a regular file"));
    }
    if (info.st_uid != 0 && info.st_uid != owner) {
        throw UnprotectedPathError(quoted(path) + " does not belong to root");
    }
    const bool sharedWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (sharedWrite && !(folder && (info.st_mode & S_ISVTX) != 0)) {
        throw UnprotectedPathError(quoted(path) + " can be changed by group or others");
    }
}

} // namespace

fs::path protectedFilePath(const fs::path& path, uid_t owner) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        throw UnprotectedPathError(quoted(path) + ": " + describeErrno(errno));
    }
    const fs::path resolved(real.get());
    checkEntry(resolved, false, owner);
    for (fs::path folder = resolved.parent_path();; folder = folder.parent_path()) {
        checkEntry(folder, true, owner);
        if (folder == folder.root_path()) {
            break;
        }
    }
    return resolved;
}

} // namespace kestrelane
