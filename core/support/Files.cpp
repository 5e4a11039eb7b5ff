#include "Files.h"

#include "ContentHash.h"
#include "Memory.h"
#include "Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

// How much a large file may have written but not yet on its way to disk.
constexpr std::uint64_t writeBehind = 2 * 1024 * 1024;

[[noreturn]] void fail(std::string_view action, const fs::path& path, int errorNumber) {
    throw SystemError("Could not " + std::string(action) + " \"" + path.string() +
                          "\": " + describeErrno(errorNumber),
                      errorNumber);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

int openForReading(const fs::path& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail("read", path, errno);
    }
    return fd;
}

std::size_t fileSize(int fd, const fs::path& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail("read", path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        fail("read", path, EISDIR);
    }
    return static_cast<std::size_t>(info.st_size);
}

// Reads until end of file into `data`, which holds `capacity` bytes (the size
// fstat gave). The end is found with a small probe read, so a file that fits
// exactly is read once and never copied; the buffer grows only when the file
// grew since fstat.
template <class Grow>
std::size_t readAll(int fd, const fs::path& path, char*& data, std::size_t capacity, Grow grow) {
    std::size_t used = 0;
    char probe[4096];
    for (;;) {
        const bool full = used == capacity;
        char* const target = full ? probe : data + used;
        const std::size_t room = full ? sizeof probe : capacity - used;
        const ssize_t count = ::read(fd, target, room);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read", path, errno);
        }
        if (count == 0) {
            return used;
        }
        const auto read = static_cast<std::size_t>(count);
        if (full) {
            capacity = std::max({capacity * 2, used + read, std::size_t{4096}});
            data = grow(capacity, used);
            std::memcpy(data + used, probe, read);
        }
        used += read;
    }
}

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void syncFolder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Best effort: some file systems refuse fsync on folders.
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool fileExists(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string readFile(const fs::path& path) {
    FileDescriptor fd(openForReading(path));
    std::string bytes(fileSize(fd.get(), path), '\0');
    char* data = bytes.data();
    const std::size_t used =
        readAll(fd.get(), path, data, bytes.size(), [&](std::size_t capacity, std::size_t) {
            bytes.resize(capacity);
            return bytes.data();
        });
    bytes.resize(used);
    return bytes;
}

namespace {

FileIdentity identityOf(const struct stat& info) {
    return {.device = static_cast<std::uint64_t>(info.st_dev),
            .inode = static_cast<std::uint64_t>(info.st_ino),
            .size = static_cast<std::uint64_t>(info.st_size),
            .modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec),
            .modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec),
            .changedSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec),
            .changedNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
}

FileIdentity identityOf(int fd, const fs::path& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail("read", path, errno);
    }
    return identityOf(info);
}

} // namespace

std::optional<FileIdentity> fileIdentity(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return identityOf(info);
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        return std::nullopt;
    }
    fail("read", path, error);
}

FileFingerprint fingerprintFile(const fs::path& path, FileIdentity& identity) {
    FileDescriptor fd(openForReading(path));
    identity = identityOf(fd.get(), path);
    ContentHash hash;
    std::uint64_t size = 0;
    std::string buffer(256 * 1024, '\0');
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read", path, errno);
        }
        if (count == 0) {
            return {size, hash.value()};
        }
        hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        size += static_cast<std::uint64_t>(count);
    }
}

simdjson::padded_string readFilePadded(const fs::path& path) {
    FileIdentity ignored;
    return readFilePadded(path, ignored);
}

simdjson::padded_string readFilePadded(const fs::path& path, FileIdentity& identity) {
    FileDescriptor fd(openForReading(path));
    identity = identityOf(fd.get(), path);
    simdjson::padded_string bytes(fileSize(fd.get(), path));
    adviseHugePages(bytes.data(), bytes.size()); // fresh memory, not yet written
    char* data = bytes.data();
    const std::size_t used =
        readAll(fd.get(), path, data, bytes.size(), [&](std::size_t capacity, std::size_t filled) {
            simdjson::padded_string larger(capacity);
            std::memcpy(larger.data(), bytes.data(), filled);
            bytes = std::move(larger);
            return bytes.data();
        });
    if (used != bytes.size()) {
        simdjson::padded_string exact(bytes.data(), used);
        return exact;
    }
    return bytes;
}

void createDirectories(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        fail("create the folder", path, error.value());
    }
}

AtomicFileWriter::AtomicFileWriter(fs::path destination, unsigned mode)
    : destination_(std::move(destination)) {
    temporary_ = destination_;
    temporary_ += '.';
    temporary_ += Uuid::random().text();
    temporary_ += ".tmp";
    do {
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     static_cast<mode_t>(mode));
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        fail("write", destination_, errno);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

void AtomicFileWriter::write(std::string_view bytes) {
    writeAll(fd_, bytes, destination_);
    wrote(bytes.size());
}

void AtomicFileWriter::wrote(std::uint64_t count) {
    written_ += count;
    // Start writing a large file to disk while the rest is still being
    // produced, so that commit's fsync waits for little more than the tail.
    // Only a hint: fsync alone decides and reports.
    if (written_ - scheduled_ >= writeBehind) {
        ::sync_file_range(fd_, static_cast<off_t>(scheduled_),
                          static_cast<off_t>(written_ - scheduled_), SYNC_FILE_RANGE_WRITE);
        scheduled_ = written_;
    }
}

FileIdentity AtomicFileWriter::commit() {
    if (::fsync(fd_) != 0) {
        fail("write", destination_, errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary_.c_str());
        fail("write", destination_, error);
    }
    // Taken through the descriptor after the rename (which changes the file's
    // change time), so it describes this very file whatever happens next.
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    const int fstatError = errno;
    if (::close(fd) != 0) {
        fail("write", destination_, errno);
    }
    if (!known) {
        fail("write", destination_, fstatError);
    }
    syncFolder(destination_.parent_path());
    return identityOf(info);
}

void writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
    AtomicFileWriter writer(path, mode);
    writer.write(bytes);
    writer.commit();
}

void AtomicFileWriter::copyFrom(int source, const fs::path& sourcePath) {
    // The kernel copies between the files without the bytes passing through
    // this process; where it cannot (another file system, an old kernel), or
    // on any failure, plain reads and writes carry on from where it stopped
    // and report what failed.
    for (;;) {
        const ssize_t count = ::copy_file_range(source, nullptr, fd_, nullptr, writeBehind, 0);
        if (count == 0) {
            return;
        }
        if (count > 0) {
            wrote(static_cast<std::uint64_t>(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    constexpr std::size_t chunk = 256 * 1024;
    const auto buffer = std::make_unique<char[]>(chunk);
    for (;;) {
        const ssize_t count = ::read(source, buffer.get(), chunk);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read", sourcePath, errno);
        }
        if (count == 0) {
            return;
        }
        write(std::string_view(buffer.get(), static_cast<std::size_t>(count)));
    }
}

void copyFileAtomically(const fs::path& source, const fs::path& destination) {
    FileDescriptor in(openForReading(source));
    fileSize(in.get(), source); // refuses a folder
    AtomicFileWriter writer(destination);
    writer.copyFrom(in.get(), source);
    writer.commit();
}

} // namespace kestrelane
