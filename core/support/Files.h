#pragma once

#include "Error.h"

#include <simdjson.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// The identity of the file at `path`; none when it does not exist (a missing
// file or folder). Any other failure is a SystemError.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// The file's size and the ContentHash of its bytes, read in small pieces.
struct FileFingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;

    bool operator==(const FileFingerprint&) const = default;
};
// `identity` receives the identity of the very file that was read.
FileFingerprint fingerprintFile(const std::filesystem::path& path, FileIdentity& identity);
std::string readFile(const std::filesystem::path& path);
// The whole file in a buffer padded for the JSON parser.
simdjson::padded_string readFilePadded(const std::filesystem::path& path);
// The same, also giving the identity of the very file that was read.
simdjson::padded_string readFilePadded(const std::filesystem::path& path, FileIdentity& identity);

// Creates the folder and any missing parents (mode 0755 less the umask).
void createDirectories(const std::filesystem::path& path);

// Writes a file whole or not at all: the bytes go to a temporary file in the
// destination's folder, which is flushed to disk, renamed over the
// destination, and the folder flushed. A reader sees the old or the new file,
// never a part of one. Destroying the writer before commit() removes the
// temporary file and leaves the destination as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path destination, unsigned mode = 0644);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    void write(std::string_view bytes);
    // Returns the identity of the file now at the destination.
    FileIdentity commit();

private:
    friend void copyFileAtomically(const std::filesystem::path& source,
                                   const std::filesystem::path& destination);
    // Appends the rest of the open file `source`.
    void copyFrom(int source, const std::filesystem::path& sourcePath);
    // Counts bytes written and starts writing them to disk in batches.
    void wrote(std::uint64_t count);

    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::uint64_t written_ = 0;   // bytes written so far
    std::uint64_t scheduled_ = 0; // bytes whose writing to disk has been started
};

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         unsigned mode = 0644);

// Copies the bytes of `source` to `destination` atomically, replacing an
// existing file there.
void copyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination);

} // namespace kestrelane
