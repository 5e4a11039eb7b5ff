#include "JSONValue.h"

#include <cmath>

namespace kestrelane {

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

std::optional<std::int64_t> JSONValue::intValue() const {
    const auto* value = std::get_if<double>(&storage_);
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

const JSONValue::Object* JSONValue::object() const {
    const auto* members = std::get_if<std::shared_ptr<const Object>>(&storage_);
    return members ? members->get() : nullptr;
}

const JSONValue::Array* JSONValue::array() const {
    const auto* elements = std::get_if<std::shared_ptr<const Array>>(&storage_);
    return elements ? elements->get() : nullptr;
}

JSONValue JSONValue::fromJSON(const json::Value& value) {
    return read(value.element(), 0);
}

JSONValue JSONValue::parse(std::string_view text) {
    // The parser counts the innermost scalar as a level too; its limit lies
    // just above ours, so that a deep value is refused by the nesting rule.
    const auto document = json::Document::parse(text, maximumDepth + 2);
    return fromJSON(document.root());
}

JSONValue JSONValue::read(simdjson::dom::element element, std::size_t depth) {
    // Each kind is tried in turn; a value of another kind simply fails the
    // attempt and the next one is made.
    if (element.is_null()) {
        return nullptr;
    }
    bool boolean = false;
    if (!element.get_bool().get(boolean)) {
        return boolean;
    }
    double number = 0;
    if (!element.get_double().get(number)) {
        return number;
    }
    std::string_view text;
    if (!element.get_string().get(text)) {
        return text;
    }
    if (depth >= maximumDepth) {
        throw json::ReadError("The JSON value is nested too deeply.");
    }
    simdjson::dom::object members;
    if (!element.get_object().get(members)) {
        Object object;
        for (const auto member : members) {
            // A repeated key keeps its first value, as the envelope's own keys do.
            object.try_emplace(std::string(member.key), read(member.value, depth + 1));
        }
        return object;
    }
    Array array;
    simdjson::dom::array elements;
    if (const auto error = element.get_array().get(elements)) {
        throw json::ReadError(std::string("Expected a JSON value: ") +
                              simdjson::error_message(error));
    }
    array.reserve(elements.size());
    for (const auto child : elements) {
        array.push_back(read(child, depth + 1));
    }
    return array;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
    case JSONValue::Kind::string:
        return *a.string() == *b.string();
    case JSONValue::Kind::number:
        return *a.number() == *b.number();
    case JSONValue::Kind::boolean:
        return *a.boolean() == *b.boolean();
    case JSONValue::Kind::object:
        return *a.object() == *b.object();
    case JSONValue::Kind::array:
        return *a.array() == *b.array();
    case JSONValue::Kind::null:
        return true;
    }
    return false;
}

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
