#include "core/support/JsonReader.h"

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

// The same through the one-pass reader: `read` receives the root.
std::string streamError(const std::string& json, const std::function<void(Cursor&)>& read,
                        std::size_t maxDepth = defaultMaxDepth) {
    try {
        readText(
            json, [&](Cursor& root) { read(root); }, maxDepth);
    } catch (const ReadError& error) {
        return error.message();
    }
    return {};
}

// Reading an object or an array, in each reader's own way.
void readAnObject(const Value& value) {
    value.object();
}
void readAnObject(Cursor& value) {
    static constexpr Keys keys{optional("x")};
    readObject(value, keys, [](std::size_t, Cursor& member) { member.skip(); });
}
void readAnArray(const Value& value) {
    value.array();
}
void readAnArray(Cursor& value) {
    Cursor::Elements elements = value.elements();
    Cursor element;
    while (elements.next(element)) {
        element.skip();
    }
}

// A read of the value under "a", written once for both readers.
struct Read {
    std::function<void(const Value&)> tree;
    std::function<void(Cursor&)> stream;
};
template <class F>
Read both(F f) {
    return {[f](const Value& value) { f(value); }, [f](Cursor& value) { f(value); }};
}

// Reads the value under "a" of `json` each way; both must give `error` ("": reads).
void expectBothRead(const std::string& json, const Read& read, const std::string& error) {
    EXPECT_EQ(readError(json, [&](Object o) { read.tree(o.required("a")); }), error) << json;
    static constexpr Keys keys{required("a")};
    EXPECT_EQ(streamError(json,
                          [&](Cursor& root) {
                              readObject(root, keys,
                                         [&](std::size_t, Cursor& value) { read.stream(value); });
                          }),
              error)
        << json;
}

TEST(JsonReaderTests, AccessorsRefuseTheWrongJsonType) {
    struct Case {
        const char* json;
        Read read;
        const char* error; // empty: reads
    };
    const Case cases[] = {
        {R"({"a":"x"})", both([](auto& v) { EXPECT_EQ(v.string(), "x"); }), ""},
        {R"({"a":5})", both([](auto& v) { v.string(); }), "Expected a string for \"a\"."},
        {R"({"a":true})", both([](auto& v) { EXPECT_TRUE(v.boolean()); }), ""},
        {R"({"a":1})", both([](auto& v) { v.boolean(); }), "Expected a boolean for \"a\"."},
        {R"({"a":"true"})", both([](auto& v) { v.boolean(); }), "Expected a boolean for \"a\"."},
        {R"({"a":25})", both([](auto& v) { EXPECT_EQ(v.int64(), 25); }), ""},
        // A whole number written with a fraction or exponent reads as an integer.
        {R"({"a":25.0})", both([](auto& v) { EXPECT_EQ(v.int64(), 25); }), ""},
        {R"({"a":2.5e1})", both([](auto& v) { EXPECT_EQ(v.int64(), 25); }), ""},
        {R"({"a":25.5})", both([](auto& v) { v.int64(); }), "Expected a 64-bit integer for \"a\"."},
        {R"({"a":true})", both([](auto& v) { v.int64(); }), "Expected a 64-bit integer for \"a\"."},
        {R"({"a":"25"})", both([](auto& v) { v.int64(); }), "Expected a 64-bit integer for \"a\"."},
        {R"({"a":null})", both([](auto& v) { v.int64(); }), "Expected a 64-bit integer for \"a\"."},
        {R"({"a":9223372036854775807})", both([](auto& v) { EXPECT_EQ(v.int64(), INT64_MAX); }),
         ""},
        {R"({"a":-9223372036854775808})", both([](auto& v) { EXPECT_EQ(v.int64(), INT64_MIN); }),
         ""},
        {R"({"a":9223372036854775808})", both([](auto& v) { v.int64(); }),
         "Expected a 64-bit integer for \"a\"."},
        {R"({"a":1e300})", both([](auto& v) { v.int64(); }),
         "Expected a 64-bit integer for \"a\"."},
        {R"({"a":7})", both([](auto& v) { EXPECT_EQ(v.number(), 7.0); }), ""},
        {R"({"a":-0.125})", both([](auto& v) { EXPECT_EQ(v.number(), -0.125); }), ""},
        {R"({"a":"7"})", both([](auto& v) { v.number(); }), "Expected a number for \"a\"."},
        {R"({"a":"4b402e53-3c5d-4a66-a9c5-c0dfb9c6a501"})",
         both([](auto& v) { EXPECT_EQ(v.uuid().text(), "4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501"); }),
         ""},
        {R"({"a":"not-a-uuid"})", both([](auto& v) { v.uuid(); }), "Expected a UUID for \"a\"."},
        {R"({"a":"green"})",
         both([](auto& v) { EXPECT_EQ(v.enumeration(parseColor), Color::green); }), ""},
        {R"({"a":"Green"})", both([](auto& v) { v.enumeration(parseColor); }),
         "Unknown value \"Green\" for \"a\"."},
        {R"({"a":[]})", both([](auto& v) { readAnObject(v); }), "Expected an object for \"a\"."},
        {R"({"a":{}})", both([](auto& v) { readAnArray(v); }), "Expected an array for \"a\"."},
        {R"({})", both([](auto&) {}), "Missing key \"a\"."},
        // Texts with escapes read as what they spell.
        {R"({"a":"tab\tquote\"u\u00e9"})",
         both([](auto& v) { EXPECT_EQ(v.string(), "tab\tquote\"u\u00e9"); }), ""},
    };
    for (const auto& c : cases) {
        expectBothRead(c.json, c.read, c.error);
    }
}

