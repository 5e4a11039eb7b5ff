#include "support/Files.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrelane {
namespace {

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
    EXPECT_EQ(std::string(readFilePadded(dir / "a" / "source")), bytes);
    EXPECT_TRUE(fileExists(dir / "a"));
    EXPECT_FALSE(fileExists(dir / "z"));
    testing::writeTextFile(dir / "file", "x");
    EXPECT_THROW(createDirectories(dir / "file" / "sub"), SystemError);
}

TEST(FilesTests, EmptyFilesReadAsEmpty) {
    TemporaryDirectory dir;
    writeFileAtomically(dir / "empty", "");
    EXPECT_EQ(readFile(dir / "empty"), "");
    EXPECT_EQ(readFilePadded(dir / "empty").size(), 0u);
}

} // namespace
} // namespace kestrelane
