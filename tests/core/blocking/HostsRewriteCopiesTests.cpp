/*
 * Tests the two side-file names derived from a hosts file path, and the rule settle applies after
 * an in-place rewrite stopped part way. Settle weighs the current text against the recovery copy
 * and the incoming copy, if any. It then decides whether the current text stands or the recovery
 * text goes back. The texts come from two HostsDocument renderings over the same base lines, cut
 * and spliced to model each point where a write can stop.
 */
#include "core/blocking/HostsDocument.h"
#include "core/blocking/HostsRewriteCopies.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using Settlement = HostsRewriteCopies::Settlement;

TEST(HostsRewriteCopiesTests, AreNamedBesideTheFile) {
    const HostsRewriteCopies copies("/etc/hosts");
    EXPECT_EQ(copies.incoming(), "/etc/.hosts.kestrelane-incoming");
    EXPECT_EQ(copies.recovery(), "/etc/.hosts.kestrelane-recovery");
    // A bare file name gets "./" as its folder, so the side files still sit beside it.
    EXPECT_EQ(HostsRewriteCopies("hosts").recovery(), "./.hosts.kestrelane-recovery");
}

// What the file holds after a rewrite in place stopped at any point, and
// what the next helper makes of it.
TEST(HostsRewriteCopiesTests, TheOldTextGoesBackExactlyWhereTheFileIsTorn) {
    const std::string rest = "127.0.0.1 localhost\n";
    const std::string shortText = HostsDocument(rest).applying({"a.com"});
    // Three hosts against one, so longText is the longer of the two and its halves and prefixes
    // reach past shortText's end.
    const std::string longText = HostsDocument(rest).applying({"b.com", "c.com", "d.com"});
    struct Case {
        std::string name;
        std::string current;
        std::string recovery;
        // Absent when no incoming copy remains, as during or after a put-back of the recovery
        // text.
        std::optional<std::string> incoming;
        Settlement settlement;
    };
    // Stands for a write or a put-back cut off at half the long text's length.
    const std::string half = longText.substr(0, longText.size() / 2);
    // Current text equal to one of the copies, or one that reads as a whole hosts file of its own
    // (even empty, or holding non-UTF-8 bytes), is kept. A splice of the two copies, a cut-off
    // prefix, or markers out of place puts the recovery text back.
    const Case cases[] = {
        {"not begun", shortText, shortText, longText, Settlement::keepCurrent},
        {"finished", longText, shortText, longText, Settlement::keepCurrent},
        {"finished, to a shorter text", shortText, longText, shortText, Settlement::keepCurrent},
        {"stopped inside the old length", half + shortText.substr(half.size()), shortText, longText,
         Settlement::putBackRecovery},
        {"stopped past the old length", longText.substr(0, longText.size() - 3), shortText,
         longText, Settlement::putBackRecovery},
        {"written but not yet cut", shortText + longText.substr(shortText.size()), longText,
         shortText, Settlement::putBackRecovery},
        {"a put-back under way", half, shortText, std::nullopt, Settlement::putBackRecovery},
        {"a put-back finished", shortText, shortText, std::nullopt, Settlement::keepCurrent},
        {"changed since, a hosts file", rest + "10.0.0.7 printer.lan\n", shortText, longText,
         Settlement::keepCurrent},
        {"changed since, markers out of place",
         rest + std::string(HostsDocument::beginMarker) + "\n", shortText, longText,
         Settlement::putBackRecovery},
        {"changed since, a Latin-1 comment", rest + "# M\xFCller office\n", shortText, longText,
         Settlement::keepCurrent},
        {"emptied since", "", shortText, longText, Settlement::keepCurrent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settle takes views, so each case's optional string becomes an optional view over the
        // case's own text, which outlives the call.
        EXPECT_EQ(HostsRewriteCopies::settle(
                      c.current, c.recovery,
                      c.incoming ? std::optional<std::string_view>(*c.incoming) : std::nullopt),
                  c.settlement);
    }
}

} // namespace
} // namespace kestrelane
