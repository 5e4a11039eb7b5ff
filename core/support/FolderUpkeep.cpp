#include "FolderUpkeep.h"

#include "Files.h"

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
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
        if (fd >= 0 && (stream_ = ::fdopendir(fd)) == nullptr) {
            ::close(fd);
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

private:
    DIR* stream_ = nullptr;
};

} // namespace

bool restrictPermissionsAt(int folder, const char* name, unsigned allowed) {
    // Without waiting (a named pipe would), and without a terminal taking it.
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const OpenFile file(fd);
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
    Folder entries(folder);
    if (!entries.isOpen()) {
        return;
    }
    const auto temporary = [&](std::string_view name) {
        const auto destination = AtomicFileWriter::destinationNameOf(name);
        return destination && isOurs(*destination);
    };
    for (const std::string& name : entries.names(temporary)) {
        const int fd = ::openat(entries.descriptor(), name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        // Taking the lock proves its writer gone; it is held through the
        // removal, so a writer that created the file a moment ago and waits
        // for the lock finds the name gone and takes another.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(entries.descriptor(), name.c_str(), 0);
        }
        ::close(fd);
    }
}

} // namespace kestrelane