TEST(JsonReaderTests, OptionalTreatsMissingAndNullAlike) {
    const Document document = Document::parse(R"({"present":1,"empty":null})");
    const Object object = document.root().object();
    EXPECT_TRUE(object.optional("present"));
    EXPECT_FALSE(object.optional("empty"));
    EXPECT_FALSE(object.optional("missing"));
    EXPECT_TRUE(object.find("empty"));

    // One pass: an optional key that is missing or null is not read at all; a
    // required one that holds null is read (and most accessors refuse it).
    static constexpr Keys keys{optional("present"), optional("empty"), optional("missing"),
                               required("null")};
    readText(R"({"present":1,"empty":null,"null":null})", [](Cursor& root) {
        std::vector<std::size_t> read;
        const Members members = readMembers(root, keys, [&](std::size_t key, Cursor& value) {
            read.push_back(key);
            value.skip();
        });
        EXPECT_EQ(read, (std::vector<std::size_t>{keys["present"], keys["null"]}));
        EXPECT_TRUE(members.has(keys["present"]));
        EXPECT_FALSE(members.has(keys["empty"]));
        EXPECT_FALSE(members.has(keys["missing"]));
        EXPECT_NO_THROW(members.checkAll());
    });
}

TEST(JsonReaderTests, NestedErrorsNameTheKey) {
    EXPECT_EQ(readError(R"({"outer":{"inner":1}})",
                        [](Object o) { o.required("outer").object().required("name"); }),
              "Missing key \"name\" for \"outer\".");
    static constexpr Keys outer{required("outer")};
    static constexpr Keys inner{required("name")};
    EXPECT_EQ(streamError(R"({"outer":{"inner":1}})",
                          [](Cursor& root) {
                              readObject(root, outer, [](std::size_t, Cursor& value) {
                                  readObject(value, inner, [](std::size_t, Cursor&) {});
                              });
                          }),
              "Missing key \"name\" for \"outer\".");
}

