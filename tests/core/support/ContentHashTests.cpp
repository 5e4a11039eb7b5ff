#include "core/support/ContentHash.h"
#include "core/support/Files.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <numeric>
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

// `size` bytes of every value, the same on every run.
std::string sampleText(std::size_t size) {
    std::string bytes(size, '\0');
    std::mt19937 random(5);
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

// A save hashes the file as it writes it, in the writer's pieces; a read
// hashes it whole, or in the reader's pieces: the values must agree.
TEST(ContentHashTests, DependsOnTheBytesNotOnHowTheyArrive) {
    const std::string bytes = sampleText(5000);
    const std::uint64_t whole = ContentHash::of(bytes);
    EXPECT_EQ(hashInPieces(bytes, {}), whole);
    // Around the hash's stripes (64 bytes), its buffer (256) and its blocks
    // (1,024), and one byte at a time.
    const std::vector<std::vector<std::size_t>> splits = {
        {1},    {63},   {64},         {65},
        {255},  {256},  {257},        {1023},
        {1024}, {1025}, {240, 241},   {100, 356, 1380},
        {4999}, {5000}, {0, 0, 2048}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    for (const auto& cuts : splits) {
        EXPECT_EQ(hashInPieces(bytes, cuts), whole) << ::testing::PrintToString(cuts);
    }
    std::vector<std::size_t> everyByte(bytes.size());
    std::iota(everyByte.begin(), everyByte.end(), std::size_t{1});
    everyByte.pop_back();
    EXPECT_EQ(hashInPieces(bytes, everyByte), whole);
}

// A file that changed in any one place, or only in length, gives another value.
TEST(ContentHashTests, AChangeAnywhereGivesAnotherValue) {
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{63}, std::size_t{300}, std::size_t{2100}}) {
        SCOPED_TRACE(size);
        const std::string original = sampleText(size);
        std::set<std::uint64_t> values = {ContentHash::of(original)};
        std::size_t variants = 1;
        for (std::size_t at = 0; at < size; ++at) {
            for (const unsigned char bit : {0x01, 0x80}) {
                std::string changed = original;
                changed[at] = static_cast<char>(changed[at] ^ bit);
                values.insert(ContentHash::of(changed));
                ++variants;
            }
        }
        // Cut short by a byte, or longer by zero bytes.
        values.insert(ContentHash::of(std::string_view(original).substr(0, size - 1)));
        values.insert(ContentHash::of(original + std::string(1, '\0')));
        values.insert(ContentHash::of(original + std::string(64, '\0')));
        variants += 3;
        EXPECT_EQ(values.size(), variants);
    }
    EXPECT_NE(ContentHash::of(""), ContentHash::of(std::string(1, '\0')));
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
    EXPECT_EQ(fingerprint.hash, ContentHash::of(bytes));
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
