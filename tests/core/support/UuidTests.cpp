#include "support/Uuid.h"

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
        EXPECT_EQ(Uuid::parse(text), std::nullopt) << text;
    }
}

TEST(UuidTests, RandomValuesAreVersion4AndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid uuid = Uuid::random();
        EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
        EXPECT_EQ(Uuid::parse(uuid.text()), uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
} // namespace kestrelane
