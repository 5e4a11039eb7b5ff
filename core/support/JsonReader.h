#pragma once

#include "Error.h"
#include "Instant.h"
#include "Uuid.h"

#include <simdjson.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrelane::json {

// Malformed JSON, or JSON of the wrong shape for the record being read.
class ReadError : public Error {
public:
    using Error::Error;
};

// Deeper nesting than any record needs is refused before it can cost stack.
inline constexpr std::size_t defaultMaxDepth = 128;

class Value;
class Object;
class Array;

// A parsed JSON document. Values read from it are views that stay valid while
// the document lives.
class Document {
public:
    static Document parse(std::string_view text, std::size_t maxDepth = defaultMaxDepth);
    static Document parsePadded(simdjson::padded_string&& text, std::size_t maxDepth = defaultMaxDepth);
    // Reads and parses a whole file; a file-system failure is a SystemError.
    static Document load(const std::filesystem::path& path, std::size_t maxDepth = defaultMaxDepth);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    Value root() const;

private:
    struct Storage;
    explicit Document(std::unique_ptr<Storage> storage);
    std::unique_ptr<Storage> storage_;
};

// One JSON value with strict accessors: each refuses a value of another JSON
// type instead of converting it, and names the key it was read from.
class Value {
public:
    Value(simdjson::dom::element element, std::string_view context)
        : element_(element), context_(context) {}

    bool isNull() const { return element_.is_null(); }
    bool isString() const { return element_.is_string(); }
    bool isNumber() const { return element_.is_number(); }
    bool isObject() const { return element_.is_object(); }
    bool isArray() const { return element_.is_array(); }

    std::string_view string() const;
    bool boolean() const;
    // A JSON integer in the signed 64-bit range. A number written with a
    // fraction or exponent is accepted only when it is a whole number in range
    // (so 25.0 reads as 25); 25.5, 1e300 and texts are refused.
    std::int64_t int64() const;
    // Any JSON number.
    double number() const;
    Instant instant() const { return Instant(number()); }
    // UUID text in either case.
    Uuid uuid() const;
    Object object() const;
    Array array() const;

    // An enumeration read from its exact text: `parse` maps a text to the
    // value or to none.
    template <class Parse>
    auto enumeration(Parse parse) const -> typename decltype(parse(std::string_view()))::value_type {
        const std::string_view text = string();
        auto value = parse(text);
        if (!value) {
            unknownText(text);
        }
        return *value;
    }

    simdjson::dom::element element() const { return element_; }
    std::string_view context() const { return context_; }

    [[noreturn]] void fail(std::string_view expectation) const;

private:
    [[noreturn]] void unknownText(std::string_view text) const;

    simdjson::dom::element element_;
    std::string_view context_;
};

class Object {
public:
    Object(simdjson::dom::object object, std::string_view context)
        : object_(object), context_(context) {}

    // The value under `key`; a missing key is a ReadError. JSON null is
    // returned as a value (most accessors then refuse it).
    Value required(std::string_view key) const;
    // The value under `key`, or none when the key is missing or holds null.
    std::optional<Value> optional(std::string_view key) const;
    // The value under `key`, or none when the key is missing (null included).
    std::optional<Value> find(std::string_view key) const;

    std::size_t size() const { return object_.size(); }
    simdjson::dom::object raw() const { return object_; }

    class Iterator;
    Iterator begin() const;
    Iterator end() const;

private:
    simdjson::dom::object object_;
    std::string_view context_;
};

class Object::Iterator {
public:
    explicit Iterator(simdjson::dom::object::iterator it) : it_(it) {}
    std::pair<std::string_view, Value> operator*() const {
        return {it_.key(), Value(it_.value(), it_.key())};
    }
    Iterator& operator++() {
        ++it_;
        return *this;
    }
    bool operator!=(const Iterator& other) const { return it_ != other.it_; }

private:
    simdjson::dom::object::iterator it_;
};

inline Object::Iterator Object::begin() const { return Iterator(object_.begin()); }
inline Object::Iterator Object::end() const { return Iterator(object_.end()); }

class Array {
public:
    Array(simdjson::dom::array array, std::string_view context)
        : array_(array), context_(context) {}

    std::size_t size() const { return array_.size(); }

    class Iterator {
    public:
        Iterator(simdjson::dom::array::iterator it, std::string_view context)
            : it_(it), context_(context) {}
        Value operator*() const { return Value(*it_, context_); }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return it_ != other.it_; }

    private:
        simdjson::dom::array::iterator it_;
        std::string_view context_;
    };

    Iterator begin() const { return Iterator(array_.begin(), context_); }
    Iterator end() const { return Iterator(array_.end(), context_); }

private:
    simdjson::dom::array array_;
    std::string_view context_;
};

// Reads every element of an array with `read`, in order.
template <class Read>
auto readArray(const Value& value, Read read) {
    const Array array = value.array();
    std::vector<decltype(read(std::declval<Value>()))> result;
    result.reserve(array.size());
    for (const Value element : array) {
        result.push_back(read(element));
    }
    return result;
}

} // namespace kestrelane::json
