#include "support/JsonReader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kestrelane::json {
namespace {

enum class Color { red, green };
std::optional<Color> parseColor(std::string_view text) {
    if (text == "red") {
        return Color::red;
    }
    if (text == "green") {
        return Color::green;
    }
    return std::nullopt;
}

// Reads `json`, hands the root object to `read` and reports the error text, if any.
std::string readError(const std::string& json, const std::function<void(Object)>& read) {
    try {
        const Document document = Document::parse(json);
        read(document.root().object());
    } catch (const ReadError& error) {
        return error.message();
    }
    return {};
}

TEST(JsonReaderTests, AccessorsRefuseTheWrongJsonType) {
    struct Case {
        const char* json;
        std::function<void(Object)> read;
        const char* error; // empty: reads
    };
    const Case cases[] = {
        {R"({"a":"x"})", [](Object o) { o.required("a").string(); }, ""},
        {R"({"a":5})", [](Object o) { o.required("a").string(); }, "Expected a string for \"a\"."},
        {R"({"a":true})", [](Object o) { o.required("a").boolean(); }, ""},
        {R"({"a":1})", [](Object o) { o.required("a").boolean(); },
         "Expected a boolean for \"a\"."},
        {R"({"a":"true"})", [](Object o) { o.required("a").boolean(); },
         "Expected a boolean for \"a\"."},
        {R"({"a":25})", [](Object o) { EXPECT_EQ(o.required("a").int64(), 25); }, ""},
        // A whole number written with a fraction or exponent reads as an integer.
        {R"({"a":25.0})", [](Object o) { EXPECT_EQ(o.required("a").int64(), 25); }, ""},
        {R"({"a":2.5e1})", [](Object o) { EXPECT_EQ(o.required("a").int64(), 25); }, ""},
        {R"({"a":25.5})", [](Object o) { o.required("a").int64(); },
         "Expected a 64-bit integer for \"a\"."},
        {R"({"a":true})", [](Object o) { o.required("a").int64(); },
         "Expected a 64-bit integer for \"a\"."},
        {R"({"a":"25"})", [](Object o) { o.required("a").int64(); },
         "Expected a 64-bit integer for \"a\"."},
        {R"({"a":null})", [](Object o) { o.required("a").int64(); },
         "Expected a 64-bit integer for \"a\"."},
        {R"({"a":9223372036854775807})",
         [](Object o) { EXPECT_EQ(o.required("a").int64(), INT64_MAX); }, ""},
        {R"({"a":-9223372036854775808})",
         [](Object o) { EXPECT_EQ(o.required("a").int64(), INT64_MIN); }, ""},
        {R"({"a":9223372036854775808})", [](Object o) { o.required("a").int64(); },
         "Expected a 64-bit integer for \"a\"."},
        {R"({"a":1e300})", [](Object o) { o.required("a").int64(); },
         "Expected a 64-bit integer for \"a\"."},
        {R"({"a":7})", [](Object o) { EXPECT_EQ(o.required("a").number(), 7.0); }, ""},
        {R"({"a":-0.125})", [](Object o) { EXPECT_EQ(o.required("a").number(), -0.125); }, ""},
        {R"({"a":"7"})", [](Object o) { o.required("a").number(); },
         "Expected a number for \"a\"."},
        {R"({"a":"4b402e53-3c5d-4a66-a9c5-c0dfb9c6a501"})",
         [](Object o) {
             EXPECT_EQ(o.required("a").uuid().text(), "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501");
         },
         ""},
        {R"({"a":"not-a-uuid"})", [](Object o) { o.required("a").uuid(); },
         "Expected a UUID for \"a\"."},
        {R"({"a":"green"})",
         [](Object o) { EXPECT_EQ(o.required("a").enumeration(parseColor), Color::green); }, ""},
        {R"({"a":"Green"})", [](Object o) { o.required("a").enumeration(parseColor); },
         "Unknown value \"Green\" for \"a\"."},
        {R"({"a":[]})", [](Object o) { o.required("a").object(); },
         "Expected an object for \"a\"."},
        {R"({"a":{}})", [](Object o) { o.required("a").array(); }, "Expected an array for \"a\"."},
        {R"({})", [](Object o) { o.required("a"); }, "Missing key \"a\"."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readError(c.json, c.read), c.error) << c.json;
    }
}

TEST(JsonReaderTests, OptionalTreatsMissingAndNullAlike) {
    const Document document = Document::parse(R"({"present":1,"empty":null})");
    const Object object = document.root().object();
    EXPECT_TRUE(object.optional("present"));
    EXPECT_FALSE(object.optional("empty"));
    EXPECT_FALSE(object.optional("missing"));
    EXPECT_TRUE(object.find("empty"));
}

TEST(JsonReaderTests, NestedErrorsNameTheKey) {
    EXPECT_EQ(readError(R"({"outer":{"inner":1}})",
                        [](Object o) { o.required("outer").object().required("name"); }),
              "Missing key \"name\" for \"outer\".");
}

TEST(JsonReaderTests, RefusesMalformedAndTooDeepDocuments) {
    for (const std::string& text :
         {std::string(""), std::string("{"), std::string("[1,]"), std::string("{\"a\":\xFF}"),
          std::string("\"\xC0\xAF\""), std::string(200, '[') + std::string(200, ']')}) {
        EXPECT_THROW(Document::parse(text), ReadError) << text.substr(0, 10);
    }
    EXPECT_NO_THROW(Document::parse(std::string(100, '[') + std::string(100, ']')));
    EXPECT_THROW(Document::parse("[[[1]]]", 2), ReadError);
}

// Integer literals beyond 64 bits read as the doubles they are; texts and
// every other malformed number stay as they were.
TEST(JsonReaderTests, IntegersBeyond64BitsReadAsDoubles) {
    const Document document =
        Document::parse(R"({"big":123456789012345678901234,"low":-9223372036854775809,)"
                        R"("high":18446744073709551615,"text":"\"123456789012345678901234",)"
                        R"("list":[99999999999999999999,1.5e-3,-0,7]})");
    const Object root = document.root().object();
    EXPECT_EQ(root.required("big").number(), 1.2345678901234568e23);
    EXPECT_EQ(root.required("low").number(), -9223372036854775808.0);
    EXPECT_EQ(root.required("high").number(), 18446744073709551615.0);
    EXPECT_EQ(root.required("text").string(), "\"123456789012345678901234");
    std::vector<double> list;
    for (const Value element : root.required("list").array()) {
        list.push_back(element.number());
    }
    EXPECT_EQ(list, (std::vector<double>{1e20, 1.5e-3, 0, 7}));
    EXPECT_EQ(
        readError(R"({"a":-99999999999999999999})", [](Object o) { o.required("a").int64(); }),
        "Expected a 64-bit integer for \"a\".");
    for (const std::string& text :
         {"[1" + std::string(400, '0') + "]", std::string("[1e400]"),
          std::string("[0123456789012345678901]"), std::string("[123456789012345678901234")}) {
        EXPECT_THROW(Document::parse(text), ReadError) << text.substr(0, 30);
    }
}

