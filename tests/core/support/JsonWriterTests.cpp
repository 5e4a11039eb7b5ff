/*
 * Tests the JSON writer by comparing its output with exact expected text and by reading that
 * output back through Document::parse. The cases cover string escaping and UTF-8 checks, optional
 * escaping of line separators, shortest number formatting, compact and pretty layout, key order,
 * instants, flat maps, splicing elements already written, and output sent to a chunked sink.
 * Several tests also check that a refused value leaves both the output and the writer's state
 * untouched. They also check that the string form and the sink form write identical text.
 */
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "tests/testing/TestSeed.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>

namespace kestrelane::json {
namespace {

// Writes one string as a whole compact document into a fresh buffer. A Writer bound to a
// std::string holds everything written after each call, so nothing needs flushing before the
// return.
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
    // A lone 0xFF byte is not valid UTF-8, so the writer throws EncodingError instead of writing
    // it.
    EXPECT_THROW(compactString("\xFF"), EncodingError);
}

// Texts and keys are checked in words of eight bytes: a byte that needs
// escaping, or one that is not UTF-8, is found wherever it stands.
TEST(JsonWriterTests, EveryByteOfEveryLengthIsChecked) {
    struct Special {
        char byte;
        std::string escaped; // empty: refused as not UTF-8
    };
    const Special specials[] = {
        {'"', R"(\")"}, {'\\', R"(\\)"}, {'\x1f', R"(\u001f)"}, {'\xFF', ""}};
    // Lengths 1 to 20 span more than two eight-byte words plus every remainder. Each position puts
    // the special byte in every lane of a word and in the tail.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const Special& special : specials) {
                SCOPED_TRACE(::testing::Message()
                             << length << " at " << at << " " << static_cast<int>(special.byte));
                std::string text(length, 'k');
                text[at] = special.byte;
                std::string out;
                Writer w(out, Writer::Style::compact);
                w.beginObject();
                // Both key and string must refuse the byte. The object is left open because this
                // writer is dropped at the end of the iteration.
                if (special.escaped.empty()) {
                    EXPECT_THROW(w.key(text), EncodingError);
                    EXPECT_THROW(w.string(text), EncodingError);
                    continue;
                }
                w.key(text);
                w.string(text);
                w.endObject();
                // For example, length 3 with a backslash at 1 gives k\\k, used both as the key and
                // as the value.
                const std::string expected =
                    std::string(at, 'k') + special.escaped + std::string(length - at - 1, 'k');
                EXPECT_EQ(out, "{\"" + expected + "\":\"" + expected + "\"}");
            }
        }
    }
}

// JSON allows U+2028, U+2029 and U+0085 raw, but some line splitters end a
// line at them. Asked to, the writer escapes them in keys and strings,
// wherever they stand in the words it checks; characters that share bytes
// with them stay as they are. Unasked, it copies them (the state file's bytes
// stay as they were).
TEST(JsonWriterTests, EscapesLineSeparatorsWhenAsked) {
    struct Case {
        std::string name;
        std::string input;
        std::string escaped; // the text between the quotes
    };
    // This puts a long run of plain bytes before and after the separator.
    const std::string longText(600, 'x');
    const Case cases[] = {
        {"each", "a\u2028b\u2029c\u0085d", R"(a\u2028b\u2029c\u0085d)"},
        {"beside other escapes", "\"\u2028\n\u2028", R"(\"\u2028\n\u2028)"},
        {"in a long text", longText + "\u2029" + longText, longText + R"(\u2029)" + longText},
        {"after other characters", "caf\u00E9 \u20AC\u0085",
         "caf\u00E9 \u20AC"
         R"(\u0085)"},
        {"neighbours", "\u2027\u202A\u0084\u0086\u2080\u00A8\u00A9",
         "\u2027\u202A\u0084\u0086\u2080\u00A8\u00A9"},
    };
    for (const auto& c : cases) {
        // Shifts of 0 to 8 prepend 'k' bytes so that each separator's first byte lands at every
        // offset within an eight-byte word.
        for (std::size_t shift = 0; shift < 9; ++shift) {
            SCOPED_TRACE(c.name + " after " + std::to_string(shift));
            const std::string text = std::string(shift, 'k') + c.input;
            const std::string quoted = "\"" + std::string(shift, 'k') + c.escaped + "\"";
            std::string out;
            Writer w(out, Writer::Style::compact);
            w.setLineSeparators(Writer::LineSeparators::escaped);
            w.beginObject();
            w.key(text);
            w.string(text);
            w.endObject();
            EXPECT_EQ(out, "{" + quoted + ":" + quoted + "}");
            // Reading back gives the original text even though the separators were escaped, and
            // the key is found by its unescaped form.
            const Document read = Document::parse(out);
            EXPECT_EQ(read.root().object().required(text).string(), text);
        }
    }
    // Without setLineSeparators, the writer copies the separators raw.
    EXPECT_EQ(compactString("a\u2028b\u2029c\u0085d"), "\"a\u2028b\u2029c\u0085d\"");
}

