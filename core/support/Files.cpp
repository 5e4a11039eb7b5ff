#include "core/support/Files.h"

#include "core/support/ContentHash.h"
#include "core/support/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

[[noreturn]] void failRefused(const fs::path& path, std::string_view reason, int errorNumber) {
    throw SystemError("Could not read \"" + path.string() + "\": " + std::string(reason),
                      errorNumber);
}

// "512 MiB", or the bytes of a size that is no whole number of MiB.
std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    return bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB"
                                 : std::to_string(bytes) + " bytes";
}

[[noreturn]] void failTooLarge(const fs::path& path,
                               std::uint64_t limit = maximumReadableFileBytes) {
    failRefused(path, "The file is larger than " + sizeText(limit), EFBIG);
}

// Refuses anything but a regular file, naming what it is.
void requireRegularFile(const struct stat& info, const fs::path& path) {
    const mode_t type = info.st_mode & S_IFMT;
    if (type == S_IFREG) {
        return;
    }
    if (type == S_IFDIR) {
        fail("read", path, EISDIR);
    }
    if (type == S_IFIFO) {
        failRefused(path, "It is a named pipe (FIFO), not a regular file", EINVAL);
    }
    if (type == S_IFSOCK) {
        failRefused(path, "It is a socket, not a regular file", EINVAL);
    }
    if (type == S_IFCHR || type == S_IFBLK) {
        failRefused(path, "It is a device, not a regular file", EINVAL);
    }
    failRefused(path, "It is not a regular file", EINVAL);
}

// The one way a file is opened to be read: without waiting (opening a FIFO
// would wait for a writer), and only a regular file (a symbolic link to one is
// fine) of at most `limit` bytes, checked before anything is read. `info`
// receives the status of the very file opened.
FileDescriptor openForReading(const fs::path& path, struct stat& info,
                              std::uint64_t limit = maximumReadableFileBytes) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all; say what it is rather than
        // "No such device or address".
        struct stat target {};
        if (error == ENXIO && ::stat(path.c_str(), &target) == 0) {
            requireRegularFile(target, path);
        }
        fail("read", path, error);
    }
    FileDescriptor file(fd);
    if (::fstat(fd, &info) != 0) {
        fail("read", path, errno);
    }
    requireRegularFile(info, path);
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        failTooLarge(path, limit);
    }
    return file;
}

FileDescriptor openForReading(const fs::path& path) {
    struct stat info {};
    return openForReading(path, info);
}

std::size_t fileSize(const struct stat& info) {
    return static_cast<std::size_t>(info.st_size);
}

// Reads until end of file into `data`, which holds `capacity` bytes (the size
// fstat gave). The end is found with a small probe read, so a file that fits
// exactly is read once and never copied; the buffer grows only when the file
// grew since fstat.
template <class Grow>
std::size_t readAll(int fd, const fs::path& path, char*& data, std::size_t capacity, Grow grow,
                    std::uint64_t limit, const ReadWatch* watch) {
    std::size_t used = 0;
    char probe[4096];
    for (;;) {
        const bool full = used == capacity;
        char* const target = full ? probe : data + used;
        std::size_t room = full ? sizeof probe : capacity - used;
        if (watch && watch->pieceBytes != 0) {
            room = std::min(room, watch->pieceBytes);
        }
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
        if (used + read > limit) {
            failTooLarge(path, limit); // it grew past the limit while being read
        }
        if (full) {
            capacity = std::max({capacity * 2, used + read, std::size_t{4096}});
            data = grow(capacity, used);
            std::memcpy(data + used, probe, read);
        }
        used += read;
        if (watch && watch->afterPiece) {
            watch->afterPiece(used);
        }
    }
}

