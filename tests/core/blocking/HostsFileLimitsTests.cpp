#include "core/blocking/HostsDocument.h"
#include "core/blocking/HostsFileLimits.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

const std::string begin(HostsDocument::beginMarker);
const std::string end(HostsDocument::endMarker);

std::string repeated(std::string_view line, std::size_t count) {
    std::string text;
    text.reserve(line.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

TEST(HostsFileLimitsTests, TextsUpToTheLimitsPassAndOneMoreLineOrByteDoesNot) {
    const std::string lines = repeated("#\n", maximumHostsLines);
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

// The administrator's text and what the block adds are each held to the
// limits, so a file at the limits still takes a block.
TEST(HostsFileLimitsTests, TheOwnTextAndTheBlockAreMeasuredApart) {
    const std::string atLineLimit = repeated("#\n", maximumHostsLines);
    const std::string atByteLimit = "#" + std::string(maximumHostsBytes - 2, 'x') + "\n";
    const std::string small = "127.0.0.1 localhost\n";
    // A block of `hosts` lines between its markers, as the engine writes it.
    const auto blockOf = [](std::size_t hosts) {
        return begin + "\n" + repeated("127.0.0.1 a.com\n", hosts) + end + "\n";
    };
    struct Case {
        std::string name;
        std::string text;
        HostsSizeExcess excess;
    };
    const Case cases[] = {
        {"a small file and block", small + "\n" + blockOf(2), HostsSizeExcess::none},
        {"a block beside a file at the line limit", atLineLimit + "\n" + blockOf(2),
         HostsSizeExcess::none},
        {"the same without the last line break",
         atLineLimit.substr(0, atLineLimit.size() - 1) + "\n" + blockOf(2), HostsSizeExcess::none},
        {"a block beside a file at the byte limit", atByteLimit + "\n" + blockOf(2),
         HostsSizeExcess::none},
        {"a line more outside the block", atLineLimit + "#\n\n" + blockOf(2),
         HostsSizeExcess::ownText},
        {"a byte more outside the block", "#" + atByteLimit + "\n" + blockOf(2),
         HostsSizeExcess::ownText},
        {"a file beyond the limits without a block", atLineLimit + "#\n", HostsSizeExcess::ownText},
        // A block left between two lines (written by hand, or by an old
        // version): its lines are the block's, the lines around it the file's.
        {"a block in the middle at the line limit",
         small + blockOf(maximumHostsLines - 2) + "10.0.0.1 nas.lan\n", HostsSizeExcess::none},
        {"a block in the middle a line beyond it",
         small + blockOf(maximumHostsLines - 1) + "10.0.0.1 nas.lan\n", HostsSizeExcess::block},
        // The blank line before the block, its markers and its hosts.
        {"a block at the line limit", small + "\n" + blockOf(maximumHostsLines - 3),
         HostsSizeExcess::none},
        {"a block a line beyond it", small + "\n" + blockOf(maximumHostsLines - 2),
         HostsSizeExcess::block},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hostsSizeExcess(HostsDocument(c.text)), c.excess);
    }
}

} // namespace
} // namespace kestrelane