TEST(JsonReaderTests, IteratesArraysAndObjects) {
    const Document document = Document::parse(R"({"list":[1,2,3],"map":{"x":true}})");
    const Object root = document.root().object();
    std::int64_t sum = 0;
    for (const Value value : root.required("list").array()) {
        sum += value.int64();
    }
    EXPECT_EQ(sum, 6);
    for (const auto& [key, value] : root.required("map").object()) {
        EXPECT_EQ(key, "x");
        EXPECT_TRUE(value.boolean());
    }
}

constexpr std::array<std::string_view, 3> listedKeys{"a", "b", "c"};

TEST(JsonReaderTests, FieldsReadLikeTheObjectInOnePass) {
    struct Case {
        const char* json;
        const char* values; // what a, b and c read as: "-" missing, "n" null, else the number
    };
    const Case cases[] = {
        {R"({"a":1,"b":2,"c":3})", "123"},
        {R"({"c":3,"b":2,"a":1})", "123"}, // any order
        {R"({"b":2})", "-2-"},
        {R"({"a":null,"c":3})", "n-3"},
        {R"({"a":1,"a":9,"x":7,"c":3})", "1-3"}, // a repeated key keeps its first value
        {R"({})", "---"},
    };
    for (const auto& c : cases) {
        const Document document = Document::parse(c.json);
        const Object object = document.root().object();
        const Fields fields(object, listedKeys);
        for (std::size_t i = 0; i < listedKeys.size(); ++i) {
            const std::string_view key = listedKeys[i];
            const auto found = fields.find(key);
            // The same answers as the object's own lookups.
            EXPECT_EQ(found.has_value(), object.find(key).has_value()) << c.json << key;
            EXPECT_EQ(fields.optional(key).has_value(), object.optional(key).has_value());
            switch (c.values[i]) {
            case '-':
                EXPECT_FALSE(found) << c.json << key;
                break;
            case 'n':
                ASSERT_TRUE(found) << c.json << key;
                EXPECT_TRUE(found->isNull());
                break;
            default:
                ASSERT_TRUE(found) << c.json << key;
                EXPECT_EQ(fields.required(key).int64(), c.values[i] - '0') << c.json << key;
                EXPECT_EQ(found->int64(), object.required(key).int64());
            }
        }
    }
}

TEST(JsonReaderTests, FieldsReportErrorsAsTheObjectDoes) {
    EXPECT_EQ(readError(R"({"outer":{"a":1}})",
                        [](Object o) {
                            const Fields fields(o.required("outer").object(), listedKeys);
                            fields.required("b");
                        }),
              "Missing key \"b\" for \"outer\".");
    EXPECT_EQ(
        readError(R"({"a":"x"})", [](Object o) { Fields(o, listedKeys).required("a").int64(); }),
        "Expected a 64-bit integer for \"a\".");
    // Asking for a key that was not listed is a mistake in the reading code.
    const Document document = Document::parse(R"({"d":1})");
    EXPECT_THROW(Fields(document.root().object(), listedKeys).find("d"), std::logic_error);
}

} // namespace
} // namespace kestrelane::json
