#pragma once

#include "core/support/Error.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Memory.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace kestrelane {

// Whole-file helpers over POSIX calls. Every failure is a SystemError whose
// message names the file and the system's description of the error.

bool fileExists(const std::filesystem::path& path);

// What identifies one version of a file without reading it. Our own writes
// always replace a file by renaming a new one over it, so a changed file has
// another inode; any other write changes the modification and change times.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (a symbolic link is followed); none when
// nothing is there (a missing file or folder). A symbolic link that leads to
// no file is a SystemError that says so: the file it stood for is missing, not
// yet to be made. Any other failure is a SystemError.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// The file that a new one written to `path` must replace: none when nothing
// is there; `path` itself; or, where it is a symbolic link, the file it
// finally leads to (through any further links), so that the link stays and
// its file gets the new bytes. Anything but a regular file is refused as the
// reads below refuse it, and a link that leads to no file as in fileIdentity
// (SystemErrors naming `path`).
std::optional<std::filesystem::path> fileToReplace(const std::filesystem::path& path);

// A file held open since it was read or written, with its identity as it was
// then.
//
// `changesShow` tells whether that identity, found again at the file's path,
// proves the file unchanged. Held open, the file cannot be replaced by another
// that reuses its inode number, so the same device and inode mean the same
// file, and only a write in place could have changed it. Every such write
// stamps the change time with the kernel's clock; so when the last change
// was stamped before a reading of that clock taken just before the identity,
// any later change carries a later stamp and shows. It is false when the last
// change is not yet that old (a later one in the same clock tick could share
// its stamp), and on file systems that keep coarser stamps, which round them
// down: a change time that is a whole number of 100 ns is taken for one of
// those. (A clock set back by hand could also hide a change; nothing short of
// reading the bytes can rule that out.)
struct HeldFile {
    FileDescriptor file;
    FileIdentity identity;
    bool changesShow = false;
};

// The file clock: the kernel's coarse real-time clock, which stamps file
// changes (or one that those stamps never fall behind).
struct timespec fileClockNow();

// Whether `identity`, taken of a held file after the file clock (the kernel's
// coarse real-time clock) read `before`, proves the file unchanged whenever it
// is found again: the rule of HeldFile::changesShow.
bool changesWouldShow(const FileIdentity& identity, const struct timespec& before);

// The largest file read as data. Every read below refuses a larger file before
// reading any of it, and refuses anything but a regular file (a FIFO, a device
// or a socket) at once instead of waiting on it; a symbolic link to a regular
// file is read as that file. The atomic writes below refuse to make a larger
// file, so that nothing they write is refused when read back.
inline constexpr std::uint64_t maximumReadableFileBytes = std::uint64_t{512} * 1024 * 1024;

// A whole-file read checks, once the bytes are in, that the file it read did
// not change under it (another program writing it in place: its size, change
// or modification time moved) and that its path still names it (no newer file
// was renamed over it). If either moved, the file is read again, at most this
// many times in all; a file still changing then is refused (a SystemError that
// says so). A file replaced on the last read is returned as read: its bytes
// are whole, only older. A write in place within the same tick of the file
// clock as the change before it, keeping the size, cannot show (see HeldFile),
// nor one that puts the modification time back while the file gains or loses
// a name or is replaced (which move the change time by themselves).
inline constexpr int fileReadAttempts = 5;

// For tests that change a file in the middle of its reading: each read call
// takes at most `pieceBytes` (0: as many as there are), and `afterPiece` runs
// after each with the number of bytes read so far in that reading.
struct ReadWatch {
    std::size_t pieceBytes = 0;
    std::function<void(std::uint64_t bytesRead)> afterPiece;
};

