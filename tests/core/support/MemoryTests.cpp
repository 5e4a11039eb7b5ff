#include "core/support/Memory.h"
#include "tests/testing/NotRunHere.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

// The VmFlags of the mapping that holds `address`, from /proc/self/smaps.
std::string mappingFlags(const void* address) {
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= target && target < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(MemoryTests, SmallBuffersAreLeftAlone) {
    std::vector<char> small(64 * 1024, 'x');
    EXPECT_FALSE(adviseHugePages(small.data(), small.size()));
    EXPECT_FALSE(adviseHugePages(nullptr, 8 * 1024 * 1024));
    EXPECT_EQ(small, std::vector<char>(64 * 1024, 'x'));
}

TEST(MemoryTests, LargeBuffersKeepTheirContentAndAreAdvisedWhereTheSystemCan) {
    const std::size_t size = 8 * 1024 * 1024 + 123;
    std::vector<std::uint8_t> buffer(size);
    for (std::size_t i = 0; i < size; ++i) {
        buffer[i] = static_cast<std::uint8_t>(i * 7);
    }
    // An unaligned start: only the whole pages inside are advised.
    const bool advised = adviseHugePages(buffer.data() + 1, size - 1);
    for (std::size_t i = 0; i < size; ++i) {
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i * 7)) << i;
    }
    if (!advised) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::notOnThisSystem,
                                            "no transparent huge pages");
    }
    EXPECT_NE(mappingFlags(buffer.data() + size / 2).find(" hg"), std::string::npos);
}

// Fresh memory from 1 MiB on lies on whole huge pages, so that none of it is
// left to small pages: a file of a few megabytes read into a buffer merely
// advised got no huge page at all.
TEST(MemoryTests, LargeFreshMemoryLiesOnWholeHugePages) {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    for (const std::size_t size :
         {std::size_t{1} << 20, std::size_t{2885511 + 64}, std::size_t{8} << 20}) {
        SCOPED_TRACE(size);
        const FreshMemory memory = freshMemory(size);
        ASSERT_NE(memory.get(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory.get()) % hugePage, 0u);
        std::memset(memory.get(), 'x', size); // all of it is there to write
        const std::string flags = mappingFlags(memory.get() + size - 1);
        if (flags.find(" hg") == std::string::npos && mappingFlags(memory.get()).empty()) {
            GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::notOnThisSystem,
                                                "no transparent huge pages");
        }
        EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    }
    const FreshMemory small = freshMemory(100);
    ASSERT_NE(small.get(), nullptr);
    std::memset(small.get(), 'x', 100);
}

// A large buffer, once freed, is no longer held by the process: the program
// reads a state file of tens of megabytes again and again, and an allocator
// that keeps each freed buffer in its heap kept the app's resident memory
// twice as high for the rest of its life. (After one large buffer is freed,
// the allocator serves smaller ones from its heap.)
TEST(MemoryTests, FreedLargeFreshMemoryGoesBackToTheSystem) {
    for (const std::size_t size :
         {std::size_t{24} << 20, std::size_t{12} << 20, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        FreshMemory memory = freshMemory(size);
        std::memset(memory.get(), 'x', size);
        char* const middle = memory.get() + size / 2;
        ASSERT_FALSE(mappingFlags(middle).empty());
        memory.reset();
        EXPECT_TRUE(mappingFlags(middle).empty()) << "still mapped after it was freed";
    }
}

} // namespace
} // namespace kestrelane
