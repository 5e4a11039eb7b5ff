/*
 * Converts parsed JSON into immutable JSONValue trees, answers typed questions about them, and
 * compares and writes them back out. parse hands text to the JSON reader with a depth limit, and
 * read then walks the reader's values recursively, counting container depth and refusing anything
 * beyond maximumDepth. Scalars are held directly in the variant, while containers sit in shared
 * const storage. Each accessor checks which variant alternative is held and returns none or null
 * for every other kind, so callers test before use. operator== and write recurse over the same
 * tree shape.
 */
#include "core/agent/JSONValue.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

#include <cmath>

namespace kestrelane {

// The members are moved into a single shared allocation, and every later copy of this value points
// at that same immutable map.
JSONValue::JSONValue(Object members)
    : storage_(std::make_shared<const Object>(std::move(members))) {}

JSONValue::JSONValue(Array elements)
    : storage_(std::make_shared<const Array>(std::move(elements))) {}

std::optional<std::string_view> JSONValue::string() const {
    if (const auto* text = std::get_if<std::string>(&storage_)) {
        return std::string_view(*text);
    }
    return std::nullopt;
}

// Examples: 4.0 gives 4, 2.5 gives none, 1e19 gives none (above 2^63, about 9.22e18), and a string
// gives none.
std::optional<std::int64_t> JSONValue::intValue() const {
    const auto* value = std::get_if<double>(&storage_);
    // Infinity passes the whole-number test (round(inf) equals inf), so the isfinite check is what
    // keeps it out. 2.5 fails because it rounds to 3.
    if (!value || !std::isfinite(*value) || std::round(*value) != *value) {
        return std::nullopt;
    }
    // -2^63 and 2^63 are exact doubles; every whole double in between converts exactly.
    if (*value < -9223372036854775808.0 || *value >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*value);
}

std::optional<double> JSONValue::number() const {
    if (const auto* value = std::get_if<double>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<bool> JSONValue::boolean() const {
    if (const auto* value = std::get_if<bool>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

// The pointer stays valid only while this value, or a copy sharing its storage, is alive.
const JSONValue::Object* JSONValue::object() const {
    const auto* members = std::get_if<std::shared_ptr<const Object>>(&storage_);
    return members ? members->get() : nullptr;
}

const JSONValue::Array* JSONValue::array() const {
    const auto* elements = std::get_if<std::shared_ptr<const Array>>(&storage_);
    return elements ? elements->get() : nullptr;
}

JSONValue JSONValue::fromJSON(const json::Value& value) {
    return read(value, 0);
}

JSONValue JSONValue::parse(std::string_view text) {
    // The parser counts the innermost scalar as a level too; its limit lies
    // just above ours, so that a deep value is refused by the nesting rule.
    const auto document = json::Document::parse(text, maximumDepth + 2);
    return fromJSON(document.root());
}

// depth is the number of containers enclosing this value, so it is 0 for the root.
JSONValue JSONValue::read(const json::Value& value, std::size_t depth) {
    // Booleans before numbers and numbers before texts: `true` is never the
    // number 1, and a text that looks like a number stays a text.
    switch (value.type()) {
    case json::Type::null:
        return nullptr;
    case json::Type::boolean:
        return value.boolean();
    case json::Type::number:
        return value.number();
    case json::Type::string:
        return value.string();
    case json::Type::object:
    case json::Type::array:
        break;
    }
    // Scalars have already returned, so only containers are counted. With maximumDepth 64,
    // containers at depths 0 through 63 are read, and a 65th nested container throws.
    if (depth >= maximumDepth) {
        throw json::ReadError("The JSON value is nested too deeply.");
    }
    if (value.isObject()) {
        Object object;
        for (const auto& [key, member] : value.object()) {
            // The document holds no key twice (the reader refuses that).
            object.try_emplace(std::string(key), read(member, depth + 1));
        }
        return object;
    }
    // Only arrays reach this point, because the switch returned for scalars and objects returned
    // above.
    const json::Array elements = value.array();
    Array array;
    array.reserve(elements.size());
    for (const json::Value child : elements) {
        array.push_back(read(child, depth + 1));
    }
    return array;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    // Matching kinds are checked first, so each optional or pointer dereferenced below is known to
    // be present.
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
    case JSONValue::Kind::string:
        return *a.string() == *b.string();
    case JSONValue::Kind::number:
        // This is plain double comparison, so 0 and -0 count as equal.
        return *a.number() == *b.number();
    case JSONValue::Kind::boolean:
        return *a.boolean() == *b.boolean();
    case JSONValue::Kind::object:
        // The comparison recurses into members through this same operator. Because keys are
        // sorted, member order never depends on insertion order.
        return *a.object() == *b.object();
    case JSONValue::Kind::array:
        return *a.array() == *b.array();
    case JSONValue::Kind::null:
        return true;
    }
    // Reached only for a Kind value outside the enumeration.
    return false;
}

// The recursion depth follows the value's nesting, one call per container level.
void write(json::Writer& w, const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::string:
        w.string(*value.string());
        return;
    case JSONValue::Kind::number:
        w.number(*value.number());
        return;
    case JSONValue::Kind::boolean:
        w.boolean(*value.boolean());
        return;
    case JSONValue::Kind::object:
        w.beginObject();
        for (const auto& [key, member] : *value.object()) {
            w.key(key);
            write(w, member);
        }
        w.endObject();
        return;
    case JSONValue::Kind::array:
        w.beginArray();
        for (const auto& element : *value.array()) {
            write(w, element);
        }
        w.endArray();
        return;
    case JSONValue::Kind::null:
        w.null();
        return;
    }
}

} // namespace kestrelane