TEST(JsonWriterTests, WritesNumbersInTheirShortestFormAndWholeNumbersWithoutFraction) {
    struct Case {
        double value;
        const char* expected;
    };
    // Negative zero loses its sign, 1e21 takes an exponent, and 2^53-1 is written whole with no
    // fraction.
    const Case cases[] = {
        {3.0, "3"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1e+21"},
        {-25, "-25"},
        {755000000.123456, "755000000.123456"},
        {9007199254740991.0, "9007199254740991"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.expected);
    }
    // NaN and both infinities have no JSON form, so formatNumber throws for each.
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(formatNumber(bad), EncodingError);
    }
}

TEST(JsonWriterTests, DoublesRoundTripExactly) {
    // The fixed seed 7 makes the 2000 values the same on every run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> times(-1e9, 1e10);
    for (int i = 0; i < 2000; ++i) {
        const double value = times(random);
        EXPECT_EQ(Document::parse(formatNumber(value)).root().number(), value);
    }
    // These are the smallest normal, largest and smallest subnormal doubles, plus 0.1+0.2, which
    // needs 17 significant digits to read back.
    for (double value : {std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::denorm_min(), 5e-324, 0.1 + 0.2}) {
        EXPECT_EQ(Document::parse(formatNumber(value)).root().number(), value);
    }
}

