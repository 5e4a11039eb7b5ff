/*
 * Takes one hosts helper's turn. It makes the lock folder when missing, opens it without following
 * links and checks it as a root-only folder, then creates or opens the lock file inside that open
 * folder and checks it the same way, with a single link. Only then is the exclusive flock taken
 * within `place.wait`, and the descriptor and a SignalsHeld are kept for the object's life. Any
 * refusal or failure throws HostsHelperError before the lock is held, and the destructor releases
 * the lock before the signals.
 */
#include "helper/HelperLock.h"

#include "core/support/BoundedLockWait.h"
#include "core/support/DurationText.h"
#include "core/support/FileDescriptor.h"
#include "core/support/ProtectedPath.h"
#include "helper/HostsHelperError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrelane::helper {

namespace fs = std::filesystem;

namespace {

using Kind = HostsHelperError::Kind;

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// Keeps only the permission and special bits as four octal digits: mode 0100644 of a regular file
// prints as "0644".
std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

[[noreturn]] void refuse(const fs::path& path, const std::string& problem) {
    throw HostsHelperError(Kind::unsafeLock,
                           quoted(path) + " " + problem +
                               ": the hosts helper takes its lock only where nobody but root can "
                               "reach it" +
                               leftUnchanged +
                               " Remove it and try again; the helper makes it anew.");
}

[[noreturn]] void fail(const std::string& what, const fs::path& path, int errorNumber) {
    throw HostsHelperError(Kind::writeFailed, "Could not " + what + " " + quoted(path) + ": " +
                                                  describeErrno(errorNumber) + leftUnchanged);
}

// Refuses `info` of `path` unless it is of `type`, belongs to root or
// `trustedUser`, and is closed to group and others.
void requireRootsOwn(const fs::path& path, const struct stat& info, mode_t type,
                     uid_t trustedUser) {
    if ((info.st_mode & S_IFMT) != type) {
        refuse(path, "is " + fileTypeName(info.st_mode) + ", not " + fileTypeName(type));
    }
    if (info.st_uid != 0 && info.st_uid != trustedUser) {
        refuse(path, "belongs to user " + std::to_string(info.st_uid));
    }
    // 077 covers every group and other bit, so mode 0750 is refused here because 0750 & 077 gives
    // 050.
    if ((info.st_mode & 077) != 0) {
        refuse(path, "is open to group or others (mode " + octalMode(info.st_mode) + ")");
    }
}

// Retries only on EINTR, and errno is left from the last openat so that callers can read it right
// after.
int openRetrying(int folder, const char* name, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::openat(folder, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

HelperLock::HelperLock(const HelperLockPlace& place, uid_t trustedUser) {
    const fs::path& folderPath = place.folder;
    const fs::path filePath = folderPath / helperLockFileName;
    // EEXIST is let through because whatever already has the name is checked once it has been
    // opened below.
    if (::mkdir(folderPath.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("make the hosts helper's lock folder", folderPath, errno);
    }
    FileDescriptor file;
    int openError = 0;
    {
        const FileDescriptor folder(openRetrying(AT_FDCWD, folderPath.c_str(),
                                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!folder) {
            // O_NOFOLLOW on a link gives ELOOP, and ENOTDIR comes from something that is not a
            // folder; lstat then lets the refusal name what is really there before the plain open
            // failure.
            const int error = errno;
            if ((error == ELOOP || error == ENOTDIR) && ::lstat(folderPath.c_str(), &info) == 0) {
                requireRootsOwn(folderPath, info, S_IFDIR, trustedUser);
            }
            fail("open the hosts helper's lock folder", folderPath, error);
        }
        if (::fstat(folder.get(), &info) != 0) {
            fail("examine", folderPath, errno);
        }
        // Checked on the folder opened, before anything is made in it:
        // whatever is renamed there since, the file is opened in this one.
        requireRootsOwn(folderPath, info, S_IFDIR, trustedUser);
        // O_NONBLOCK keeps the open from hanging on something that is not a regular file, which is
        // refused below.
        file = FileDescriptor(openRetrying(folder.get(), helperLockFileName.data(),
                                           O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                           0600));
        // errno is saved here, before the folder's descriptor goes out of scope at the end of this
        // block.
        openError = errno;
    }
    struct stat info {};
    if (!file) {
        if ((openError == ELOOP || openError == EISDIR) && ::lstat(filePath.c_str(), &info) == 0) {
            requireRootsOwn(filePath, info, S_IFREG, trustedUser);
        }
        fail("open the hosts helper's lock", filePath, openError);
    }
    if (::fstat(file.get(), &info) != 0) {
        fail("examine", filePath, errno);
    }
    requireRootsOwn(filePath, info, S_IFREG, trustedUser);
    // A second hard link could let a name outside the root-only folder reach the same file and
    // lock it.
    if (info.st_nlink != 1) {
        refuse(filePath, "has " + std::to_string(info.st_nlink) + " links");
    }
    // EWOULDBLOCK means the wait ran out, any other nonzero value is a real failure, and 0 means
    // the lock is held.
    const int error = takeExclusiveLockWithin(file.get(), place.wait);
    if (error == EWOULDBLOCK) {
        throw HostsHelperError(Kind::lockBusy, "Another change of the hosts file still held " +
                                                   quoted(filePath) + " after " +
                                                   durationInWords(place.wait) + leftUnchanged);
    }
    if (error != 0) {
        fail("lock", filePath, error);
    }
    fd_ = std::move(file);
    // Signals are held only once the lock is taken, so a refusal above leaves them as they were.
    held_.emplace();
}

HelperLock::~HelperLock() {
    // The lock goes first: a signal held off during the turn is delivered
    // once it is released.
    fd_.close();
    held_.reset();
}

} // namespace kestrelane::helper