// Reads the file at `path` whole with `readOpen(file, info)`, which gets the
// open file and its status and returns what it read; reads it again while the
// file changed under it or was replaced meanwhile (see fileReadAttempts).
template <class ReadOpen>
auto readSteadily(const fs::path& path, std::uint64_t limit, ReadOpen readOpen) {
    for (int attempt = 1;; ++attempt) {
        struct stat opened {};
        FileDescriptor file = openForReading(path, opened, limit);
        auto read = readOpen(std::move(file), opened);
        const FileDescriptor& held = read.file();
        struct stat after {};
        if (::fstat(held.get(), &after) != 0) {
            fail("read", path, errno);
        }
        // A file gone from the path since leaves nothing newer to read.
        struct stat now {};
        const bool replaced = ::stat(path.c_str(), &now) == 0 &&
                              (now.st_dev != after.st_dev || now.st_ino != after.st_ino);
        // The same open file, so only its size, times and names can differ.
        // A name given or taken (a backup linked to it, a newer file renamed
        // over it) moves the change time too, so that time tells of a write
        // only while the file kept its place and its names: a write leaves its
        // modification time anyway, unless put back by hand.
        const bool sameNames = !replaced && after.st_nlink == opened.st_nlink;
        const bool changed = after.st_size != opened.st_size ||
                             after.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
                             after.st_mtim.tv_nsec != opened.st_mtim.tv_nsec ||
                             (sameNames && (after.st_ctim.tv_sec != opened.st_ctim.tv_sec ||
                                            after.st_ctim.tv_nsec != opened.st_ctim.tv_nsec));
        if (!changed && (!replaced || attempt == fileReadAttempts)) {
            return read;
        }
        if (attempt == fileReadAttempts) {
            failRefused(path,
                        "The file changed while it was read, " + std::to_string(fileReadAttempts) +
                            " times in a row",
                        EAGAIN);
        }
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
    const FileDescriptor fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) {
        // Best effort: some file systems refuse fsync on folders.
        ::fsync(fd.get());
    }
}

} // namespace

bool fileExists(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

namespace {

// A whole file's bytes as text, with the file they were read from.
struct TextRead {
    FileDescriptor open;
    std::string bytes;
    const FileDescriptor& file() const { return open; }
};

} // namespace

std::string readFile(const fs::path& path, std::uint64_t limit, const ReadWatch* watch) {
    return readSteadily(path, limit,
                        [&](FileDescriptor fd, const struct stat& info) {
                            TextRead read{.open = std::move(fd), .bytes = {}};
                            std::string& bytes = read.bytes;
                            bytes.reserve(fileSize(info));
                            // Fresh memory, not yet written.
                            adviseHugePages(bytes.data(), bytes.capacity());
                            bytes.resize(fileSize(info));
                            char* data = bytes.data();
                            const std::size_t used = readAll(
                                read.open.get(), path, data, bytes.size(),
                                [&](std::size_t capacity, std::size_t) {
                                    bytes.resize(capacity);
                                    return bytes.data();
                                },
                                limit, watch);
                            bytes.resize(used);
                            return read;
                        })
        .bytes;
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

} // namespace

struct timespec fileClockNow() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool changesWouldShow(const FileIdentity& identity, const struct timespec& before) {
    // File systems that keep coarser stamps leave whole multiples of 100 ns.
    constexpr std::int64_t coarseStamp = 100; // nanoseconds
    const bool older =
        identity.changedSeconds < before.tv_sec ||
        (identity.changedSeconds == before.tv_sec && identity.changedNanoseconds < before.tv_nsec);
    return older && identity.changedNanoseconds % coarseStamp != 0;
}

namespace {

// Refuses the symbolic link at `path`, which leads to no file, naming where
// it points.
[[noreturn]] void failLeadingNowhere(const fs::path& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    failRefused(path,
                "It is a symbolic link to \"" + target.string() + "\", which leads to no file",
                ENOENT);
}

// Whether the entry at `path` is a symbolic link (not following it).
bool isSymbolicLink(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

std::optional<FileIdentity> fileIdentity(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return identityOf(info);
    }
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR) {
        fail("read", path, error);
    }
    if (isSymbolicLink(path)) {
        failLeadingNowhere(path);
    }
    return std::nullopt;
}

std::optional<fs::path> fileToReplace(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return std::nullopt;
        }
        fail("read", path, error);
    }
    fs::path file = path;
    if (S_ISLNK(info.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                               &std::free);
        if (!real) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) {
                failLeadingNowhere(path);
            }
            fail("read", path, error);
        }
        file = real.get();
        if (::stat(file.c_str(), &info) != 0) {
            fail("read", path, errno);
        }
    }
    requireRegularFile(info, path);
    return file;
}

