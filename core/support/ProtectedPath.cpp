/*
 * Resolves a path to its real location with realpath, then checks the file and every folder above
 * it up to the root, one entry at a time, for the right type, an owner of root or the given uid,
 * and no write access for group or others except on a sticky folder. The first entry that fails
 * stops the check with an UnprotectedPathError giving the reason, the entry and, for lookup
 * failures, the errno. fileTypeName words the wrong-type message.
 */
#include "core/support/ProtectedPath.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

using Reason = UnprotectedPathError::Reason;

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// Uses lstat, so each entry is judged as itself: a symbolic link is reported as a link
// (wrongType), never followed.
void checkEntry(const fs::path& path, bool folder, uid_t owner) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // errno is saved first because building the message, including describeErrno, may change
        // it.
        const int error = errno;
        throw UnprotectedPathError(Reason::unresolved, path,
                                   quoted(path) + ": " + describeErrno(error), error);
    }
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
        throw UnprotectedPathError(Reason::wrongType, path,
                                   quoted(path) + " is " + fileTypeName(info.st_mode) +
                                       (folder ? ", not a folder" : ", not a regular file"));
    }
    // With the default owner of 0, only root-owned entries pass.
    if (info.st_uid != 0 && info.st_uid != owner) {
        throw UnprotectedPathError(Reason::foreignOwner, path,
                                   quoted(path) + " does not belong to root");
    }
    const bool sharedWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // Sticky is accepted for folders only: /tmp at mode 1777 passes, a folder at 0777 or a sticky
    // regular file does not.
    if (sharedWrite && !(folder && (info.st_mode & S_ISVTX) != 0)) {
        throw UnprotectedPathError(Reason::sharedWrite, path,
                                   quoted(path) + " can be changed by group or others");
    }
}

} // namespace

std::string fileTypeName(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return "a regular file";
    case S_IFDIR:
        return "a folder";
    case S_IFLNK:
        return "a symbolic link";
    case S_IFIFO:
        return "a named pipe (FIFO)";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
    case S_IFBLK:
        return "a device";
    default:
        return "a file of another kind";
    }
}

fs::path protectedFilePath(const fs::path& path, uid_t owner) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        const int error = errno;
        throw UnprotectedPathError(Reason::unresolved, path,
                                   quoted(path) + ": " + describeErrno(error), error);
    }
    const fs::path resolved(real.get());
    checkEntry(resolved, false, owner);
    // For /etc/app/conf it checks /etc/app, /etc, then /, where root_path() equals the folder and
    // the loop ends.
    for (fs::path folder = resolved.parent_path();; folder = folder.parent_path()) {
        checkEntry(folder, true, owner);
        if (folder == folder.root_path()) {
            break;
        }
    }
    return resolved;
}

} // namespace kestrelane
