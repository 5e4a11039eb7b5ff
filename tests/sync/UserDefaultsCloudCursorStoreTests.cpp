/*
 * Tests the store that keeps an opaque cloud change cursor in a KeyValueFile. Saved bytes go as
 * base64 under one key of sync-defaults.json in the given folder, and saving none removes that
 * key. Contents that cannot be read load as none and are replaced by the next save. A write that
 * fails is swallowed by the store, while the file's own setData throws SystemError.
 */
#include "core/support/Error.h"
#include "sync/KeyValueFile.h"
#include "sync/UserDefaultsCloudCursorStore.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelane {
namespace {

using testing::readTextFile;
using testing::TemporaryDirectory;
using testing::writeTextFile;

TEST(UserDefaultsCloudCursorStoreTests, SavesBytesAndRemovesThemForNoCursor) {
    TemporaryDirectory folder;
    KeyValueFile defaults(folder / "data");
    UserDefaultsCloudCursorStore store(defaults);
    EXPECT_EQ(store.load(), std::nullopt);

    // The cursor holds NUL and high bytes, so the length 8 is given to keep everything after the
    // leading zero byte.
    const std::string cursor("\x00\x01\xfe\xff tok", 8);
    store.save(cursor);
    EXPECT_EQ(store.load(), cursor);
    // The file is pretty-printed with " : " separators and a trailing newline, and the default key
    // is cloudkit-change-token.v1.
    EXPECT_EQ(readTextFile(folder / "data/sync-defaults.json"),
              "{\n  \"cloudkit-change-token.v1\" : \"AAH+/yB0b2s=\"\n}\n");
    // A new store on the same file reads what was saved.
    KeyValueFile reopened(folder / "data");
    EXPECT_EQ(UserDefaultsCloudCursorStore(reopened).load(), cursor);

    store.save(std::nullopt);
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(readTextFile(folder / "data/sync-defaults.json").find("cloudkit-change-token.v1"),
              std::string::npos);
}

TEST(UserDefaultsCloudCursorStoreTests, AStoreWithAnotherKeyTouchesOnlyThatKey) {
    TemporaryDirectory folder;
    KeyValueFile defaults(folder.path());
    UserDefaultsCloudCursorStore standard(defaults);
    // The second argument chooses the key, while both stores share the same file.
    UserDefaultsCloudCursorStore other(defaults, "other-key");

    standard.save("one");
    other.save("two");
    EXPECT_EQ(standard.load(), "one");
    EXPECT_EQ(other.load(), "two");
    other.save(std::nullopt);
    EXPECT_EQ(standard.load(), "one");
    EXPECT_EQ(other.load(), std::nullopt);
}

TEST(UserDefaultsCloudCursorStoreTests, ValuesThatAreNotBytesReadAsNothing) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"not JSON", "{\"cloudkit-change-token.v1\": \"AAH"},
        {"not an object", "[\"AAH+\"]"},
        {"a number", R"({"cloudkit-change-token.v1": 5})"},
        {"text that is not base64", R"({"cloudkit-change-token.v1": "not base64!"})"},
    };
    for (const auto& c : cases) {
        TemporaryDirectory folder;
        // sync-defaults.json lies directly in the folder that is given to KeyValueFile.
        writeTextFile(folder / "sync-defaults.json", c.file);
        KeyValueFile defaults(folder.path());
        UserDefaultsCloudCursorStore store(defaults);
        EXPECT_EQ(store.load(), std::nullopt) << c.name;
        // Saving replaces what could not be read.
        store.save("new");
        EXPECT_EQ(store.load(), "new") << c.name;
    }
}

TEST(UserDefaultsCloudCursorStoreTests, AFailedWriteIsDroppedAndLeavesTheFile) {
    TemporaryDirectory folder;
    // A plain file sits where KeyValueFile expects its folder, so every write fails.
    writeTextFile(folder / "blocked", "a file where the folder should be");
    KeyValueFile defaults(folder / "blocked");
    UserDefaultsCloudCursorStore store(defaults);
    EXPECT_NO_THROW(store.save("cursor"));
    EXPECT_EQ(store.load(), std::nullopt);
    // The blocking file keeps its contents after the failed save.
    EXPECT_EQ(readTextFile(folder / "blocked"), "a file where the folder should be");
    EXPECT_THROW(defaults.setData("key", "cursor"), SystemError);
}

} // namespace
} // namespace kestrelane
