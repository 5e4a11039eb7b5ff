#include "core/support/Files.h"
#include "tests/testing/FileChanges.h"
#include "tests/testing/OddFiles.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrelane {
namespace {

// What a parser may read past the end of a padded read.
constexpr std::size_t padding = 64;

using testing::TemporaryDirectory;

TEST(FilesTests, AtomicWriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    TemporaryDirectory dir;
    const auto path = dir / "state.json";
    writeFileAtomically(path, "first");
    writeFileAtomically(path, "second");
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FilesTests, AbandonedWriterLeavesTheDestinationAlone) {
    TemporaryDirectory dir;
    const auto path = dir / "state.json";
    writeFileAtomically(path, "old");
    {
        AtomicFileWriter writer(path);
        writer.write("half of the new");
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FilesTests, ReadFailuresNameTheFileAndTheSystemError) {
    TemporaryDirectory dir;
    try {
        readFile(dir / "missing.json");
        FAIL();
    } catch (const SystemError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_NE(error.message().find("missing.json"), std::string::npos);
        EXPECT_NE(error.message().find("No such file or directory"), std::string::npos);
    }
    EXPECT_THROW(readFile(dir.path()), SystemError);
    EXPECT_THROW(writeFileAtomically(dir / "no" / "folder" / "x", "x"), SystemError);
}

TEST(FilesTests, CopiesAndCreatesFolders) {
    TemporaryDirectory dir;
    createDirectories(dir / "a" / "b");
    createDirectories(dir / "a" / "b"); // again: no error
    const std::string bytes("binary\0 bytes\xFF", 14);
    writeFileAtomically(dir / "a" / "source", bytes);
    copyFileAtomically(dir / "a" / "source", dir / "a" / "b" / "copy");
    EXPECT_EQ(readFile(dir / "a" / "b" / "copy"), bytes);
    EXPECT_EQ(std::string(readFilePadded(dir / "a" / "source", padding)), bytes);
    EXPECT_TRUE(fileExists(dir / "a"));
    EXPECT_FALSE(fileExists(dir / "z"));
    testing::writeTextFile(dir / "file", "x");
    EXPECT_THROW(createDirectories(dir / "file" / "sub"), SystemError);
}

TEST(FilesTests, EmptyFilesReadAsEmpty) {
    TemporaryDirectory dir;
    writeFileAtomically(dir / "empty", "");
    EXPECT_EQ(readFile(dir / "empty"), "");
    EXPECT_EQ(readFilePadded(dir / "empty", padding).size(), 0u);
}

// Bytes that differ at every position, so a misplaced chunk shows.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    }
    return bytes;
}

TEST(FilesTests, LargeFilesReadAndCopyExactly) {
    TemporaryDirectory dir;
    for (const std::size_t size : {std::size_t{4096}, std::size_t{3 * 1024 * 1024 + 7}}) {
        const std::string bytes = patterned(size);
        writeFileAtomically(dir / "source", bytes);
        EXPECT_TRUE(readFile(dir / "source") == bytes) << size;
        const auto padded = readFilePadded(dir / "source", padding);
        EXPECT_TRUE(std::string_view(padded) == bytes) << size;
        copyFileAtomically(dir / "source", dir / "copy");
        EXPECT_TRUE(readFile(dir / "copy") == bytes) << size;
    }
}

// Some regular files report no size up front (the kernel's own, under /proc),
// and the kernel's file copy refuses them: the readers grow their buffers and
// the copy falls back to reads and writes.
TEST(FilesTests, ReadsAndCopiesFilesThatReportNoSize) {
    TemporaryDirectory dir;
    // Fixed when the process started, so every read gives the same bytes.
    const std::filesystem::path file = "/proc/self/environ";
    ASSERT_EQ(std::filesystem::file_size(file), 0u);
    const std::string bytes = testing::readTextFile(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(readFile(file) == bytes);
    EXPECT_TRUE(std::string_view(readFilePadded(file, padding)) == bytes);
    copyFileAtomically(file, dir / "copy");
    EXPECT_TRUE(readFile(dir / "copy") == bytes);
}

// Each way of reading a file, as a reader of data would use it.
struct Reader {
    const char* name;
    std::function<void(const std::filesystem::path&)> read;
};

std::vector<Reader> everyReader(const std::filesystem::path& copyTo) {
    return {
        {"readFile", [](const auto& path) { readFile(path); }},
        {"readFilePadded", [](const auto& path) { readFilePadded(path, padding); }},
        {"readFileHoldingIt", [](const auto& path) { readFileHoldingIt(path, padding); }},
        {"fingerprintFile",
         [](const auto& path) {
             FileIdentity identity;
             fingerprintFile(path, identity);
         }},
        {"copyFileAtomically", [copyTo](const auto& path) { copyFileAtomically(path, copyTo); }},
    };
}

// Opening a named pipe to read it waits for a writer, and a device can stream
// forever: only regular files are read, and anything else is refused at once
// with a message that says what it is.
TEST(FilesTests, OnlyRegularFilesAreReadAndOthersAreRefusedAtOnce) {
    for (const auto& odd : testing::oddFileCases()) {
        SCOPED_TRACE(odd.name);
        TemporaryDirectory dir;
        const auto path = dir / "state.json";
        testing::makeOddFile(odd.kind, path);
        createDirectories(dir / "out");
        for (const Reader& reader : everyReader(dir / "out" / "copy")) {
            SCOPED_TRACE(reader.name);
            std::string message;
            const bool prompt = testing::endsWithoutWaiting(
                [&] {
                    try {
                        reader.read(path);
                    } catch (const SystemError& error) {
                        message = error.message();
                    }
                },
                odd.kind == testing::OddFileKind::fifo ? path : std::filesystem::path());
            EXPECT_TRUE(prompt) << "the read waited";
            EXPECT_TRUE(message.starts_with("Could not read \"" + path.string() + "\": It is "))
                << message;
            EXPECT_TRUE(message.ends_with(", not a regular file")) << message;
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    }
}

TEST(FilesTests, ALinkToARegularFileIsReadAsThatFile) {
    TemporaryDirectory dir;
    testing::writeTextFile(dir / "real.json", "bytes");
    std::filesystem::create_symlink(dir / "real.json", dir / "state.json");
    EXPECT_EQ(readFile(dir / "state.json"), "bytes");
    EXPECT_EQ(std::string(readFileHoldingIt(dir / "state.json", padding).bytes), "bytes");
    copyFileAtomically(dir / "state.json", dir / "copy");
    EXPECT_EQ(readFile(dir / "copy"), "bytes");
}

// A file larger than the limit is refused before a byte of it is read (a
// sparse file makes a large one without the disk space).
TEST(FilesTests, FilesLargerThanTheLimitAreRefusedBeforeReading) {
    TemporaryDirectory dir;
    const auto path = dir / "huge.json";
    testing::makeSparseFile(path, maximumReadableFileBytes + 1);
    createDirectories(dir / "out");
    for (const Reader& reader : everyReader(dir / "out" / "copy")) {
        SCOPED_TRACE(reader.name);
        try {
            reader.read(path);
            ADD_FAILURE() << "read a file over the limit";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.message(),
                      "Could not read \"" + path.string() + "\": The file is larger than 512 MiB");
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

TEST(FilesTests, FailedCopiesLeaveNothingBehind) {
    TemporaryDirectory dir;
    createDirectories(dir / "out");
    createDirectories(dir / "folder");
    for (const auto& source : {dir / "missing", dir / "folder"}) {
        EXPECT_THROW(copyFileAtomically(source, dir / "out" / "copy"), SystemError) << source;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

// A held file's identity proves it unchanged only once its last change is
// older than the clock reading taken before the identity, and only on file
// systems that keep nanoseconds.
TEST(FilesTests, AHeldFilesIdentityProvesItUnchangedOnceItsLastChangeIsOlder) {
    const struct timespec before { 1000, 500'000'000 };
    struct Case {
        std::int64_t seconds;
        std::int64_t nanoseconds;
        bool changesShow;
    };
    const Case cases[] = {
        {1000, 499'999'999, true},  // one nanosecond older
        {999, 123'456'789, true},   // a second older
        {1000, 500'000'000, false}, // in the same tick: a later change could share it
        {1000, 600'000'001, false}, // later (a fine-grained stamp)
        {999, 0, false},            // whole seconds: a coarse file system
        {999, 123'456'700, false},  // whole 100 ns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.seconds << "." << c.nanoseconds);
        FileIdentity identity;
        identity.changedSeconds = c.seconds;
        identity.changedNanoseconds = c.nanoseconds;
        EXPECT_EQ(changesWouldShow(identity, before), c.changesShow);
    }
}

TEST(FilesTests, ReadingAndCommittingCanKeepTheFileOpen) {
    TemporaryDirectory dir;
    AtomicFileWriter writer(dir / "file");
    writer.write("first");
    HeldFile written = writer.commitHoldingIt();
    EXPECT_TRUE(written.file);
    EXPECT_EQ(fileIdentity(dir / "file"), written.identity);

    PaddedFile read = readFileHoldingIt(dir / "file", padding);
    EXPECT_EQ(std::string(read.bytes), "first");
    EXPECT_EQ(read.held.identity, written.identity);

    // Replaced, the file at the path is another one; the held one stays what
    // it was, so its inode cannot come back under the path.
    writeFileAtomically(dir / "file", "second");
    EXPECT_NE(fileIdentity(dir / "file"), read.held.identity);
    EXPECT_NE(fileIdentity(dir / "file")->inode, read.held.identity.inode);
    char byte = 0;
    EXPECT_EQ(::pread(read.held.file.get(), &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'f');
}

// Whether a process could open the file for writing right now, without
// waiting (a lease held on it would make such an open fail at once).
bool openableForWriting(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// The padding after the bytes is readable and zero, whatever the file's size
// against the page size, and no writer is kept out while the bytes are held.
TEST(FilesTests, PaddedReadsHoldNoWriterBack) {
    TemporaryDirectory dir;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t size : {std::size_t{1000}, 64 * page, 80 * page - padding / 2,
                                   80 * page - padding, 80 * page + 1}) {
        SCOPED_TRACE(size);
        const std::string bytes = patterned(size);
        writeFileAtomically(dir / "file", bytes);
        const PaddedBytes read = readFilePadded(dir / "file", padding);
        EXPECT_TRUE(std::string_view(read) == bytes);
        EXPECT_EQ(std::string(read.data() + size, padding), std::string(padding, '\0'));
        EXPECT_TRUE(openableForWriting(dir / "file"));
    }
}

// Sets the disposition of SIGIO for the scope: whatever a program does with
// it, reading must not change how other programs may write.
class SigioDisposition {
public:
    explicit SigioDisposition(void (*handler)(int)) { previous_ = std::signal(SIGIO, handler); }
    ~SigioDisposition() { std::signal(SIGIO, previous_); }

private:
    void (*previous_)(int);
};

// Waits up to `limit` for the child `pid` to end; whether it did.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A reader stopped while it holds a file's bytes (SIGSTOP, a debugger, a
// laptop's lid) while another program cuts the file short in place, as
// `cat small > state.json` does: the other program writes at once, and the
// reader, continued, finds its bytes as they were instead of dying of SIGBUS.
// Before, a large file was mapped under a read lease: the writer waited the
// kernel's lease-break time (45 s), then the cut ended the reader.
TEST(FilesTests, AStoppedReaderNeitherHoldsWritersBackNorDiesWhenTheFileIsCut) {
    struct Case {
        const char* name;
        void (*sigio)(int);
        bool padded; // read as the state file is, or as files to restore and back up
    };
    const Case cases[] = {
        {"the state file's reader, SIGIO ignored", SIG_IGN, true},
        {"the state file's reader, SIGIO by default", SIG_DFL, true},
        {"the reader of files to restore and back up", SIG_IGN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const auto file = dir / "state.json";
        const std::string bytes = patterned(4 * 1024 * 1024);
        writeFileAtomically(file, bytes);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t reader = ::fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            ::close(ready[0]);
            std::signal(SIGIO, c.sigio);
            // Held across the stop, and every byte looked at afterwards.
            std::optional<PaddedBytes> padded;
            std::string whole;
            if (c.padded) {
                padded.emplace(readFilePadded(file, padding));
            } else {
                whole = readFile(file);
            }
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            ::raise(SIGSTOP);
            const bool same = c.padded ? std::string_view(*padded) == bytes : whole == bytes;
            ::_exit(same ? 0 : 3);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(reader, &status, WUNTRACED), reader);
        ASSERT_TRUE(WIFSTOPPED(status));

        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            ::_exit(fd >= 0 && ::write(fd, "{}", 2) == 2 ? 0 : 1);
        }
        int written = 0;
        const bool wroteAtOnce = endsWithin(writer, std::chrono::seconds(5), written);
        EXPECT_TRUE(wroteAtOnce) << "the writer waited on the stopped reader";
        if (!wroteAtOnce) {
            ::kill(reader, SIGKILL); // frees the writer
            ::waitpid(writer, &written, 0);
        }
        EXPECT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0);
        EXPECT_EQ(readFile(file), "{}");

        ::kill(reader, SIGCONT);
        ASSERT_EQ(::waitpid(reader, &status, 0), reader);
        if (wroteAtOnce) {
            EXPECT_TRUE(WIFEXITED(status)) << "the reader died of signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the reader's bytes changed";
        }
    }
}

// Cuts the file at `path` short in place and writes `text` into it, as
// `cat small > file` does.
void overwriteInPlace(const std::filesystem::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// A reader paused in the middle of a file (SIGSTOP, a busy machine) while
// other programs change it: what it returns is a whole file as it stood at
// some moment, the one at the path once the changes are over, never the start
// of one glued to the end of another. Each reader reads the file in pieces,
// and the change comes after the first.
TEST(FilesTests, AReadThatFindsTheFileChangedUnderItReadsAgain) {
    constexpr std::size_t piece = 4096;
    const std::string original = patterned(4 * piece);
    const std::string newer = "{\"newer\":true}";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        std::string expected;
    };
    const std::vector<Case> cases{
        // The report: `cat small.json > state.json`, then a save of the other
        // program, both while the reader was stopped.
        {"cut short in place, then replaced",
         [&](const auto& path) {
             overwriteInPlace(path, "{\"small\":1}");
             writeFileAtomically(path, newer);
         },
         newer},
        {"cut short in place", [&](const auto& path) { overwriteInPlace(path, newer); }, newer},
        {"rewritten in place, keeping its size and time",
         [&](const auto& path) {
             testing::rewriteInPlaceKeepingSizeAndTime(path, patterned(4 * piece + 1).substr(1));
         },
         patterned(4 * piece + 1).substr(1)},
        {"grown in place",
         [&](const auto& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_EQ(::write(fd, "tail", 4), 4);
             ::close(fd);
         },
         original + "tail"},
        // The bytes read were whole, but older than the file now there.
        {"replaced", [&](const auto& path) { writeFileAtomically(path, newer); }, newer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool padded : {false, true}) {
            SCOPED_TRACE(padded ? "readFileHoldingIt" : "readFile");
            TemporaryDirectory dir;
            const auto path = dir / "state.json";
            writeFileAtomically(path, original);
            // A change in place after this shows in the file's change time.
            testing::waitUntilChangesShow(path);
            bool changed = false;
            const ReadWatch watch{.pieceBytes = piece, .afterPiece = [&](std::uint64_t) {
                                      if (!std::exchange(changed, true)) {
                                          c.change(path);
                                      }
                                  }};
            if (padded) {
                const PaddedFile read = readFileHoldingIt(path, padding, 1 << 20, &watch);
                EXPECT_TRUE(std::string_view(read.bytes) == c.expected);
                EXPECT_EQ(fileIdentity(path), read.held.identity) << "holds another file";
            } else {
                EXPECT_TRUE(readFile(path, 1 << 20, &watch) == c.expected);
            }
            EXPECT_TRUE(changed);
        }
    }
}

// A file that changes during every read is refused after a few, saying why;
// one replaced during every read is taken as last read, a whole file.
TEST(FilesTests, AFileThatKeepsChangingIsReadABoundedNumberOfTimes) {
    TemporaryDirectory dir;
    const auto path = dir / "state.json";
    int reads = 0;
    const ReadWatch inPlace{.pieceBytes = 4, .afterPiece = [&](std::uint64_t read) {
                                if (read == 4) {
                                    ++reads;
                                    // Another size each time: a change in the
                                    // same clock tick shares its time stamp.
                                    overwriteInPlace(path, "rewritten" + std::string(reads, '!'));
                                }
                            }};
    for (const bool padded : {false, true}) {
        SCOPED_TRACE(padded ? "readFileHoldingIt" : "readFile");
        writeFileAtomically(path, "first version");
        reads = 0;
        try {
            if (padded) {
                readFileHoldingIt(path, padding, maximumReadableFileBytes, &inPlace);
            } else {
                readFile(path, maximumReadableFileBytes, &inPlace);
            }
            ADD_FAILURE() << "read a file that kept changing";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.message(), "Could not read \"" + path.string() +
                                           "\": The file changed while it was read, 5 times "
                                           "in a row");
        }
        EXPECT_EQ(reads, fileReadAttempts);
    }

    // As a save of the other program does it: the file gets a second name in
    // the backups, then a newer file takes its place (its change time moves
    // twice, its count of names comes back).
    const ReadWatch replacing{.pieceBytes = 4, .afterPiece = [&](std::uint64_t read) {
                                  if (read == 4) {
                                      ++reads;
                                      linkFile(path, dir / ("backup " + std::to_string(reads)));
                                      writeFileAtomically(path,
                                                          "replaced " + std::to_string(reads));
                                  }
                              }};
    writeFileAtomically(path, "first version");
    reads = 0;
    EXPECT_EQ(readFile(path, maximumReadableFileBytes, &replacing), "replaced 4");
    EXPECT_EQ(reads, fileReadAttempts);
}

// An atomic write takes at most what the readers take: the write that would
// pass the limit is refused before it writes, nothing is committed, and the
// file that was there stays. A file of exactly the limit is written and read.
TEST(FilesTests, AtomicWritesStopAtTheLargestFileTheReadersTake) {
    TemporaryDirectory dir;
    const auto path = dir / "state.json";
    writeFileAtomically(path, "old");
    const std::string refusal = "Could not write \"" + path.string() +
                                "\": The new file would be larger than 100 bytes, the most "
                                "Kestrelane can read, so the file was left as it was";
    {
        AtomicFileWriter writer(path, 0600, 100);
        writer.write(std::string(60, 'a'));
        try {
            writer.write(std::string(41, 'b'));
            ADD_FAILURE() << "wrote past the limit";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.message(), refusal);
            EXPECT_EQ(error.errorNumber(), EFBIG);
        }
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A copy of a larger file is refused before a byte is copied.
    testing::writeTextFile(dir / "source", std::string(101, 's'));
    {
        AtomicFileWriter writer(path, 0600, 100);
        try {
            writer.copyFrom(dir / "source");
            ADD_FAILURE() << "copied past the limit";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.message(), refusal);
        }
    }
    EXPECT_EQ(readFile(path), "old");

    AtomicFileWriter writer(path, 0600, 100);
    writer.write(std::string(60, 'a'));
    writer.write(std::string(40, 'b'));
    writer.commit();
    EXPECT_EQ(readFile(path, 100), std::string(60, 'a') + std::string(40, 'b'));
}

// By default the limit is the readers' own, 512 MiB: one byte more is refused
// before it is written (the bytes come from memory never touched, so nothing
// of that size is made).
TEST(FilesTests, AtomicWritesRefuseWhatTheReadersRefuse) {
    TemporaryDirectory dir;
    const std::size_t size = maximumReadableFileBytes + 1;
    void* untouched = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(untouched, MAP_FAILED);
    {
        AtomicFileWriter writer(dir / "state.json");
        try {
            writer.write(std::string_view(static_cast<const char*>(untouched), size));
            ADD_FAILURE() << "wrote more than the readers take";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.errorNumber(), EFBIG);
            EXPECT_NE(error.message().find("larger than 512 MiB"), std::string::npos);
        }
    }
    ::munmap(untouched, size);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
} // namespace kestrelane
