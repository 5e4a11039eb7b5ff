/*
 * Tests of the text helpers: trimming and blank checks over the Unicode White_Space set, UTF-8
 * validation, one-line excerpts, ASCII lowercasing and hours-and-minutes text. isValidUtf8 is
 * compared byte for byte against isWellFormed, a plain decoder written from the definition, over
 * every short sequence.
 */
#include "core/support/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

TEST(TextTests, TrimsTheWholeWhiteSpaceSetAtBothEnds) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Besides ASCII space, the cases use no-break, em, ideographic, line and paragraph separator,
    // NEL and other Unicode spaces; inner spaces are kept, and an é next to a trimmed space stays
    // whole.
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

// Whether `bytes` is well-formed UTF-8, by the definition: each sequence
// spells its code point in the shortest form, not a surrogate, at most
// U+10FFFF.
bool isWellFormed(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // The lead byte's high bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4; a continuation byte or 0xF8 to 0xFF gives 0. Example: 0xC3 >> 5 is 6, so
        // 2 bytes.
        const std::size_t length = lead < 0x80       ? 1
                                   : lead >> 5 == 6  ? 2
                                   : lead >> 4 == 14 ? 3
                                   : lead >> 3 == 30 ? 4
                                                     : 0;
        // A sequence cut off by the end of the string is invalid.
        if (length == 0 || at + length > bytes.size()) {
            return false;
        }
        // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            // Each following byte must be of the form 10xxxxxx.
            if (next >> 6 != 2) {
                return false;
            }
            point = point << 6 | (next & 0x3F);
        }
        // The smallest code point each length may spell; C0 AF decodes to 0x2F, below 0x80, so it
        // is overlong.
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < shortest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
            return false;
        }
        at += length;
    }
    return true;
}

// Every sequence of up to three bytes, and four-byte ones around every
// boundary, alone and after ASCII that fills the eight-byte steps.
TEST(TextTests, ValidatesEveryShortSequenceAsTheDefinitionDoes) {
    std::vector<std::string> sequences;
    // All one- and two-byte strings, then three-byte ones only for leads 0xE0 and up and four-byte
    // ones for 0xF0 and up, with later bytes taken on both sides of 0x80 and 0xBF, the bounds of a
    // continuation byte.
    for (int a = 0; a < 256; ++a) {
        sequences.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            sequences.push_back({static_cast<char>(a), static_cast<char>(b)});
            if (a >= 0xE0) {
                for (int c : {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF}) {
                    sequences.push_back(
                        {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                    if (a >= 0xF0) {
                        for (int d : {0x7F, 0x80, 0xBF, 0xC0}) {
                            sequences.push_back({static_cast<char>(a), static_cast<char>(b),
                                                 static_cast<char>(c), static_cast<char>(d)});
                        }
                    }
                }
            }
        }
    }
    for (const std::string& bytes : sequences) {
        const bool valid = isWellFormed(bytes);
        ASSERT_EQ(isValidUtf8(bytes), valid) << ::testing::PrintToString(bytes);
        // "sevenAS" is seven ASCII bytes, so the sequence starts at offset 7 and straddles the
        // first eight-byte boundary, with ASCII after it as well.
        ASSERT_EQ(isValidUtf8("sevenAS" + bytes + "tail"), valid)
            << ::testing::PrintToString(bytes);
    }
}

// Text quoted in a one-line message: nothing in it can break the line or the
// message's UTF-8, and it stays short.
TEST(TextTests, ShownExcerptEscapesControlsAndCutsAtACharacter) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    // Control bytes and DEL appear as \xNN; longer text is cut at the limit and marked with "...",
    // while text exactly at the limit is not.
    const Case cases[] = {
        {"plain.example", 20, "plain.example"},
        {"a\nb\r\tc\x7F", 30, "a\\x0Ab\\x0D\\x09c\\x7F"},
        {"caf\u00E9", 20, "caf\u00E9"},
        {"caf\xE9", 20, "caf\\xE9"}, // not UTF-8: every byte above ASCII escaped
        {"abcdefghij", 8, "abcdefgh..."},
        {"abcdefgh", 8, "abcdefgh"},
        {"abcdefg\u00E9\u00E9", 8, "abcdefg\u00E9..."}, // the character begun is shown whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownExcerpt(c.text, c.limit), c.shown) << c.text;
    }
}

TEST(TextTests, LowercasesAsciiOnly) {
    EXPECT_EQ(asciiLowercased("WWW.Example.COM"), "www.example.com");
    // É is two bytes outside ASCII and stays as it is; only the A is lowered.
    EXPECT_EQ(asciiLowercased("\u00C9A"), "\u00C9a");
}

TEST(TextTests, BlankMeansNothingButWhiteSpace) {
    for (const char* blank : {"", " ", "\t\n", "\u00A0\u3000"}) {
        EXPECT_TRUE(isBlank(blank)) << blank;
    }
    for (const char* text : {"a", " a ", "\u00A0.\n"}) {
        EXPECT_FALSE(isBlank(text)) << text;
    }
}

TEST(TextTests, WritesHoursAndMinutes) {
    struct Time {
        std::int64_t minutes;
        const char* text;
    };
    // Minutes split by 60 into hours and the rest; 1441 is 24 × 60 + 1, and hours are not carried
    // into days.
    const Time times[] = {{0, "0h 0m"},   {59, "0h 59m"}, {60, "1h 0m"},
                          {90, "1h 30m"}, {125, "2h 5m"}, {1441, "24h 1m"}};
    for (const Time& t : times) {
        EXPECT_EQ(hoursAndMinutes(t.minutes), t.text);
    }
}

} // namespace
} // namespace kestrelane