FileFingerprint fingerprintFile(const fs::path& path, FileIdentity& identity) {
    struct stat info {};
    const FileDescriptor fd = openForReading(path, info);
    identity = identityOf(info);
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

namespace {

// PaddedFile, as readSteadily reads it.
struct HeldRead {
    PaddedFile read;
    const FileDescriptor& file() const { return read.held.file; }
};

} // namespace

PaddedFile readFileHoldingIt(const fs::path& path, std::size_t padding, std::uint64_t limit,
                             const ReadWatch* watch) {
    // Taken before the file's status: see changesWouldShow. (A first reading
    // of each attempt would do as well; one before all of them is older.)
    const struct timespec before = fileClockNow();
    return readSteadily(path, limit,
                        [&](FileDescriptor fd, const struct stat& info) {
                            HeldRead steady;
                            PaddedFile& read = steady.read;
                            read.held.file = std::move(fd);
                            read.held.identity = identityOf(info);
                            read.held.changesShow = changesWouldShow(read.held.identity, before);
                            PaddedBytes& bytes = read.bytes;
                            const std::size_t capacity = fileSize(info);
                            bytes.buffer_ = freshMemory(capacity + padding);
                            char* data = bytes.buffer_.get();
                            bytes.size_ = readAll(
                                read.held.file.get(), path, data, capacity,
                                [&](std::size_t larger, std::size_t filled) {
                                    FreshMemory grown = freshMemory(larger + padding);
                                    std::memcpy(grown.get(), bytes.buffer_.get(), filled);
                                    bytes.buffer_ = std::move(grown);
                                    return bytes.buffer_.get();
                                },
                                limit, watch);
                            std::memset(bytes.buffer_.get() + bytes.size_, 0, padding);
                            return steady;
                        })
        .read;
}

std::optional<std::string> extendedAttribute(const FileDescriptor& file, const char* name) {
    // The notes this system keeps are a few dozen bytes.
    char value[256];
    const ssize_t size = ::fgetxattr(file.get(), name, value, sizeof value);
    if (size < 0) {
        return std::nullopt;
    }
    return std::string(value, static_cast<std::size_t>(size));
}

PaddedBytes readFilePadded(const fs::path& path, std::size_t padding, std::uint64_t limit) {
    return std::move(readFileHoldingIt(path, padding, limit).bytes);
}

namespace {

// Gives the folder just made at `path` exactly `mode`; returns 0 or the error
// number. Never through a link: the folder is opened as what it is.
int setFolderMode(const fs::path& path, mode_t mode) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        return errno;
    }
    return ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
}

// Creates `path` with `mode` after its missing parents with `parentMode`;
// returns 0 or the error number of the step that failed.
int makeFolders(const fs::path& path, mode_t mode, mode_t parentMode, FolderModes modes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) {
        return errno;
    }
    const fs::path parent = path.parent_path();
    if (!parent.empty() && parent != path) {
        if (const int error = makeFolders(parent, parentMode, parentMode, modes)) {
            return error;
        }
    }
    if (::mkdir(path.c_str(), mode) == 0) {
        return modes == FolderModes::exact ? setFolderMode(path, mode) : 0;
    }
    const int error = errno;
    // Made by someone else meanwhile: as good.
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return 0;
    }
    return error;
}

} // namespace

void createDirectories(const fs::path& path, unsigned mode, unsigned parentMode,
                       FolderModes modes) {
    if (const int error =
            makeFolders(path, static_cast<mode_t>(mode), static_cast<mode_t>(parentMode), modes)) {
        fail("create the folder", path, error);
    }
}

