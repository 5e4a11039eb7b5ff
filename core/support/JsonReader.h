#pragma once

#include "Error.h"
#include "Instant.h"
#include "Memory.h"
#include "Uuid.h"

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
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
template <std::size_t N>
class Fields;

// A parsed JSON document. Values read from it are views that stay valid while
// the document lives. Every JSON number is a double to the records: an integer
// literal beyond the 64-bit range reads as the double nearest to it (which no
// integer accessor accepts), while a number beyond the double range is
// malformed.
class Document {
public:
    static Document parse(std::string_view text, std::size_t maxDepth = defaultMaxDepth);
    static Document parsePadded(simdjson::padded_string&& text,
                                std::size_t maxDepth = defaultMaxDepth);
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
    auto enumeration(Parse parse) const ->
        typename decltype(parse(std::string_view()))::value_type {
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
    template <std::size_t N>
    friend class Fields;

    [[noreturn]] void missingKey(std::string_view key) const;

    simdjson::dom::object object_;
    std::string_view context_;
};

// The values under a fixed list of keys of one object, found in a single pass
// over it. A record that reads many keys reads them through this: each
// Object::find walks the object from its start. `keys` must outlive the value;
// list them in the order they are written (sorted), so the pass matches each
// key at its first comparison. Reading a key that is not listed is a logic
// error. Behaves as the Object accessors: a repeated key gives its first
// value, unknown keys are ignored, errors name the object's key.
template <std::size_t N>
class Fields {
public:
    static_assert(N <= 64, "one bit per key");

    Fields(const Object& object, const std::array<std::string_view, N>& keys)
        : object_(object), keys_(keys) {
        std::size_t expected = 0;
        for (const auto field : object.raw()) {
            std::size_t index = expected;
            if (index >= N || keys_[index] != field.key) {
                index = 0;
                while (index < N && keys_[index] != field.key) {
                    ++index;
                }
                if (index == N) {
                    continue;
                }
            }
            expected = index + 1;
            const std::uint64_t bit = std::uint64_t{1} << index;
            if ((found_ & bit) == 0) {
                found_ |= bit;
                values_[index] = field.value;
            }
        }
    }

    // As Object::required, optional and find.
    Value required(std::string_view key) const {
        const std::size_t index = slot(key);
        if ((found_ >> index & 1) == 0) {
            object_.missingKey(key);
        }
        return Value(values_[index], keys_[index]);
    }
    std::optional<Value> optional(std::string_view key) const {
        auto value = find(key);
        if (value && value->isNull()) {
            return std::nullopt;
        }
        return value;
    }
    std::optional<Value> find(std::string_view key) const {
        const std::size_t index = slot(key);
        if ((found_ >> index & 1) == 0) {
            return std::nullopt;
        }
        return Value(values_[index], keys_[index]);
    }

private:
    std::size_t slot(std::string_view key) const {
        for (std::size_t index = 0; index < N; ++index) {
            if (keys_[index] == key) {
                return index;
            }
        }
        throw std::logic_error("JSON reader: key not listed: " + std::string(key));
    }

    Object object_;
    const std::array<std::string_view, N>& keys_;
    std::array<simdjson::dom::element, N> values_{};
    std::uint64_t found_ = 0;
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

inline Object::Iterator Object::begin() const {
    return Iterator(object_.begin());
}
inline Object::Iterator Object::end() const {
    return Iterator(object_.end());
}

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
    // The elements are yet to be written: a large array gets huge pages.
    adviseHugePages(result.data(), result.capacity() * sizeof(result[0]));
    for (const Value element : array) {
        result.push_back(read(element));
    }
    return result;
}

} // namespace kestrelane::json