TEST(JsonReaderTests, RefusesMalformedAndTooDeepDocuments) {
    for (const std::string& text :
         {std::string(""), std::string("{"), std::string("[1,]"), std::string("{\"a\":\xFF}"),
          std::string("\"\xC0\xAF\""), std::string(200, '[') + std::string(200, ']')}) {
        EXPECT_THROW(Document::parse(text), ReadError) << text.substr(0, 10);
        // The one pass reports what the full parse reports.
        std::string expected;
        try {
            Document::parse(text);
        } catch (const ReadError& error) {
            expected = error.message();
        }
        EXPECT_EQ(streamError(text, [](Cursor& whole) { whole.skip(); }), expected)
            << text.substr(0, 10);
    }
    EXPECT_NO_THROW(Document::parse(std::string(100, '[') + std::string(100, ']')));
    EXPECT_THROW(Document::parse("[[[1]]]", 2), ReadError);
    // Depth counts every value, the root as 1, in both readers.
    for (std::size_t nesting = 1; nesting <= 4; ++nesting) {
        for (const std::string& inside : {std::string(), std::string("1")}) {
            const std::string text = std::string(nesting, '[') + inside + std::string(nesting, ']');
            const std::size_t depth = nesting + (inside.empty() ? 0 : 1);
            std::string treeError;
            try {
                Document::parse(text, 3);
            } catch (const SyntaxError& error) {
                treeError = error.message();
            }
            EXPECT_EQ(treeError.empty(), depth <= 3) << text;
            EXPECT_EQ(streamError(
                          text, [](Cursor& root) { root.skip(); }, 3),
                      treeError)
                << text;
        }
    }
}