// The file's size and the ContentHash of its bytes, read in small pieces.
struct FileFingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;

    bool operator==(const FileFingerprint&) const = default;
};
// `identity` receives the identity of the very file that was read.
FileFingerprint fingerprintFile(const std::filesystem::path& path, FileIdentity& identity);
// The whole file; `limit` may lower the largest size read (then refused
// likewise, naming it).
std::string readFile(const std::filesystem::path& path,
                     std::uint64_t limit = maximumReadableFileBytes,
                     const ReadWatch* watch = nullptr);

struct PaddedFile;
PaddedFile readFileHoldingIt(const std::filesystem::path& path, std::size_t padding,
                             std::uint64_t limit = maximumReadableFileBytes,
                             const ReadWatch* watch = nullptr);

// A whole file's bytes for a parser that reads past the end of its text: at
// least the padding asked for follows them, readable (zeros). Move-only; the
// bytes live as long as the value.
//
// They are read into the process's own memory, one buffer of huge pages
// (fresh memory is the main cost of reading a large file), never mapped
// from the file: a mapping faults (SIGBUS, which ends the program) where
// another program cuts the file short while it is read, and keeping other
// programs from writing meanwhile (a lease) would make them wait on a reader
// that may be stopped for as long as it likes.
class PaddedBytes {
public:
    PaddedBytes() = default;
    PaddedBytes(PaddedBytes&& other) noexcept
        : buffer_(std::move(other.buffer_)), size_(std::exchange(other.size_, 0)) {}
    PaddedBytes& operator=(PaddedBytes&& other) noexcept {
        buffer_ = std::move(other.buffer_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    PaddedBytes(const PaddedBytes&) = delete;
    PaddedBytes& operator=(const PaddedBytes&) = delete;

    const char* data() const { return buffer_.get(); }
    std::size_t size() const { return size_; }
    operator std::string_view() const { return {data(), size_}; }

private:
    friend PaddedFile readFileHoldingIt(const std::filesystem::path& path, std::size_t padding,
                                        std::uint64_t limit, const ReadWatch* watch);

    FreshMemory buffer_;
    std::size_t size_ = 0;
};

// A whole file's bytes followed by `padding` readable bytes, and the very
// file that was read, still open.
struct PaddedFile {
    PaddedBytes bytes;
    HeldFile held;
};
PaddedBytes readFilePadded(const std::filesystem::path& path, std::size_t padding,
                           std::uint64_t limit = maximumReadableFileBytes);

// Reads `size` bytes of the open file from `offset` on and hands them to
// `piece` in order, in pieces of at most a megabyte; the file's position is
// left alone. A file that ends before them is a SystemError naming `path`.
void readRange(const FileDescriptor& file, std::uint64_t offset, std::uint64_t size,
               const std::function<void(std::string_view piece)>& piece,
               const std::filesystem::path& path);

// An extended attribute of an open file (names in the "user." namespace): a
// note kept beside the file's bytes, which goes with the file when it is
// renamed or given another name and is gone from any other file, a copy
// included. None when the file has no such attribute or its file system keeps
// none; never a failure.
std::optional<std::string> extendedAttribute(const FileDescriptor& file, const char* name);

// How createDirectories sets the modes of the folders it makes.
enum class FolderModes {
    narrowedByUmask, // as any program makes a folder: the umask may narrow them
    exact,           // whatever the umask
};

// Creates the folder with `mode`, and any missing parents with `parentMode`
// (the umask may narrow both further, never widen them, unless `modes` is
// exact). A folder that exists is left as it is.
void createDirectories(const std::filesystem::path& path, unsigned mode = 0777,
                       unsigned parentMode = 0777,
                       FolderModes modes = FolderModes::narrowedByUmask);

// Gives the regular file at `source` (a symbolic link to one is followed) the
// second name `destination`, a hard link: no byte is copied, and the new name
// is on disk when this returns. False, with nothing made, where the file
// system cannot link it (another file system, no links at all, too many links,
// links not allowed); any other failure throws.
bool linkFile(const std::filesystem::path& source, const std::filesystem::path& destination);

// The refusal of a write that would make a file larger than its writer allows
// (EFBIG, with a message that says so). It is told apart from the system's
// own refusals, a full disk or a process's file-size limit (ulimit -f), which
// are plain SystemErrors, so that a caller can say which it was.
class FileTooLargeError : public SystemError {
public:
    explicit FileTooLargeError(std::string message) : SystemError(std::move(message), EFBIG) {}
};

// Writes a file whole or not at all: the bytes go to a temporary file in the
// destination's folder, which is flushed to disk, renamed over the
// destination, and the folder flushed. A reader sees the old or the new file,
// never a part of one. Destroying the writer before commit() removes the
// temporary file and leaves the destination as it was.
//
// The file is created with `mode` (private unless asked otherwise; the umask
// may only narrow it). Its temporary file is named "<destination>.<UUID>.tmp"
// and stays locked (flock) while the writer lives, so a temporary file whose
// lock can be taken was left by a writer that died: see
// sweepAbandonedTemporaryFiles.
//
// The new file may hold at most `largestFile` bytes, what the reads above
// accept: the write or copy that would pass it is refused before it writes
// (a FileTooLargeError), and the writer then commits nothing.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path destination, unsigned mode = 0600,
                              std::uint64_t largestFile = maximumReadableFileBytes);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;

