#include "support/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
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
        GTEST_SKIP() << "no transparent huge pages here";
    }
    EXPECT_NE(mappingFlags(buffer.data() + size / 2).find(" hg"), std::string::npos);
}

} // namespace
} // namespace kestrelane
