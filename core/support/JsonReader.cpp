// The random-access reader (parsed into simdjson's tree), the full parse that
// judges a text that the one-pass reader could not read, and what both share.

#include "core/support/JsonReader.h"

#include "core/support/Files.h"
#include "core/support/JsonDetail.h"
#include "core/support/Memory.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace kestrelane::json {

static_assert(padding >= simdjson::SIMDJSON_PADDING);

namespace {

template <class T>
detail::Node nodeOf(const T& value) {
    static_assert(sizeof(T) <= sizeof(detail::Node::bytes) && std::is_trivially_copyable_v<T>);
    detail::Node node{};
    std::memcpy(node.bytes, &value, sizeof(T));
    return node;
}

template <class T>
T from(const detail::Node& node) {
    static_assert(sizeof(T) <= sizeof(detail::Node::bytes) && std::is_trivially_copyable_v<T>);
    std::array<unsigned char, sizeof(T)> raw;
    std::memcpy(raw.data(), node.bytes, sizeof(T));
    return std::bit_cast<T>(raw);
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string where(std::string_view context) {
    return context.empty() ? std::string() : " for " + quoted(context);
}

[[noreturn]] void invalidJson(simdjson::error_code error) {
    throw SyntaxError(std::string("The data is not valid JSON: ") + simdjson::error_message(error));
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

// Parses `text` into the parser's tree; throws the SyntaxError of malformed
// JSON. `padded` says that `padding` readable bytes follow the text, which
// then is read where it lies.
simdjson::dom::element parseTree(simdjson::dom::parser& parser, std::string_view text, bool padded,
                                 std::size_t maxDepth) {
    prepare(parser, text.size(), maxDepth);
    auto result = padded ? parser.parse(reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size(), false)
                         : parser.parse(simdjson::padded_string(text));
    if (result.error() == simdjson::NUMBER_ERROR) {
        // Rare, so handled only once the fast parse has failed.
        if (auto widened = widenedIntegerLiterals(text)) {
            prepare(parser, widened->size(), maxDepth);
            result = parser.parse(simdjson::padded_string(*widened));
        }
    }
    if (result.error()) {
        invalidJson(result.error());
    }
    // The tree holds copies of the strings it needs: the text may go.
    return result.value_unsafe();
}

simdjson::dom::element elementOf(const detail::Node& node) {
    return from<simdjson::dom::element>(node);
}

// Throws the ReadError of a key that an object under `element` holds twice:
// the first such object in the text's order (an object before those inside
// it), and the first of its keys that repeats one before it. `context` is the
// key `element` was read from. `keys` is scratch memory: each object's keys
// are all compared before any object inside it is looked at.
void refuseRepeatedKeys(simdjson::dom::element element, std::string_view context,
                        detail::KeySet& keys) {
    if (element.type() == simdjson::dom::element_type::ARRAY) {
        const simdjson::dom::array array = element.get_array().value_unsafe();
        for (const simdjson::dom::element child : array) {
            refuseRepeatedKeys(child, context, keys);
        }
        return;
    }
    if (element.type() != simdjson::dom::element_type::OBJECT) {
        return;
    }
    const simdjson::dom::object object = element.get_object().value_unsafe();
    if (object.size() > 1) {
        keys.clear();
        for (const auto field : object) {
            if (!keys.insert(field.key)) {
                throw ReadError(detail::duplicateKeyMessage(field.key, context));
            }
        }
    }
    for (const auto field : object) {
        refuseRepeatedKeys(field.value, field.key, keys);
    }
}

// The full parse of `text` as Document::parse makes it: see checkDocument.
simdjson::dom::element parseDocument(simdjson::dom::parser& parser, std::string_view text,
                                     bool padded, std::size_t maxDepth) {
    const simdjson::dom::element root = parseTree(parser, text, padded, maxDepth);
    detail::KeySet keys;
    refuseRepeatedKeys(root, {}, keys);
    return root;
}

} // namespace

namespace detail {

std::string expectedMessage(std::string_view expectation, std::string_view context) {
    return "Expected " + std::string(expectation) + where(context) + ".";
}

std::string unknownTextMessage(std::string_view text, std::string_view context) {
    return "Unknown value " + quoted(text) + where(context) + ".";
}

std::string missingKeyMessage(std::string_view key, std::string_view context) {
    return "Missing key " + quoted(key) + where(context) + ".";
}

std::string duplicateKeyMessage(std::string_view key, std::string_view context) {
    return "Duplicate key " + quoted(key) + where(context) + ".";
}

void checkDocument(std::string_view text, bool padded, std::size_t maxDepth) {
    simdjson::dom::parser parser;
    parseDocument(parser, text, padded, maxDepth);
}

void throwSyntaxError(int errorCode) {
    invalidJson(static_cast<simdjson::error_code>(errorCode));
}

} // namespace detail

struct Document::Storage {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
};

Document::Document(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::parse(std::string_view text, std::size_t maxDepth) {
    auto storage = std::make_unique<Storage>();
    storage->root = parseDocument(storage->parser, text, false, maxDepth);
    return Document(std::move(storage));
}

Document Document::load(const std::filesystem::path& path, std::size_t maxDepth) {
    return parse(readFile(path), maxDepth);
}

Value Document::root() const {
    return Value(nodeOf(storage_->root), {});
}

Type Value::type() const {
    switch (elementOf(node_).type()) {
    case simdjson::dom::element_type::ARRAY:
        return Type::array;
    case simdjson::dom::element_type::OBJECT:
        return Type::object;
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE:
        return Type::number;
    case simdjson::dom::element_type::STRING:
        return Type::string;
    case simdjson::dom::element_type::BOOL:
        return Type::boolean;
    case simdjson::dom::element_type::NULL_VALUE:
        break;
    }
    return Type::null;
}

void Value::fail(std::string_view expectation) const {
    throw ReadError(detail::expectedMessage(expectation, context_));
}

void Value::unknownText(std::string_view text) const {
    throw ReadError(detail::unknownTextMessage(text, context_));
}

std::string_view Value::string() const {
    std::string_view text;
    if (elementOf(node_).get_string().get(text)) {
        fail("a string");
    }
    return text;
}

bool Value::boolean() const {
    bool value = false;
    if (elementOf(node_).get_bool().get(value)) {
        fail("a boolean");
    }
    return value;
}

std::int64_t Value::int64() const {
    const simdjson::dom::element element = elementOf(node_);
    switch (element.type()) {
    case simdjson::dom::element_type::INT64:
        return element.get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64:
        break; // above the signed range
    case simdjson::dom::element_type::DOUBLE: {
        const double number = element.get_double().value_unsafe();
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
    if (elementOf(node_).get_double().get(value)) {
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
    if (elementOf(node_).get_object().get(object)) {
        fail("an object");
    }
    return Object(nodeOf(object), context_);
}

Array Value::array() const {
    simdjson::dom::array array;
    if (elementOf(node_).get_array().get(array)) {
        fail("an array");
    }
    return Array(nodeOf(array), context_);
}

std::optional<Value> Object::find(std::string_view key) const {
    simdjson::dom::element element;
    if (from<simdjson::dom::object>(node_).at_key(key).get(element)) {
        return std::nullopt;
    }
    return Value(nodeOf(element), key);
}

void Object::missingKey(std::string_view key) const {
    throw ReadError(detail::missingKeyMessage(key, context_));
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

std::size_t Object::size() const {
    return from<simdjson::dom::object>(node_).size();
}

std::uint64_t Object::collect(const std::string_view* keys, std::size_t count,
                              Value* values) const {
    std::uint64_t found = 0;
    std::size_t expected = 0;
    for (const auto field : from<simdjson::dom::object>(node_)) {
        std::size_t index = expected;
        if (index >= count || keys[index] != field.key) {
            index = 0;
            while (index < count && keys[index] != field.key) {
                ++index;
            }
            if (index == count) {
                continue;
            }
        }
        expected = index + 1;
        const std::uint64_t bit = std::uint64_t{1} << index;
        if ((found & bit) == 0) {
            found |= bit;
            values[index] = Value(nodeOf(field.value), keys[index]);
        }
    }
    return found;
}

Object::Iterator Object::begin() const {
    return Iterator(nodeOf(from<simdjson::dom::object>(node_).begin()));
}

Object::Iterator Object::end() const {
    return Iterator(nodeOf(from<simdjson::dom::object>(node_).end()));
}

std::pair<std::string_view, Value> Object::Iterator::operator*() const {
    const auto it = from<simdjson::dom::object::iterator>(node_);
    return {it.key(), Value(nodeOf(it.value()), it.key())};
}

Object::Iterator& Object::Iterator::operator++() {
    auto it = from<simdjson::dom::object::iterator>(node_);
    ++it;
    node_ = nodeOf(it);
    return *this;
}

bool Object::Iterator::operator!=(const Iterator& other) const {
    return from<simdjson::dom::object::iterator>(node_) !=
           from<simdjson::dom::object::iterator>(other.node_);
}

std::size_t Array::size() const {
    return from<simdjson::dom::array>(node_).size();
}

Array::Iterator Array::begin() const {
    return Iterator(nodeOf(from<simdjson::dom::array>(node_).begin()), context_);
}

Array::Iterator Array::end() const {
    return Iterator(nodeOf(from<simdjson::dom::array>(node_).end()), context_);
}

Value Array::Iterator::operator*() const {
    return Value(nodeOf(*from<simdjson::dom::array::iterator>(node_)), context_);
}

Array::Iterator& Array::Iterator::operator++() {
    auto it = from<simdjson::dom::array::iterator>(node_);
    ++it;
    node_ = nodeOf(it);
    return *this;
}

bool Array::Iterator::operator!=(const Iterator& other) const {
    return from<simdjson::dom::array::iterator>(node_) !=
           from<simdjson::dom::array::iterator>(other.node_);
}

void Members::fail(std::size_t index) const {
    for (const auto& [key, error] : errors_) {
        if (key == index) {
            std::rethrow_exception(error);
        }
    }
    if (keys_[index].required && !has(index)) {
        throw ReadError(detail::missingKeyMessage(keys_[index].name, context_));
    }
}

void Members::failFirst() const {
    for (std::size_t index = 0; index < count_; ++index) {
        fail(index);
    }
}

} // namespace kestrelane::json