    void write(std::string_view bytes);
    // Gives the new file exactly these permission bits, whatever the umask.
    void setPermissions(unsigned mode);
    // Gives the new file an extended attribute (see extendedAttribute); false,
    // changing nothing, where its file system keeps none.
    bool setExtendedAttribute(const char* name, std::string_view value);
    // Appends the whole of the file at `source`, copied by the kernel where it
    // can, and on its way to disk when this returns.
    void copyFrom(const std::filesystem::path& source);
    // The same for a file held open, from its first byte whatever its
    // position (`sourcePath` names it in errors).
    void copyFrom(const FileDescriptor& source, const std::filesystem::path& sourcePath);
    // Waits until the bytes written so far are on disk, so that only the
    // rename is left to commit(): work that must come between the complete
    // new file and the replacement goes after this.
    void flush();
    // Flushes the file and renames it over the destination, keeping the new
    // file open (for reading too). A failure leaves the destination as it
    // was: nothing fails once the new file is in place.
    HeldFile commitHoldingIt();
    // The same, with the new file still locked (flock, exclusive) until it is
    // closed: from its first byte on, a sweep that respects the lock can tell
    // a file whose writer lives from one left by a writer that died.
    HeldFile commitLocked();
    // The same, closing the new file (and reporting what closing reports);
    // returns the identity of the file now at the destination.
    FileIdentity commit();

    // For a file name of the temporary-file pattern, the name of the
    // destination it stands for; none for any other name.
    static std::optional<std::string_view> destinationNameOf(std::string_view temporaryName);

private:
    // Appends the rest of the open file `source`: from its position, or with
    // `offset` from there (which moves on as it is read).
    void copyFrom(int source, const std::filesystem::path& sourcePath, off_t* offset);
    // Counts bytes written and starts writing them to disk in batches.
    void wrote(std::uint64_t count);
    // Refuses `count` more bytes when they would pass largestFile_.
    void makeRoomFor(std::uint64_t count) const;
    HeldFile commitKeeping(bool lock);

    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    std::uint64_t largestFile_;
    FileDescriptor fd_;           // the temporary file's; handed to the HeldFile on commit
    std::uint64_t written_ = 0;   // bytes written so far
    std::uint64_t scheduled_ = 0; // bytes whose writing to disk has been started
    bool flushed_ = false;        // nothing written since the last flush()
};

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         unsigned mode = 0600);

// Copies the bytes of `source` to `destination` atomically, replacing an
// existing file there; the copy has `mode`, whatever the source's.
void copyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination, unsigned mode = 0600);

} // namespace kestrelane
