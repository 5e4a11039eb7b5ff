#pragma once

#include "core/support/JsonFwd.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrelane {

// Any one JSON value, as carried in agent payloads and results. Every number is
// a double (there is no integer case); integers are taken out only through
// intValue(). Immutable once made: containers are shared between copies.
class JSONValue {
public:
    // `boolean` stands for the JSON bool case, whose name C++ reserves.
    enum class Kind { string, number, boolean, object, array, null };

    using Object = std::map<std::string, JSONValue, std::less<>>;
    using Array = std::vector<JSONValue>;

    // Containers nested deeper than this are refused when reading, so outside
    // input cannot make the recursive reading, comparing or freeing run deep.
    static constexpr std::size_t maximumDepth = 64;

    JSONValue() = default; // null
    JSONValue(std::nullptr_t) {}
    JSONValue(std::string text) : storage_(std::move(text)) {}
    JSONValue(std::string_view text) : storage_(std::string(text)) {}
    JSONValue(const char* text) : storage_(std::string(text)) {}
    JSONValue(double number) : storage_(number) {}
    // Integers become doubles, as every JSON number does.
    template <std::integral I>
    requires(!std::same_as<I, bool>) JSONValue(I number) : JSONValue(static_cast<double>(number)) {}
    // Only a real bool, never a pointer or number converted to one.
    template <std::same_as<bool> B>
    JSONValue(B value) : storage_(static_cast<bool>(value)) {}
    JSONValue(Object members);
    JSONValue(Array elements);

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The text of a string value; none for every other case (nothing is converted).
    std::optional<std::string_view> string() const;
    // For a number only: the integer equal to it, when it is finite, whole and
    // at least -2^63 and below 2^63; none otherwise and for every other case.
    std::optional<std::int64_t> intValue() const;
    std::optional<double> number() const;
    std::optional<bool> boolean() const;
    // The members or elements; null for the other cases.
    const Object* object() const;
    const Array* array() const;

    // Reads one value, trying null, a boolean, a number, a text, an object and
    // an array in that order. Throws json::ReadError for nesting deeper than
    // maximumDepth.
    static JSONValue fromJSON(const json::Value& value);
    // Parses a text that holds exactly one JSON value. Malformed JSON, numbers
    // beyond the double range and deep nesting all throw json::ReadError; an
    // integer beyond 64 bits is the double nearest to it.
    static JSONValue parse(std::string_view text);

    // Same case and equal contents: numbers as doubles (0 equals -0), objects
    // as unordered members, arrays in order.
    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    static JSONValue read(const json::Value& value, std::size_t depth);

    // Alternatives in the order of Kind, so the index is the kind.
    std::variant<std::string, double, bool, std::shared_ptr<const Object>,
                 std::shared_ptr<const Array>, std::nullptr_t>
        storage_ = nullptr;
};

// Writes the value as one JSON value; object members come out in key order.
// A number that is not finite, or text that is not UTF-8, is a
// kestrelane::EncodingError.
void write(json::Writer& w, const JSONValue& value);

} // namespace kestrelane
