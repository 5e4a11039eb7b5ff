#include "support/JsonReader.h"
#include "support/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace kestrelane::json {
namespace {

std::string compactString(std::string_view text) {
    std::string out;
    Writer w(out, Writer::Style::compact);
    w.string(text);
    return out;
}

TEST(JsonWriterTests, EscapesStrings) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"line\nbreak\ttab\r", R"("line\nbreak\ttab\r")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x01\x1f\b\f", R"("\u0001\u001f\b\f")"},
        {"caf\u00E9 \u20AC \U0001F600", "\"caf\u00E9 \u20AC \U0001F600\""},
        {"a/b", R"("a/b")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compactString(c.input), c.expected);
        // And the parser reads back the original text.
        EXPECT_EQ(Document::parse(c.expected).root().string(), c.input);
    }
    EXPECT_THROW(compactString("\xFF"), EncodingError);
}

TEST(JsonWriterTests, WritesNumbersInTheirShortestFormAndWholeNumbersWithoutFraction) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {3.0, "3"},       {-0.0, "0"}, {0.1, "0.1"},        {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1e+21"},  {-25, "-25"}, {755000000.123456, "755000000.123456"},
        {9007199254740991.0, "9007199254740991"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.expected);
    }
    for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(formatNumber(bad), EncodingError);
    }
}

TEST(JsonWriterTests, DoublesRoundTripExactly) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> times(-1e9, 1e10);
    for (int i = 0; i < 2000; ++i) {
        const double value = times(random);
        EXPECT_EQ(Document::parse(formatNumber(value)).root().number(), value);
    }
    for (double value : {std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::denorm_min(), 5e-324, 0.1 + 0.2}) {
        EXPECT_EQ(Document::parse(formatNumber(value)).root().number(), value);
    }
}

TEST(JsonWriterTests, CompactAndPrettyForms) {
    const auto writeSample = [](Writer& w) {
        w.beginObject();
        w.field("a", std::int64_t{1});
        w.key("b");
        w.beginArray();
        w.boolean(true);
        w.null();
        w.endArray();
        w.key("c");
        w.beginObject();
        w.endObject();
        w.key("d");
        w.beginArray();
        w.endArray();
        w.endObject();
    };
    std::string compact;
    Writer c(compact, Writer::Style::compact);
    writeSample(c);
    EXPECT_EQ(compact, R"({"a":1,"b":[true,null],"c":{},"d":[]})");

    std::string pretty;
    Writer p(pretty, Writer::Style::pretty);
    writeSample(p);
    EXPECT_EQ(pretty, "{\n  \"a\" : 1,\n  \"b\" : [\n    true,\n    null\n  ],\n  \"c\" : {},\n  \"d\" : []\n}");
}

TEST(JsonWriterTests, RefusesKeysOutOfOrder) {
    std::string out;
    Writer w(out, Writer::Style::compact);
    w.beginObject();
    w.field("b", 1);
    EXPECT_THROW(w.key("a"), std::logic_error);
    EXPECT_THROW(w.key("b"), std::logic_error); // duplicates too
}

TEST(JsonWriterTests, WritesInstantsInEitherForm) {
    std::string seconds;
    Writer s(seconds, Writer::Style::compact);
    s.instant(Instant(755000000.5));
    EXPECT_EQ(seconds, "755000000.5");

    std::string text;
    Writer t(text, Writer::Style::compact, Writer::Instants::iso8601);
    t.beginArray();
    t.instant(Instant::fromUnixSeconds(1772443800.75));
    t.endArray();
    EXPECT_EQ(text, R"(["2026-03-02T09:30:00Z"])");
    EXPECT_THROW(t.instant(Instant(std::nan(""))), EncodingError);
}

TEST(JsonWriterTests, FlatMapAlternatesKeysAndValues) {
    std::string out;
    Writer w(out, Writer::Style::compact);
    writeFlatMap(w, std::map<std::string, std::int64_t>{{"high", 2}, {"low", 1}});
    EXPECT_EQ(out, R"(["high",2,"low",1])");
    out.clear();
    Writer e(out, Writer::Style::compact);
    writeFlatMap(e, std::map<std::string, std::int64_t>{});
    EXPECT_EQ(out, "[]");
}

TEST(JsonWriterTests, SinkReceivesEverythingInChunks) {
    std::string collected;
    std::size_t calls = 0;
    Writer w(
        [&](std::string_view chunk) {
            collected.append(chunk);
            ++calls;
        },
        Writer::Style::compact);
    w.beginArray();
    for (int i = 0; i < 50000; ++i) {
        w.string("abcdefgh");
    }
    w.endArray();
    w.finish();
    EXPECT_GT(calls, 1u);
    EXPECT_EQ(Document::parse(collected).root().array().size(), 50000u);
}

} // namespace
} // namespace kestrelane::json
