/*
 * Checks Uuid's reading of the 36-character hyphenated text form, its upper- and lower-case
 * output, and its random values. Parsing is checked against a hand-written hex reading at every
 * digit position for all 256 byte values. Random values are checked for their version and variant
 * bits, their round trip through text and their uniqueness.
 */
#include "core/support/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrelane {
namespace {

TEST(UuidTests, ParsesTheHyphenatedFormInEitherCaseAndWritesUpperCase) {
    const auto upper = Uuid::parse("4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501");
    const auto lower = Uuid::parse("4b402e53-3c5d-4a66-a9c5-c0dfb9c6a501");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(lower->text(), "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501");
    EXPECT_EQ(upper->lowerText(), "4b402e53-3c5d-4a66-a9c5-c0dfb9c6a501");
    const auto characters = lower->textCharacters();
    // The raw characters must spell exactly what text() returns.
    EXPECT_EQ(std::string_view(characters.data(), characters.size()), lower->text());
}

TEST(UuidTests, RefusesEveryOtherForm) {
    for (const char* text : {
             "",
             "4B402E533C5D4A66A9C5C0DFB9C6A501",
             "{4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501}",
             " 4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501",
             "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A50",
             "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A5011",
             "4B402E53-3C5D-4A66-A9C5_C0DFB9C6A501",
             "4B402E5-33C5D-4A66-A9C5-C0DFB9C6A501",
             "G B402E53-3C5D-4A66-A9C5-C0DFB9C6A501",
             "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A5G1",
             "+B402E53-3C5D-4A66-A9C5-C0DFB9C6A501",
             "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A-01",
             "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A5\xC3\xA9",
         }) {
        // Each rejected form must give nullopt rather than a partly read value.
        EXPECT_EQ(Uuid::parse(text), std::nullopt) << text;
    }
}

// Every digit position is read, and only the 22 hex digits count as digits:
// each byte value at each position, against a plain reading.
TEST(UuidTests, EveryByteAtEveryDigitPosition) {
    // Mixed case here means the unchanged digits still exercise both letter cases while one
    // position is varied.
    const std::string model = "0123ABCD-ef45-6789-aBcD-0123456789Ef";
    const Uuid expected = *Uuid::parse(model);
    for (std::size_t at = 0; at < model.size(); ++at) {
        if (model[at] == '-') {
            continue;
        }
        // Each hyphen before `at` shifts it one place from its digit index; at 14 (first digit
        // after the second hyphen) that gives 14 - 1 - 1 = 12, the high nibble of byte 6.
        const std::size_t digit = at - (at > 8) - (at > 13) - (at > 18) - (at > 23);
        for (int value = 0; value < 256; ++value) {
            std::string text = model;
            const char c = static_cast<char>(value);
            text[at] = c;
            const int nibble = c >= '0' && c <= '9'   ? c - '0'
                               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
            const auto parsed = Uuid::parse(text);
            if (nibble < 0) {
                EXPECT_EQ(parsed, std::nullopt) << at << " " << value;
                continue;
            }
            Uuid::Bytes bytes = expected.bytes();
            // An even digit index is the high nibble of its byte, an odd one the low nibble.
            const int shift = digit % 2 == 0 ? 4 : 0;
            bytes[digit / 2] =
                static_cast<std::uint8_t>((bytes[digit / 2] & ~(0x0F << shift)) | nibble << shift);
            EXPECT_EQ(parsed, Uuid(bytes)) << at << " " << value;
        }
    }
}

TEST(UuidTests, RandomValuesAreVersion4AndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid uuid = Uuid::random();
        // The high nibble of byte 6 holds the version, and the top two bits of byte 8 must be 10.
        EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
        EXPECT_EQ(Uuid::parse(uuid.text()), uuid);
        seen.insert(uuid);
    }
    // A set of 100 means no two draws were equal.
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
} // namespace kestrelane
