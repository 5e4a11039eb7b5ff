#include "core/agent/JSONValue.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kestrelane {
namespace {

std::string compact(const JSONValue& value) {
    std::string text;
    json::Writer writer(text, json::Writer::Style::compact);
    write(writer, value);
    writer.finish();
    return text;
}

std::string nested(std::size_t depth) {
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

TEST(JSONValueTests, ReadsEachKindInItsOwnCase) {
    struct Case {
        const char* json;
        JSONValue::Kind kind;
        std::optional<std::string_view> string;
        std::optional<std::int64_t> integer;
    };
    const Case cases[] = {
        {"null", JSONValue::Kind::null, std::nullopt, std::nullopt},
        {"true", JSONValue::Kind::boolean, std::nullopt, std::nullopt},
        {"false", JSONValue::Kind::boolean, std::nullopt, std::nullopt},
        {"1", JSONValue::Kind::number, std::nullopt, 1},
        {"1.0", JSONValue::Kind::number, std::nullopt, 1},
        {"1e0", JSONValue::Kind::number, std::nullopt, 1},
        {"-0", JSONValue::Kind::number, std::nullopt, 0},
        {"1.5", JSONValue::Kind::number, std::nullopt, std::nullopt},
        // A text that looks like a number stays a text.
        {R"("12")", JSONValue::Kind::string, "12", std::nullopt},
        {R"("")", JSONValue::Kind::string, "", std::nullopt},
        {"{}", JSONValue::Kind::object, std::nullopt, std::nullopt},
        {"[]", JSONValue::Kind::array, std::nullopt, std::nullopt},
        // The 64-bit range: -2^63 is in, 2^63 is out.
        {"-9223372036854775808", JSONValue::Kind::number, std::nullopt, INT64_MIN},
        {"9223372036854775807", JSONValue::Kind::number, std::nullopt, std::nullopt},
        {"9223372036854775808", JSONValue::Kind::number, std::nullopt, std::nullopt},
        {"18446744073709551615", JSONValue::Kind::number, std::nullopt, std::nullopt},
        {"-9.3e18", JSONValue::Kind::number, std::nullopt, std::nullopt},
        {"1e300", JSONValue::Kind::number, std::nullopt, std::nullopt},
        // Beyond 2^53 a number is the nearest double: 2^53 + 1 reads as 2^53.
        {"9007199254740993", JSONValue::Kind::number, std::nullopt, 9007199254740992},
        {"4611686018427387904", JSONValue::Kind::number, std::nullopt, 4611686018427387904},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const JSONValue value = JSONValue::parse(c.json);
        EXPECT_EQ(value.kind(), c.kind);
        EXPECT_EQ(value.string(), c.string);
        EXPECT_EQ(value.intValue(), c.integer);
    }
}

TEST(JSONValueTests, IntegersComeOnlyFromFiniteWholeNumbersInRange) {
    const double largest = 9223372036854775808.0; // 2^63
    EXPECT_EQ(JSONValue(-largest).intValue(), INT64_MIN);
    EXPECT_EQ(JSONValue(std::nextafter(largest, 0.0)).intValue(), 9223372036854774784);
    EXPECT_EQ(JSONValue(largest).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(std::nextafter(-largest, -1e300)).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(std::numeric_limits<double>::infinity()).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(std::nan("")).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(0.5).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(-2.5).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue("5").intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(true).intValue(), std::nullopt);
}

// Every JSON number is a double, so an integer literal beyond 64 bits is the
// nearest double (with no integer); only magnitudes beyond the double range
// make the input unreadable.
TEST(JSONValueTests, IntegersBeyond64BitsAreNumbersWithoutAnInteger) {
    struct Case {
        const char* json;
        double number;
        std::optional<std::int64_t> integer;
    };
    const Case cases[] = {
        {"18446744073709551616", 18446744073709551616.0, std::nullopt},
        // The nearest double of -2^63 - 1 is -2^63 itself.
        {"-9223372036854775809", -9223372036854775808.0, INT64_MIN},
        {"123456789012345678901234", 1.2345678901234568e23, std::nullopt},
        {"-123456789012345678901234567890", -1.2345678901234568e29, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const JSONValue value = JSONValue::parse(c.json);
        EXPECT_EQ(value.number(), c.number);
        EXPECT_EQ(value.intValue(), c.integer);
    }
    const JSONValue array = JSONValue::parse(R"({"estimated_minutes":[1,100000000000000000000]})");
    EXPECT_EQ(array, JSONValue(JSONValue::Object{
                         {"estimated_minutes", JSONValue::Array{1, 100000000000000000000.0}}}));
    for (const std::string& input :
         {std::string("1e400"), std::string("-1e400"), "1" + std::string(400, '0')}) {
        SCOPED_TRACE(input);
        EXPECT_THROW(JSONValue::parse(input), json::ReadError);
    }
}

TEST(JSONValueTests, EqualityComparesCaseAndContents) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"null", "null", true},
        {"0", "-0", true},
        {"1", "1.0", true},
        {"1", "true", false},
        {"0", "false", false},
        {R"("1")", "1", false},
        {"{}", "[]", false},
        {"{}", "null", false},
        {"[]", "null", false},
        {R"({"a":1,"b":[true,null]})", R"({"b":[true,null],"a":1})", true},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"({"a":1})", R"({"a":"1"})", false},
        {"[1,2]", "[2,1]", false},
        {"[1,2]", "[1,2,3]", false},
        {R"([{"x":[{"y":"z"}]}])", R"([{"x":[{"y":"z"}]}])", true},
        {R"([{"x":[{"y":"z"}]}])", R"([{"x":[{"y":"Z"}]}])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(JSONValue::parse(c.a) == JSONValue::parse(c.b), c.equal);
        EXPECT_EQ(JSONValue::parse(c.b) == JSONValue::parse(c.a), c.equal);
    }
}

