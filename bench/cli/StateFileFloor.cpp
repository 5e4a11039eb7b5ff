// kestrelane-cli-floor STATE_FILE
//
// The least work any changing command of kestrelanectl must do on a state
// file, with none of the parsing and encoding: take the exclusive lock on the
// lock file beside it, read the whole file, keep the previous version in
// "State Backups" the way the program does (a hard link, then an fsync of that
// folder; a copy by the kernel where the file system cannot link), and write
// the bytes back through a temporary file (fsync, rename, fsync of the
// folder), with the same early writeback as the program's own saves, and the
// backup made, as the program makes it, between the fsync and the rename. The
// CLI benchmark measures the tool against this.
//
// Only POSIX and the standard library, so that the benchmark script can also
// compile it on its own.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "kestrelane-cli-floor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::_Exit(1);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string readAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("open " + path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail("stat " + path);
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t used = 0;
    for (;;) {
        // Read into the buffer sized from fstat; past its end, into a small
        // probe (the file grew, or this is the end).
        char probe[4096];
        const bool full = used == bytes.size();
        char* into = full ? probe : bytes.data() + used;
        const std::size_t room = full ? sizeof probe : bytes.size() - used;
        const ssize_t count = ::read(fd, into, room);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail("read " + path);
        }
        if (count == 0) {
            break;
        }
        if (full) {
            bytes.append(probe, static_cast<std::size_t>(count));
        }
        used += static_cast<std::size_t>(count);
    }
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Like the program's own writes: large files are sent to disk every 2 MB while
// they are written, so that the final fsync waits only for the tail.
constexpr std::size_t writeBehind = 2 * 1024 * 1024;

// A temporary file in the destination's folder, filled by `fill`, then fsync,
// `beforeRename`, rename and fsync of the folder: the way every file of the
// program is replaced.
template <class Fill, class BeforeRename>
void replaceAtomically(const std::string& destination, int serial, Fill fill,
                       BeforeRename beforeRename) {
    const std::string temporary =
        destination + "." + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("create " + temporary);
    }
    std::size_t written = 0;
    const auto wrote = [&](std::size_t count) {
        ::sync_file_range(fd, static_cast<off_t>(written), static_cast<off_t>(count),
                          SYNC_FILE_RANGE_WRITE);
        written += count;
    };
    fill(fd, wrote);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        fail("flush " + temporary);
    }
    beforeRename();
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        fail("rename " + temporary);
    }
    syncFolder(folderOf(destination));
}

template <class Fill>
void replaceAtomically(const std::string& destination, int serial, Fill fill) {
    replaceAtomically(destination, serial, fill, [] {});
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail("write " + path);
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
}

// The previous version into "State Backups": a second name for the same
// bytes, as the program's saves keep it.
bool linkIntoBackups(const std::string& state, const std::string& backup) {
    if (::linkat(AT_FDCWD, state.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        switch (errno) {
        case EXDEV:
        case EPERM:
        case EOPNOTSUPP:
        case EMLINK:
        case ENOSYS:
            return false;
        default:
            fail("link " + backup);
        }
    }
    syncFolder(folderOf(backup));
    return true;
}

// Where links fail, the program copies instead: by the kernel where it can.
void copyIntoBackups(const std::string& state, const std::string& backup) {
    const int source = ::open(state.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        fail("open " + state);
    }
    replaceAtomically(backup, 0, [&](int fd, auto wrote) {
        for (;;) {
            const ssize_t count = ::copy_file_range(source, nullptr, fd, nullptr, writeBehind, 0);
            if (count == 0) {
                return;
            }
            if (count > 0) {
                wrote(static_cast<std::size_t>(count));
            } else if (errno != EINTR) {
                break;
            }
        }
        std::string buffer(256 * 1024, '\0');
        for (;;) {
            const ssize_t count = ::read(source, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                fail("read " + state);
            }
            if (count == 0) {
                return;
            }
            writeAll(fd, buffer.data(), static_cast<std::size_t>(count), backup);
            wrote(static_cast<std::size_t>(count));
        }
    });
    ::close(source);
}

// The new version, written from memory; `keepPrevious` runs once it is on
// disk, just before it replaces the previous one.
template <class KeepPrevious>
void save(const std::string& state, const std::string& document, KeepPrevious keepPrevious) {
    const auto fill = [&](int fd, auto wrote) {
        for (std::size_t at = 0; at < document.size(); at += writeBehind) {
            const std::size_t count = std::min(writeBehind, document.size() - at);
            writeAll(fd, document.data() + at, count, state);
            wrote(count);
        }
    };
    replaceAtomically(state, 1, fill, keepPrevious);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrelane-cli-floor STATE_FILE\n");
        return 2;
    }
    const std::string state = argv[1];

    const std::string lockPath = state + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        fail("open " + lockPath);
    }
    while (::flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            fail("lock " + lockPath);
        }
    }

    // The transaction's load, then the save: the new version is written, the
    // previous one kept in "State Backups", and the new one renamed into place.
    const std::string document = readAll(state);
    const std::string backups = folderOf(state) + "/State Backups";
    if (::mkdir(backups.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("create " + backups);
    }
    const std::string backup = backups + "/state-floor-" + std::to_string(::getpid()) + ".json";
    save(state, document, [&] {
        if (!linkIntoBackups(state, backup)) {
            copyIntoBackups(state, backup);
        }
    });

    ::flock(lock, LOCK_UN);
    ::close(lock);
    return 0;
}
