#include "blocking/HostsFileLimits.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

TEST(HostsFileLimitsTests, TextsUpToTheLimitsPassAndOneMoreLineOrByteDoesNot) {
    std::string lines;
    lines.reserve(2 * maximumHostsLines + 2);
    for (std::size_t i = 0; i < maximumHostsLines; ++i) {
        lines += "#\n";
    }
    const std::string bytes(maximumHostsBytes, 'x');
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {lines, false},
        {lines.substr(0, lines.size() - 1), false}, // the last line without its break
        {lines + "#", true},
        {lines + "\n", true}, // an empty line is a line
        {bytes, false},
        {bytes + "x", true},
    };
    for (const auto& [text, exceeds] : cases) {
        EXPECT_EQ(exceedsHostsFileLimits(text), exceeds) << text.size() << " bytes";
    }
}

} // namespace
} // namespace kestrelane