// Integer literals beyond 64 bits read as the doubles they are; texts and
// every other malformed number stay as they were.
TEST(JsonReaderTests, IntegersBeyond64BitsReadAsDoubles) {
    const std::string text = R"({"big":123456789012345678901234,"low":-9223372036854775809,)"
                             R"("high":18446744073709551615,"text":"\"123456789012345678901234",)"
                             R"("list":[99999999999999999999,1.5e-3,-0,7]})";
    const Document document = Document::parse(text);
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

    // The same through the one pass.
    static constexpr Keys keys{required("big"), required("low"), required("high"), required("text"),
                               required("list")};
    std::vector<double> numbers;
    std::vector<double> streamed;
    std::string quoted;
    readText(text, [&](Cursor& object) {
        readObject(object, keys, [&](std::size_t key, Cursor& value) {
            if (key == keys["text"]) {
                quoted = value.string();
            } else if (key == keys["list"]) {
                streamed = readArray(value, [](Cursor& element) { return element.number(); });
            } else {
                numbers.push_back(value.number());
            }
        });
    });
    EXPECT_EQ(numbers, (std::vector<double>{1.2345678901234568e23, -9223372036854775808.0,
                                            18446744073709551615.0}));
    EXPECT_EQ(quoted, "\"123456789012345678901234");
    EXPECT_EQ(streamed, list);
    expectBothRead(R"({"a":-99999999999999999999})", both([](auto& v) { v.int64(); }),
                   "Expected a 64-bit integer for \"a\".");

    for (const std::string& malformed :
         {"[1" + std::string(400, '0') + "]", std::string("[1e400]"),
          std::string("[0123456789012345678901]"), std::string("[123456789012345678901234")}) {
        EXPECT_THROW(Document::parse(malformed), ReadError) << malformed.substr(0, 30);
        EXPECT_TRUE(streamError(malformed, [](Cursor& whole) { whole.skip(); })
                        .starts_with("The data is not valid JSON: "))
            << malformed.substr(0, 30);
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

    // One pass: each element in turn.
    static constexpr Keys keys{required("list"), required("map")};
    readText(R"({"list":[1,2,3],"map":{"x":true}})", [](Cursor& object) {
        readObject(object, keys, [](std::size_t key, Cursor& value) {
            if (key == keys["list"]) {
                Cursor::Elements elements = value.elements();
                std::int64_t total = 0;
                Cursor element;
                while (elements.next(element)) {
                    total += element.int64();
                }
                EXPECT_EQ(total, 6);
            } else {
                static constexpr Keys map{required("x")};
                readObject(value, map,
                           [](std::size_t, Cursor& member) { EXPECT_TRUE(member.boolean()); });
            }
        });
    });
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
        {R"({"a":1,"x":7,"c":3})", "1-3"}, // an unknown key is ignored
        {R"({})", "---"},
    };
    static constexpr Keys keys{required("a"), required("b"), required("c")};
    for (const auto& c : cases) {
        const Document document = Document::parse(c.json);
        const Object object = document.root().object();
        const Fields fields(object, listedKeys);
        // And the one pass: what each key read as, "-" when it was not read.
        std::string streamed = "---";
        readText(c.json, [&](Cursor& root) {
            readMembers(root, keys, [&](std::size_t key, Cursor& value) {
                try {
                    streamed[key] = static_cast<char>('0' + value.int64());
                } catch (const ReadError&) {
                    streamed[key] = 'n';
                }
            });
        });
        EXPECT_EQ(streamed, c.values) << c.json;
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

// A record read in one pass reports the error of its first key in the listed
// order, whatever order the text holds its keys in, and only once the whole
// text is known to be valid JSON.
TEST(JsonReaderTests, OnePassErrorsComeInTheListedOrder) {
    static constexpr Keys keys{required("first"), required("second"), optional("third")};
    const auto read = [](Cursor& root) {
        readObject(root, keys, [](std::size_t key, Cursor& value) {
            if (key == keys["third"]) {
                value.boolean();
            } else {
                value.int64();
            }
        });
    };
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"third":1,"second":"x","first":2})", "Expected a 64-bit integer for \"second\"."},
        {R"({"third":1,"second":"x"})", "Missing key \"first\"."},
        {R"({"third":1,"second":2,"first":3})", "Expected a boolean for \"third\"."},
        {R"({"third":null,"second":2,"first":3})", ""},
        {R"({"third":1,"second":"x","first":2,"extra":[1,]})",
         "The data is not valid JSON: The JSON document has an improper structure: missing or "
         "superfluous commas, braces, missing keys, etc."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(streamError(c.json, read), c.error) << c.json;
    }
    // An error of the reading code's own passes through as it is, unless the
    // text is malformed.
    const auto throwsItsOwn = [](Cursor&) { throw std::runtime_error("own"); };
    EXPECT_THROW(streamError(R"({"a":1})", throwsItsOwn), std::runtime_error);
    EXPECT_TRUE(streamError(R"({"a":01})", throwsItsOwn).starts_with("The data is not valid JSON"));
}