bool linkFile(const fs::path& source, const fs::path& destination) {
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) {
        fail("read", source, errno);
    }
    requireRegularFile(info, source);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        switch (error) {
        case EXDEV:      // another file system
        case EPERM:      // no links here, or not allowed for this file
        case EOPNOTSUPP: // (ENOTSUP is the same number on Linux)
        case EMLINK:     // too many links to the file already
        case ENOSYS:
            return false;
        default:
            fail("write", destination, error);
        }
    }
    syncFolder(destination.parent_path());
    return true;
}

std::optional<std::string_view> AtomicFileWriter::destinationNameOf(std::string_view name) {
    constexpr std::string_view suffix = ".tmp";
    constexpr std::size_t uuidLength = 36;
    if (name.size() <= uuidLength + 1 + suffix.size() || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::size_t dot = name.size() - suffix.size() - uuidLength - 1;
    const std::string_view uuid = name.substr(dot + 1, uuidLength);
    const auto parsed = Uuid::parse(uuid);
    if (name[dot] != '.' || !parsed || parsed->text() != uuid) {
        return std::nullopt;
    }
    return name.substr(0, dot);
}

AtomicFileWriter::AtomicFileWriter(fs::path destination, unsigned mode, std::uint64_t largestFile)
    : destination_(std::move(destination)), largestFile_(largestFile) {
    for (;;) {
        temporary_ = destination_;
        temporary_ += '.';
        temporary_ += Uuid::random().text();
        temporary_ += ".tmp";
        int fd = -1;
        do {
            fd = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(mode));
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            fail("write", destination_, errno);
        }
        fd_ = FileDescriptor(fd);
        // Locked for as long as this writer lives (the lock goes with the
        // process, however it ends). A file system without locks leaves it
        // unlocked, and a sweep then leaves it alone.
        int locked = 0;
        do {
            locked = ::flock(fd_.get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        // A sweep that came between the creation and the lock has removed
        // the name: start again under a new one.
        struct stat info {};
        if (locked != 0 || ::fstat(fd_.get(), &info) != 0 || info.st_nlink > 0) {
            return;
        }
        fd_.close();
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_) {
        fd_.close();
        ::unlink(temporary_.c_str());
    }
}

void AtomicFileWriter::makeRoomFor(std::uint64_t count) const {
    if (count > largestFile_ - written_) {
        throw FileTooLargeError("Could not write \"" + destination_.string() +
                                "\": The new file would be larger than " + sizeText(largestFile_) +
                                ", the most Kestrelane can read, so the file was left as it was");
    }
}

void AtomicFileWriter::write(std::string_view bytes) {
    makeRoomFor(bytes.size());
    writeAll(fd_.get(), bytes, destination_);
    wrote(bytes.size());
}

void AtomicFileWriter::setPermissions(unsigned mode) {
    if (::fchmod(fd_.get(), static_cast<mode_t>(mode)) != 0) {
        fail("write", destination_, errno);
    }
}

bool AtomicFileWriter::setExtendedAttribute(const char* name, std::string_view value) {
    return ::fsetxattr(fd_.get(), name, value.data(), value.size(), 0) == 0;
}

void AtomicFileWriter::flush() {
    if (!flushed_) {
        if (::fsync(fd_.get()) != 0) {
            fail("write", destination_, errno);
        }
        flushed_ = true;
    }
}

void AtomicFileWriter::wrote(std::uint64_t count) {
    written_ += count;
    flushed_ = false;
    // Start writing a large file to disk while the rest is still being
    // produced, so that commit's fsync waits for little more than the tail.
    // Only a hint: fsync alone decides and reports.
    if (written_ - scheduled_ >= writeBehind) {
        ::sync_file_range(fd_.get(), static_cast<off_t>(scheduled_),
                          static_cast<off_t>(written_ - scheduled_), SYNC_FILE_RANGE_WRITE);
        scheduled_ = written_;
    }
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&&) noexcept = default;

HeldFile AtomicFileWriter::commitHoldingIt() {
    return commitKeeping(false);
}

HeldFile AtomicFileWriter::commitLocked() {
    return commitKeeping(true);
}

HeldFile AtomicFileWriter::commitKeeping(bool lock) {
    flush();
    HeldFile held;
    held.file = std::move(fd_);
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        fail("write", destination_, error);
    }
    // No longer a temporary file: nothing needs to know it is alive, unless
    // the caller's own sweep asks.
    if (!lock) {
        ::flock(held.file.get(), LOCK_UN);
    }
    // Taken through the descriptor after the rename (which changes the file's
    // change time), so it describes this very file whatever happens next.
    // Should it fail, the identity stays unknown (all zeros), which no file
    // found at the path matches: the caller reads the file again.
    const struct timespec before = fileClockNow();
    struct stat info {};
    if (::fstat(held.file.get(), &info) == 0) {
        held.identity = identityOf(info);
        held.changesShow = changesWouldShow(held.identity, before);
    }
    syncFolder(destination_.parent_path());
    return held;
}

FileIdentity AtomicFileWriter::commit() {
    HeldFile held = commitHoldingIt();
    // Closed here to report what closing reports, for callers that keep
    // nothing open.
    if (held.file.close() != 0) {
        fail("write", destination_, errno);
    }
    return held.identity;
}

void writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
    AtomicFileWriter writer(path, mode);
    writer.write(bytes);
    writer.commit();
}