TEST(JSONValueTests, WritesBackCompactWithSortedKeysAndWholeNumbersWithoutFraction) {
    struct Case {
        const char* json;
        const char* written;
    };
    const Case cases[] = {
        {"null", "null"},
        {"25.0", "25"},
        {"1e0", "1"},
        {"-0.0", "0"},
        {"0.1", "0.1"},
        {"-2.5e-3", "-0.0025"},
        {"9007199254740993", "9007199254740992"},
        {R"( { "b" : [ 1 , 2.5 , true , null ] , "a" : { "z" : "x" , "B" : {} } } )",
         R"({"a":{"B":{},"z":"x"},"b":[1,2.5,true,null]})"},
        {R"({"outer":[{"tasks":[{"id":"A","n":3}]},[]]})",
         R"({"outer":[{"tasks":[{"id":"A","n":3}]},[]]})"},
        {R"("line\nbreak \"quoted\" \u00e9")", R"("line\nbreak \"quoted\" é")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const JSONValue value = JSONValue::parse(c.json);
        EXPECT_EQ(compact(value), c.written);
        EXPECT_EQ(JSONValue::parse(compact(value)), value);
    }
}

TEST(JSONValueTests, ValuesThatJSONCannotHoldAreEncodingErrors) {
    const JSONValue values[] = {
        JSONValue(std::numeric_limits<double>::infinity()),
        JSONValue(-std::numeric_limits<double>::infinity()),
        JSONValue(std::nan("")),
        JSONValue(JSONValue::Array{1, JSONValue::Object{{"x", std::nan("")}}}),
        JSONValue(std::string("\xff\xfe")),
    };
    for (const JSONValue& value : values) {
        EXPECT_THROW(compact(value), EncodingError);
    }
}

TEST(JSONValueTests, NestingIsLimited) {
    EXPECT_EQ(JSONValue::parse(nested(JSONValue::maximumDepth)).kind(), JSONValue::Kind::array);
    EXPECT_THROW(JSONValue::parse(nested(JSONValue::maximumDepth + 1)), json::ReadError);
    // Far deeper input is refused by the parser before any value is built.
    EXPECT_THROW(JSONValue::parse(nested(100000)), json::ReadError);

    // The limit holds whatever document the value is read from.
    const auto deepDocument = json::Document::parse(nested(200), 1000);
    EXPECT_THROW(JSONValue::fromJSON(deepDocument.root()), json::ReadError);
}

// Which of the two values a sender meant is anyone's guess.
TEST(JSONValueTests, ARepeatedKeyIsRefused) {
    for (const char* text : {R"({"a":1,"a":2})", R"([{"b":{"a":1,"\u0061":1}}])"}) {
        EXPECT_THROW(JSONValue::parse(text), json::ReadError) << text;
    }
}

} // namespace
} // namespace kestrelane
