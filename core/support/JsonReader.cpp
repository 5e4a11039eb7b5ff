#include "JsonReader.h"

#include "Files.h"
#include "Memory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrelane::json {

struct Document::Storage {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
};

Document::Document(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

namespace {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string where(std::string_view context) {
    return context.empty() ? std::string() : " for " + quoted(context);
}

[[noreturn]] void invalidJson(simdjson::error_code error) {
    throw ReadError(std::string("The data is not valid JSON: ") + simdjson::error_message(error));
}

// Makes the parser's buffers ready for a text of `size` bytes. They are
// allocated here rather than inside the parse so that large ones can be
// advised for huge pages before they are first written. Each advice covers
// the least the buffer must hold whatever the parser's version: an index
// entry and a tape entry per byte of text, and the text's strings.
void prepare(simdjson::dom::parser& parser, std::size_t size, std::size_t maxDepth) {
    const std::size_t capacity = std::max(size, simdjson::dom::MINIMAL_DOCUMENT_CAPACITY);
    if (const auto error = parser.allocate(capacity, maxDepth)) {
        invalidJson(error);
    }
    if (const auto error = parser.doc.allocate(capacity)) {
        invalidJson(error);
    }
    adviseHugePages(parser.implementation->structural_indexes.get(),
                    capacity * sizeof(std::uint32_t));
    adviseHugePages(parser.doc.tape.get(), capacity * sizeof(std::uint64_t));
    adviseHugePages(parser.doc.string_buf.get(), capacity);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An integer literal (no fraction, no exponent) outside what simdjson reads
// as an integer: below -2^63 or above 2^64 - 1.
bool isIntegerBeyond64Bits(std::string_view token) {
    const bool negative = token.starts_with('-');
    const std::string_view digits = token.substr(negative ? 1 : 0);
    if (digits.size() < 2 || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), isDigit)) {
        return false;
    }
    // Same-length decimal texts compare as their values.
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

// The text with ".0" after every integer literal beyond 64 bits, so that the
// parser reads it as the double it is to every reader here; none when there
// is no such literal. Strings are skipped whole; everything else is left for
// the parser to judge.
std::optional<std::string> widenedIntegerLiterals(std::string_view text) {
    std::string widened;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                i += text[i] == '\\' ? 1 : 0;
            }
            ++i;
        } else if (text[i] == '-' || isDigit(text[i])) {
            const std::size_t start = i;
            while (i < text.size() &&
                   (isDigit(text[i]) ||
                    std::string_view("+-.eE").find(text[i]) != std::string_view::npos)) {
                ++i;
            }
            if (isIntegerBeyond64Bits(text.substr(start, i - start))) {
                widened.append(text.substr(copied, i - copied)).append(".0");
                copied = i;
            }
        } else {
            ++i;
        }
    }
    if (copied == 0) {
        return std::nullopt;
    }
    widened.append(text.substr(copied));
    return widened;
}

} // namespace

Document Document::parse(std::string_view text, std::size_t maxDepth) {
    return parsePadded(simdjson::padded_string(text), maxDepth);
}

Document Document::parsePadded(simdjson::padded_string&& text, std::size_t maxDepth) {
    auto storage = std::make_unique<Storage>();
    // The tree holds copies of the strings it needs, so the text is freed as
    // soon as it is parsed: a large document's records are built without it.
    simdjson::padded_string input = std::move(text);
    prepare(storage->parser, input.size(), maxDepth);
    auto result = storage->parser.parse(input);
    if (result.error() == simdjson::NUMBER_ERROR) {
        // Rare, so handled only once the fast parse has failed.
        if (auto widened = widenedIntegerLiterals(input)) {
            input = simdjson::padded_string(*widened);
            prepare(storage->parser, input.size(), maxDepth);
            result = storage->parser.parse(input);
        }
    }
    if (result.error()) {
        invalidJson(result.error());
    }
    storage->root = result.value_unsafe();
    return Document(std::move(storage));
}

Document Document::load(const std::filesystem::path& path, std::size_t maxDepth) {
    return parsePadded(readFilePadded(path), maxDepth);
}

Value Document::root() const {
    return Value(storage_->root, {});
}

void Value::fail(std::string_view expectation) const {
    throw ReadError("Expected " + std::string(expectation) + where(context_) + ".");
}

void Value::unknownText(std::string_view text) const {
    throw ReadError("Unknown value " + quoted(text) + where(context_) + ".");
}

std::string_view Value::string() const {
    std::string_view text;
    if (element_.get_string().get(text)) {
        fail("a string");
    }
    return text;
}

bool Value::boolean() const {
    bool value = false;
    if (element_.get_bool().get(value)) {
        fail("a boolean");
    }
    return value;
}

std::int64_t Value::int64() const {
    switch (element_.type()) {
    case simdjson::dom::element_type::INT64:
        return element_.get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64:
        break; // above the signed range
    case simdjson::dom::element_type::DOUBLE: {
        const double number = element_.get_double().value_unsafe();
        // -2^63 <= number < 2^63 and whole: converts exactly.
        if (std::isfinite(number) && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0 && std::trunc(number) == number) {
            return static_cast<std::int64_t>(number);
        }
        break;
    }
    default:
        break;
    }
    fail("a 64-bit integer");
}

double Value::number() const {
    double value = 0;
    if (element_.get_double().get(value)) {
        fail("a number");
    }
    return value;
}

Uuid Value::uuid() const {
    const auto parsed = Uuid::parse(string());
    if (!parsed) {
        fail("a UUID");
    }
    return *parsed;
}

Object Value::object() const {
    simdjson::dom::object object;
    if (element_.get_object().get(object)) {
        fail("an object");
    }
    return Object(object, context_);
}

Array Value::array() const {
    simdjson::dom::array array;
    if (element_.get_array().get(array)) {
        fail("an array");
    }
    return Array(array, context_);
}

std::optional<Value> Object::find(std::string_view key) const {
    simdjson::dom::element element;
    if (object_.at_key(key).get(element)) {
        return std::nullopt;
    }
    return Value(element, key);
}

void Object::missingKey(std::string_view key) const {
    throw ReadError("Missing key " + quoted(key) + where(context_) + ".");
}

Value Object::required(std::string_view key) const {
    auto value = find(key);
    if (!value) {
        missingKey(key);
    }
    return *value;
}

std::optional<Value> Object::optional(std::string_view key) const {
    auto value = find(key);
    if (value && value->isNull()) {
        return std::nullopt;
    }
    return value;
}

} // namespace kestrelane::json