// Numbers of the instants' magnitude are written without the general
// formatter; the text must stay the one it gives (the shortest that reads back
// exactly, in fixed notation), or files would change under the same data.
TEST(JsonWriterTests, NumbersOfTheInstantsMagnitudeAreWrittenAsTheGeneralFormatterWritesThem) {
    // std::to_chars with no format or precision gives the shortest text that reads back to the
    // same double.
    const auto general = [](double value) {
        char text[64];
        return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    const auto check = [&](double value) {
        // Whole values are skipped, so only values with a fractional part are compared.
        if (std::trunc(value) != value) {
            // ASSERT_EQ leaves the lambda at the first mismatch. The hexfloat value shows the
            // exact bits that failed.
            ASSERT_EQ(formatNumber(value), general(value)) << std::hexfloat << value;
        }
    };
    const std::uint32_t seed = testing::testSeed();
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> magnitudes(1.6e7, 1.8e10);
    // Dividing by 1e6 gives seconds with whole microseconds, up to 4e12 seconds.
    std::uniform_int_distribution<std::uint64_t> microseconds(0, 4'000'000'000'000'000);
    std::uniform_int_distribution<std::uint64_t> mantissas(0, (std::uint64_t{1} << 52) - 1);
    for (int i = 0; i < 200'000; ++i) {
        check(magnitudes(random));
        check(-magnitudes(random));
        // Times read from a clock: whole microseconds.
        check(static_cast<double>(microseconds(random)) / 1e6);
        // Every exponent of the range and its edges, any mantissa.
        const std::uint64_t exponent = 1023 + 23 + i % 13;
        check(std::bit_cast<double>(exponent << 52 | mantissas(random)));
    }
    // The edges: powers of two (a nearer neighbour below), halves, the
    // range's ends, and neighbours of round values.
    for (double value : {16777216.5, 16777215.5, 17179869183.5, 17179869184.5, 0x1p33 + 0x1p-19,
                         0x1p29 + 0x1p-23, 794700000.123456, 794700000.1, 794700000.000001}) {
        check(value);
        // Each edge value is checked together with its nearest neighbours below and above.
        check(std::nextafter(value, 0.0));
        check(std::nextafter(value, 1e300));
    }
}

TEST(JsonWriterTests, CompactAndPrettyForms) {
    // The same calls are made on both writers, so only the layout differs.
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
    // Pretty form indents by two spaces and puts " : " between a key and its value. Empty
    // containers stay as {} and [].
    EXPECT_EQ(
        pretty,
        "{\n  \"a\" : 1,\n  \"b\" : [\n    true,\n    null\n  ],\n  \"c\" : {},\n  \"d\" : []\n}");
}

// Constant keys are checked when the program is compiled: in ascending
// byte order, each once.
static_assert(detail::ascending(std::array<std::string_view, 3>{"a", "ab", "b"}));
static_assert(!detail::ascending(std::array<std::string_view, 2>{"b", "a"}));
static_assert(!detail::ascending(std::array<std::string_view, 2>{"a", "a"}));
// The comparison is by bytes, so "Z" (0x5A) comes before "a" (0x61). A prefix such as "a" comes
// before "ab", and a repeated key fails.
static_assert(detail::ascending(std::array<std::string_view, 2>{"Z", "a"}));

TEST(JsonWriterTests, WriteObjectWritesItsMembersAndLeavesOutEmptyOptionals) {
    const std::optional<std::int64_t> none;
    const std::optional<std::string> some = "x";
    std::string out;
    Writer w(out, Writer::Style::pretty);
    // Keys go in ascending order. The empty optionals a, e and f are left out entirely, and
    // writtenBy lets a lambda write the nested object as the value of c.
    writeObject(w, field<"a">(none), field<"b">(std::vector<int>{1}),
                field<"c">(writtenBy([&](Writer& inner) {
                    writeObject(inner, field<"d">(some), field<"e">(none));
                })),
                field<"f">(none));
    w.finish();
    EXPECT_EQ(out, "{\n  \"b\" : [\n    1\n  ],\n  \"c\" : {\n    \"d\" : \"x\"\n  }\n}");
    std::string empty;
    Writer e(empty, Writer::Style::compact);
    // With every member left out, only the braces remain.
    writeObject(e, field<"a">(none));
    EXPECT_EQ(empty, "{}");
}

// Elements already written go in as they are, where they were written.
TEST(JsonWriterTests, ElementsAsWrittenGoInWhereTheyWereWritten) {
    std::string first;
    Writer p(first, Writer::Style::pretty);
    p.beginObject();
    p.key("a");
    p.beginArray();
    p.integer(1);
    p.beginObject();
    p.endObject();
    p.endArray();
    p.endObject();
    // This is the text between the array's first element and its end, copied from the output of a
    // writer at depth 2.
    const std::string elements = "1,\n    {}";
    ASSERT_NE(first.find(elements), std::string::npos);

    std::string second;
    Writer w(second, Writer::Style::pretty);
    w.beginObject();
    w.key("a");
    w.beginArray();
    // The elements go in with the style and depth they were written at. A comma is added before
    // the next element written after them.
    w.elementsAsWritten(elements, Writer::Style::pretty, w.depth());
    w.integer(2);
    // Empty element text writes nothing, not even a comma, whatever style and depth are passed.
    w.elementsAsWritten("", Writer::Style::compact, 0); // nothing at all
    // A style or depth that differs from the one the writer is at is refused with
    // std::logic_error.
    EXPECT_THROW(w.elementsAsWritten(elements, Writer::Style::compact, 2), std::logic_error);
    EXPECT_THROW(w.elementsAsWritten(elements, Writer::Style::pretty, 3), std::logic_error);
    w.endArray();
    w.endObject();
    EXPECT_EQ(second, "{\n  \"a\" : [\n    1,\n    {},\n    2\n  ]\n}");
}

TEST(JsonWriterTests, RefusesKeysOutOfOrder) {
    std::string out;
    Writer w(out, Writer::Style::compact);
    w.beginObject();
    w.field("b", 1);
    // The key "b" is already written, so "a" comes out of ascending order.
    EXPECT_THROW(w.key("a"), std::logic_error);
    EXPECT_THROW(w.key("b"), std::logic_error); // duplicates too
}

TEST(JsonWriterTests, WritesInstantsInEitherForm) {
    std::string seconds;
    Writer s(seconds, Writer::Style::compact);
    // By default an instant is written as a number of seconds.
    s.instant(Instant(755000000.5));
    EXPECT_EQ(seconds, "755000000.5");

    std::string text;
    Writer t(text, Writer::Style::compact, Writer::Instants::iso8601);
    t.beginArray();
    t.instant(Instant::fromUnixSeconds(1772443800.75));
    t.endArray();
    // In this form an instant is a quoted UTC text. The expected output shows the .75 seconds are
    // not written.
    EXPECT_EQ(text, R"(["2026-03-02T09:30:00Z"])");
    // A NaN instant has no text form and is refused.
    EXPECT_THROW(t.instant(Instant(std::nan(""))), EncodingError);
}

TEST(JsonWriterTests, FlatMapAlternatesKeysAndValues) {
    std::string out;
    Writer w(out, Writer::Style::compact);
    // std::map iterates in ascending key order, so the array alternates key and value in that
    // order. An empty map gives [].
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
    // 50000 strings of ten bytes each, with commas, exceed what the writer holds before passing a
    // chunk on, so the sink is called more than once.
    for (int i = 0; i < 50000; ++i) {
        w.string("abcdefgh");
    }
    w.endArray();
    // finish is called before the checks so that the last buffered chunk reaches the sink.
    w.finish();
    EXPECT_GT(calls, 1u);
    EXPECT_EQ(Document::parse(collected).root().array().size(), 50000u);
}

TEST(JsonWriterTests, StringHoldsEverythingWrittenAfterEveryCall) {
    std::string out;
    Writer w(out, Writer::Style::compact);
    // Each step is paired with the whole expected output after it, which shows the string form
    // keeps no pending text.
    const std::pair<std::function<void()>, const char*> steps[] = {
        {[&] { w.beginObject(); }, "{"},
        {[&] { w.key("a"); }, R"({"a":)"},
        {[&] { w.beginArray(); }, R"({"a":[)"},
        {[&] { w.string("x"); }, R"({"a":["x")"},
        {[&] { w.integer(-7); }, R"({"a":["x",-7)"},
        {[&] { w.endArray(); }, R"({"a":["x",-7])"},
        {[&] { w.field("b", Uuid()); },
         R"({"a":["x",-7],"b":"00000000-0000-0000-0000-000000000000")"},
        {[&] { w.endObject(); }, R"({"a":["x",-7],"b":"00000000-0000-0000-0000-000000000000"})"},
    };
    for (const auto& [step, expected] : steps) {
        step();
        EXPECT_EQ(out, expected);
    }
}

TEST(JsonWriterTests, RefusedValuesLeaveTheOutputAsItWas) {
    std::string out;
    Writer w(out, Writer::Style::pretty);
    w.beginObject();
    w.key("a");
    const std::string before = out;
    // A truncated two-byte UTF-8 sequence and an infinity are both refused. The key "a" is still
    // waiting for its value, which the boolean below supplies.
    EXPECT_THROW(w.string("bad \xC3"), EncodingError);
    EXPECT_THROW(w.number(std::numeric_limits<double>::infinity()), EncodingError);
    EXPECT_EQ(out, before);
    w.boolean(true);
    const std::string complete = out;
    // A refused key, whether malformed or a duplicate, adds nothing, so "b" can still follow.
    EXPECT_THROW(w.key("b\xFF"), EncodingError);
    EXPECT_THROW(w.key("a"), std::logic_error);
    EXPECT_EQ(out, complete);
    w.key("b");
    w.null();
    w.endObject();
    EXPECT_EQ(out, "{\n  \"a\" : true,\n  \"b\" : null\n}");
}

// Long texts, escapes, deep nesting and a document of several megabytes: the
// string and the chunked sink forms write the same text, and it reads back.
TEST(JsonWriterTests, LargePiecesCrossTheBufferInBothForms) {
    std::string plain(100'000, 'p');
    std::string escaped;
    for (int i = 0; i < 2'000; ++i) {
        // Each repeat mixes multi-byte characters, quotes, a backslash, a tab, a control byte and
        // a four-byte character.
        escaped += "caf\u00E9 \"quoted\" back\\slash\ttab\x01 \U0001F600 ";
    }
    const std::string medium(600, 'm'); // just above what is copied in one piece
    constexpr int depth = 3'000;        // its indentation is larger than the buffers
    const auto writeSample = [&](Writer& w) {
        w.beginObject();
        w.key("deep");
        for (int i = 0; i < depth; ++i) {
            w.beginArray();
        }
        w.string("bottom");
        for (int i = 0; i < depth; ++i) {
            w.endArray();
        }
        w.key("key with \"quotes\" and \u00E9");
        w.string(medium);
        w.key("texts");
        w.beginArray();
        for (int i = 0; i < 50; ++i) {
            w.string(i % 2 == 0 ? plain : escaped);
        }
        w.endArray();
        w.endObject();
    };
    for (const auto style : {Writer::Style::compact, Writer::Style::pretty}) {
        std::string direct;
        Writer d(direct, style);
        writeSample(d);
        d.finish();
        std::string chunked;
        Writer c([&](std::string_view chunk) { chunked.append(chunk); }, style);
        writeSample(c);
        c.finish();
        EXPECT_GT(direct.size(), 4'000'000u);
        // EXPECT_TRUE on the comparison makes a failure print only the condition, not megabytes of
        // text.
        EXPECT_TRUE(direct == chunked);

        // The reader's nesting limit is raised above the 3000 nested arrays, or parsing would be
        // refused.
        const Document document = Document::parse(direct, depth + 10);
        const Object root = document.root().object();
        EXPECT_EQ(root.required("key with \"quotes\" and \u00E9").string(), medium);
        std::size_t index = 0;
        for (const Value text : root.required("texts").array()) {
            // Texts alternate plain and escaped by index, matching the order they were written in.
            EXPECT_TRUE(text.string() == (index++ % 2 == 0 ? plain : escaped));
        }
        EXPECT_EQ(index, 50u);
    }
}

} // namespace
} // namespace kestrelane::json
