#include "core/support/FolderUpkeep.h"

#include "core/support/Files.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

// An open folder, read entry by entry.
class Folder {
public:
    // `flags`: more open flags (O_NOFOLLOW: not a folder reached through a
    // symbolic link).
    explicit Folder(const fs::path& path, int flags = 0) {
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
        // The stream takes the descriptor over, and closes it.
        if (fd && (stream_ = ::fdopendir(fd.get())) != nullptr) {
            fd.release();
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (stream_ != nullptr) {
            ::closedir(stream_);
        }
    }

    bool isOpen() const { return stream_ != nullptr; }
    int descriptor() const { return ::dirfd(stream_); }

    // The names of its entries that `accept` takes, read before any is acted on.
    std::vector<std::string> names(const NameFilter& accept) {
        std::vector<std::string> found;
        while (const dirent* entry = ::readdir(stream_)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != ".." && accept(name)) {
                found.emplace_back(name);
            }
        }
        return found;
    }

    // Removes the regular file of this user named `name` unless someone
    // holds its lock. Taking the lock proves its writer gone; it is held
    // through the removal, so a writer that created the file a moment ago
    // and waits for the lock finds the name gone and takes another.
    void removeUnlessLocked(const std::string& name) {
        const FileDescriptor fd(::openat(
            descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd) {
            return;
        }
        struct stat info {};
        if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(descriptor(), name.c_str(), 0);
        }
    }

private:
    DIR* stream_ = nullptr;
};

} // namespace

bool restrictPermissionsAt(int folder, const char* name, unsigned allowed) {
    // Without waiting (a named pipe would), and without a terminal taking it.
    const FileDescriptor file(
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        return false;
    }
    const int fd = file.get();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        return false;
    }
    // A file with another name may be someone else's as well.
    if (!S_ISDIR(info.st_mode) && !(S_ISREG(info.st_mode) && info.st_nlink == 1)) {
        return false;
    }
    const mode_t permissions = info.st_mode & 07777;
    if ((permissions & ~static_cast<mode_t>(allowed)) == 0) {
        return false;
    }
    ::fchmod(fd, permissions & static_cast<mode_t>(allowed));
    return true;
}

bool restrictPermissions(const fs::path& path, unsigned allowed) {
    return restrictPermissionsAt(AT_FDCWD, path.c_str(), allowed);
}

void restrictFolder(const fs::path& folder, const NameFilter& isOurs) {
    // The folder narrowed is the one listed.
    Folder entries(folder, O_NOFOLLOW);
    if (!entries.isOpen() || !restrictPermissionsAt(entries.descriptor(), ".", 0700)) {
        return;
    }
    for (const std::string& name : entries.names(isOurs)) {
        restrictPermissionsAt(entries.descriptor(), name.c_str(), 0600);
    }
}

void sweepAbandonedTemporaryFiles(const fs::path& folder, const NameFilter& isOurs) {
    sweepUnlockedFiles(folder, [&](std::string_view name) {
        const auto destination = AtomicFileWriter::destinationNameOf(name);
        return destination && isOurs(*destination);
    });
}

void sweepUnlockedFiles(const fs::path& folder, const NameFilter& isOurs) {
    Folder entries(folder);
    if (!entries.isOpen()) {
        return;
    }
    for (const std::string& name : entries.names(isOurs)) {
        entries.removeUnlessLocked(name);
    }
}

void keepNewestFiles(const fs::path& folder, const NameFilter& isOurs, std::size_t count) {
    Folder entries(folder);
    if (!entries.isOpen()) {
        return;
    }
    struct Found {
        std::string name;
        struct timespec modified;
    };
    std::vector<Found> found;
    for (std::string& name : entries.names(isOurs)) {
        struct stat info {};
        if (::fstatat(entries.descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            found.push_back({std::move(name), info.st_mtim});
        }
    }
    if (found.size() <= count) {
        return;
    }
    // Newest first; the name settles a tie, so that every run keeps the same.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) {
            return a.modified.tv_sec > b.modified.tv_sec;
        }
        if (a.modified.tv_nsec != b.modified.tv_nsec) {
            return a.modified.tv_nsec > b.modified.tv_nsec;
        }
        return a.name > b.name;
    });
    for (std::size_t index = count; index < found.size(); ++index) {
        entries.removeUnlessLocked(found[index].name);
    }
}

} // namespace kestrelane