// A reader keeps its buffers: documents of any size read one after another.
// A key written twice in an object: two readers of the text could each take
// another of its values, so both forms refuse the whole document, naming the
// same key, wherever the object lies and however the record reads it.
TEST(JsonReaderTests, AKeyWrittenTwiceIsRefused) {
    struct Case {
        std::string json;
        std::string error; // "" when the document reads
    };
    std::string many = "{";
    for (int i = 0; i < 40; ++i) {
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    const std::vector<Case> cases{
        {R"({"a":1,"b":{"x":true},"a":2})", R"(Duplicate key "a".)"},
        {R"({"a":1,"\u0061":2})", R"(Duplicate key "a".)"},  // spelt with an escape
        {R"({"z":1,"z":2,"a":1})", R"(Duplicate key "z".)"}, // a key no record knows
        {R"({"z\n":1,"z\u000a":2,"a":1})", "Duplicate key \"z\n\"."},
        {R"({"a":1,"b":{"x":true,"x":false}})", R"(Duplicate key "x" for "b".)"},
        {R"({"a":1,"z":[0,{"q":[{"r":1,"r":2}]}]})", R"(Duplicate key "r" for "q".)"},
        // An object is judged before the objects inside it.
        {R"({"a":1,"b":{"x":true,"x":false},"b":{}})", R"(Duplicate key "b".)"},
        // Beyond the keys a record compares one by one.
        {many + R"("k17":0,"a":1})", R"(Duplicate key "k17".)"},
        // Before any fault of shape, wherever that lies.
        {R"({"a":"one","z":{"y":1,"y":1}})", R"(Duplicate key "y" for "z".)"},
        // Malformed JSON still comes first.
        {R"({"a":1,"a":2,})",
         "The data is not valid JSON: The JSON document has an improper structure: missing or "
         "superfluous commas, braces, missing keys, etc."},
        // The same key in different objects, and keys that only look alike.
        {R"({"a":1,"b":{"a":2,"x":true},"z":[{"a":1},{"a":1}]})", ""},
        {R"({"a":1,"A":2,"a ":3,"ab":4,"b":{"x":true,"x ":true}})", ""},
    };
    static constexpr Keys keys{required("a"), optional("b")};
    static constexpr Keys inner{required("x")};
    for (const Case& c : cases) {
        const std::string tree = readError(c.json, [](Object object) {
            object.required("a");
            if (const auto b = object.optional("b")) {
                b->object().required("x").boolean();
            }
        });
        EXPECT_EQ(tree, c.error) << c.json;
        const std::string streamed = streamError(c.json, [](Cursor& root) {
            readObject(root, keys, [](std::size_t key, Cursor& member) {
                if (key == keys["a"]) {
                    member.int64();
                } else {
                    readObject(member, inner, [](std::size_t, Cursor& x) { x.boolean(); });
                }
            });
        });
        EXPECT_EQ(streamed, c.error) << c.json;
        // Also when the whole document is only checked.
        EXPECT_EQ(streamError(c.json, [](Cursor& root) { root.skip(); }), c.error) << c.json;
    }
}

// A record may read on past a value that failed to read, and may then let the
// error go (an older document whose data is dropped): the rest of that value,
// which the reader skipped, is still checked whole.
TEST(JsonReaderTests, WhatARecordReadsOnPastIsStillChecked) {
    static constexpr Keys keys{optional("list"), optional("z")};
    const auto forgiving = [](Cursor& root) {
        readMembers(root, keys, [](std::size_t, Cursor& member) {
            Cursor::Elements elements = member.elements();
            Cursor element;
            while (elements.next(element)) {
                element.int64();
            }
        });
    };
    struct Case {
        std::string json;
        std::string error;
    };
    const Case cases[] = {
        {R"({"list":["x",{"a":1,"a":2}],"z":[]})", R"(Duplicate key "a" for "list".)"},
        {R"({"list":["x",[tru]],"z":[]})",
         "The data is not valid JSON: Problem while parsing an atom starting with the letter 't'"},
        {R"({"list":["x",{"a":1,"b":[2]}],"z":[]})", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(streamError(c.json, forgiving), c.error) << c.json;
    }
}

TEST(JsonReaderTests, AStreamReaderReadsOneDocumentAfterAnother) {
    StreamReader reader;
    static constexpr Keys keys{required("n")};
    for (const std::size_t size : {std::size_t{10}, std::size_t{100'000}, std::size_t{3}}) {
        std::string text =
            R"({"pad":")" + std::string(size, 'x') + R"(","n":)" + std::to_string(size) + "}";
        std::int64_t read = 0;
        reader.read(text, [&](Cursor& root) {
            readObject(root, keys, [&](std::size_t, Cursor& value) { read = value.int64(); });
        });
        EXPECT_EQ(read, static_cast<std::int64_t>(size));
    }
    EXPECT_THROW(reader.read("{", [](Cursor& whole) { whole.skip(); }), SyntaxError);
    std::string text = "[true]";
    reader.read(text, [](Cursor& root) {
        Cursor::Elements elements = root.elements();
        Cursor element;
        ASSERT_TRUE(elements.next(element));
        EXPECT_TRUE(element.boolean());
        EXPECT_FALSE(elements.next(element));
    });
}

} // namespace
} // namespace kestrelane::json
