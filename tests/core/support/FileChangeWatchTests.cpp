#include "core/support/FileChangeWatch.h"
#include "tests/testing/FileChanges.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::waitUntilChangesShow;
using testing::writeTextFile;

TEST(FileChangeWatchTests, OnlyAnUnchangedFileIsTrustedWithoutReading) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool changed;
    };
    const Case cases[] = {
        {"untouched", [](const fs::path&) {}, false},
        {"replaced by the same text", [](const fs::path& p) { writeFileAtomically(p, "a\n"); },
         true},
        {"rewritten in place, same size and time",
         [](const fs::path& p) { testing::rewriteInPlaceKeepingSizeAndTime(p, "b\n"); }, true},
        {"permissions changed",
         [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read); }, true},
        {"removed", [](const fs::path& p) { fs::remove(p); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const fs::path file = dir / "hosts";
        writeTextFile(file, "a\n");
        FileChangeWatch watch(file);
        EXPECT_TRUE(watch.mayHaveChanged()); // nothing noted yet
        waitUntilChangesShow(file);
        EXPECT_TRUE(watch.mayHaveChanged());
        watch.noteExpected();
        EXPECT_FALSE(watch.mayHaveChanged());

        c.change(file);
        EXPECT_EQ(watch.mayHaveChanged(), c.changed);
    }
}

TEST(FileChangeWatchTests, AFileJustChangedIsReadAgainAndForgettingReadsAgain) {
    TemporaryDirectory dir;
    const fs::path file = dir / "hosts";
    writeTextFile(file, "a\n");
    FileChangeWatch watch(file);

    // Changed in the present tick of the file clock, a file could change
    // again under the same stamps: such a look is not noted. (Should the
    // clock tick between the change and the look, the look is noted; the
    // change is then made again.)
    bool readAgain = false;
    for (int attempt = 0; attempt < 20 && !readAgain; ++attempt) {
        fs::permissions(file, attempt % 2 == 0 ? fs::perms::owner_read : fs::perms::owner_all);
        watch.mayHaveChanged();
        watch.noteExpected();
        readAgain = watch.mayHaveChanged();
    }
    EXPECT_TRUE(readAgain);

    waitUntilChangesShow(file);
    watch.mayHaveChanged();
    watch.noteExpected();
    EXPECT_FALSE(watch.mayHaveChanged());
    watch.forget();
    EXPECT_TRUE(watch.mayHaveChanged());
}

} // namespace
} // namespace kestrelane
