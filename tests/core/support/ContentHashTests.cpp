#include "support/ContentHash.h"
#include "support/Files.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace kestrelane {
namespace {

std::uint64_t hashInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    ContentHash hash;
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        hash.update(bytes.substr(start, cut - start));
        start = cut;
    }
    hash.update(bytes.substr(start));
    return hash.value();
}

TEST(ContentHashTests, DependsOnTheBytesNotOnHowTheyArrive) {
    const std::string bytes =
        "{\n  \"schemaVersion\" : 2,\n  \"tasks\" : []\n}\xE2\x82\xAC and some more text, enough "
        "for three blocks of 32 bytes";
    const std::uint64_t whole = hashInPieces(bytes, {});
    const std::vector<std::vector<std::size_t>> splits = {
        {1},          {7},          {8},          {9},
        {31},         {32},         {33},         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
        {15, 16, 17}, {31, 63, 64}, {40, 41, 96}, {bytes.size()}};
    for (const auto& cuts : splits) {
        EXPECT_EQ(hashInPieces(bytes, cuts), whole) << cuts.size();
    }
}

TEST(ContentHashTests, TellsNearbyContentsApart) {
    std::set<std::uint64_t> values;
    const std::vector<std::string> contents = {
        "", std::string(1, '\0'), std::string(2, '\0'), std::string(8, '\0'), std::string(9, '\0'),
        "a", "b", "ab", "ba", "abcdefgh", "abcdefgi", "abcdefghi", "bbcdefghi",
        // Words swapped between the lanes.
        "11111111222222223333333344444444", "22222222111111113333333344444444",
        "111111112222222233333333444444445", "111111112222222233333333444444446",
        std::string(32, '\0'), std::string(33, '\0')};
    for (const auto& content : contents) {
        values.insert(hashInPieces(content, {}));
    }
    EXPECT_EQ(values.size(), contents.size());
}

TEST(ContentHashTests, FingerprintOfAFileMatchesItsBytesAndItsIdentity) {
    testing::TemporaryDirectory dir;
    std::string bytes(700'000, 'x'); // several read pieces
    std::mt19937 random(3);
    for (char& c : bytes) {
        c = static_cast<char>('a' + random() % 26);
    }
    writeFileAtomically(dir / "file", bytes);
    FileIdentity identity;
    const FileFingerprint fingerprint = fingerprintFile(dir / "file", identity);
    EXPECT_EQ(fingerprint.size, bytes.size());
    EXPECT_EQ(fingerprint.hash, hashInPieces(bytes, {}));
    EXPECT_EQ(fileIdentity(dir / "file"), identity);
    EXPECT_EQ(fileIdentity(dir / "missing"), std::nullopt);
}

TEST(ContentHashTests, CommitGivesTheIdentityOfTheFileInPlace) {
    testing::TemporaryDirectory dir;
    AtomicFileWriter first(dir / "file");
    first.write("one");
    const FileIdentity one = first.commit();
    EXPECT_EQ(fileIdentity(dir / "file"), one);
    AtomicFileWriter second(dir / "file");
    second.write("two");
    const FileIdentity two = second.commit();
    EXPECT_NE(one, two);
    EXPECT_EQ(fileIdentity(dir / "file"), two);
}

} // namespace
} // namespace kestrelane
