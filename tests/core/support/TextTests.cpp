#include "support/Text.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

TEST(TextTests, TrimsTheWholeWhiteSpaceSetAtBothEnds) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"  Write report \n", "Write report"},
        {"\t\r\n\v\f", ""},
        {"", ""},
        {"\u00A0\u2003Plan\u3000", "Plan"},
        {"\u2028\u2029\u0085x\u202F\u205F\u1680", "x"},
        {"a  b", "a  b"},
        {"\u200Bzero width\u200B", "\u200Bzero width\u200B"}, // not White_Space
        {"caf\u00E9 ", "caf\u00E9"},
        {" \u00E9", "\u00E9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmedWhitespace(c.input), c.expected) << c.input;
    }
}

TEST(TextTests, ValidatesUtf8) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\u00E9\u20AC\U0001F600"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));         // truncated
    EXPECT_FALSE(isValidUtf8("\xFF"));
}

TEST(TextTests, LowercasesAsciiOnly) {
    EXPECT_EQ(asciiLowercased("WWW.Example.COM"), "www.example.com");
    EXPECT_EQ(asciiLowercased("\u00C9A"), "\u00C9a");
}

} // namespace
} // namespace kestrelane