void AtomicFileWriter::copyFrom(int source, const fs::path& sourcePath, off_t* offset) {
    // The kernel copies between the files without the bytes passing through
    // this process; where it cannot (another file system, an old kernel), or
    // on any failure, plain reads and writes carry on from where it stopped
    // and report what failed.
    struct stat info {};
    if (::fstat(source, &info) == 0 && info.st_size > 0) {
        makeRoomFor(static_cast<std::uint64_t>(info.st_size));
    }
    for (;;) {
        // One byte more than there is room for tells a source that grew
        // meanwhile; that byte is never committed.
        const std::uint64_t room = largestFile_ - written_;
        const auto piece = static_cast<std::size_t>(room >= writeBehind ? writeBehind : room + 1);
        const ssize_t count = ::copy_file_range(source, offset, fd_.get(), nullptr, piece, 0);
        if (count == 0) {
            return;
        }
        if (count > 0) {
            makeRoomFor(static_cast<std::uint64_t>(count));
            wrote(static_cast<std::uint64_t>(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    constexpr std::size_t chunk = 256 * 1024;
    const auto buffer = std::make_unique<char[]>(chunk);
    for (;;) {
        const ssize_t count = offset ? ::pread(source, buffer.get(), chunk, *offset)
                                     : ::read(source, buffer.get(), chunk);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read", sourcePath, errno);
        }
        if (count == 0) {
            return;
        }
        if (offset) {
            *offset += count;
        }
        write(std::string_view(buffer.get(), static_cast<std::size_t>(count)));
    }
}

void AtomicFileWriter::copyFrom(const FileDescriptor& source, const fs::path& sourcePath) {
    off_t offset = 0;
    copyFrom(source.get(), sourcePath, &offset);
}

void readRange(const FileDescriptor& file, std::uint64_t offset, std::uint64_t size,
               const std::function<void(std::string_view)>& piece, const fs::path& path) {
    constexpr std::size_t chunk = 1024 * 1024;
    const auto buffer = std::make_unique<char[]>(chunk);
    while (size != 0) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, chunk));
        const ssize_t count = ::pread(file.get(), buffer.get(), wanted, static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read", path, errno);
        }
        if (count == 0) {
            throw SystemError("Could not read \"" + path.string() + "\": It ended early", 0);
        }
        const auto read = static_cast<std::size_t>(count);
        piece(std::string_view(buffer.get(), read));
        offset += read;
        size -= read;
    }
}

void AtomicFileWriter::copyFrom(const fs::path& source) {
    const FileDescriptor in = openForReading(source);
    copyFrom(in.get(), source, nullptr);
}

void copyFileAtomically(const fs::path& source, const fs::path& destination, unsigned mode) {
    AtomicFileWriter writer(destination, mode);
    writer.copyFrom(source);
    writer.commit();
}

} // namespace kestrelane
