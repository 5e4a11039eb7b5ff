// The one-pass reader, over simdjson's On-Demand parser: the records are read
// straight from the text, with no tree in between. The parser's first stage
// (finding the structure, checking UTF-8), where its SIMD instructions pay,
// runs the kernel it chooses for the processor at run time. The rest, which
// reads the values this file asks for, is compiled for the build's target,
// plain x86-64, and reads the records as fast as an AVX2 build of it did: so
// the program runs on any x86-64 processor.
//
// The reading is as strict as the full parse, which it stands in for. Every
// value is checked: the values a record reads by their accessors, the others
// (keys a record does not know) by walking them whole, and no object may hold
// a key twice. Any failure at all sends the text through the full parse, so
// that malformed JSON anywhere in the text is reported first, then a repeated
// key, each with the full parse's own words, whatever the one pass met first.

#include "core/support/JsonDetail.h"
#include "core/support/JsonReader.h"

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <string>

namespace kestrelane::json {

namespace ondemand = simdjson::ondemand;

namespace {

// The one pass cannot go on: the text is not valid JSON there (or nests too
// deeply). Never a ReadError, so that no record mistakes it for its own
// error and reads on.
struct Malformed {
    simdjson::error_code code;
};

// An object holds `key` twice. Never a ReadError either: no record may read
// on past it.
struct Repeated {
    std::string_view key;
    std::string_view context;
};

template <class T, class Storage>
T& stored(Storage& storage) {
    static_assert(sizeof(T) <= sizeof(Storage) && std::is_trivially_copyable_v<T> &&
                  std::is_trivially_destructible_v<T>);
    return *std::launder(reinterpret_cast<T*>(&storage));
}

template <class T, class Storage>
void store(Storage& storage, const T& value) {
    static_assert(sizeof(T) <= sizeof(Storage) && std::is_trivially_copyable_v<T> &&
                  std::is_trivially_destructible_v<T>);
    new (&storage) T(value);
}

void check(simdjson::error_code error) {
    if (error) {
        throw Malformed{error};
    }
}

// The content of a string value without escapes, read where it lies; none
// when it has escapes (or is not a string). Its token runs from the opening
// quote to the next structural character, so only white space may follow
// the closing quote.
std::string_view tokenOf(ondemand::value& value) {
    return value.raw_json_token();
}

std::string_view tokenOf(ondemand::document& document) {
    std::string_view token;
    return document.raw_json_token().get(token) ? std::string_view() : token;
}

// `source` is a value, or a document whose root is a scalar: the two read
// scalars alike.
template <class Source>
std::optional<std::string_view> plainString(Source& source) {
    const std::string_view token = tokenOf(source);
    if (token.size() < 2 || token.front() != '"') {
        return std::nullopt;
    }
    std::size_t end = token.size() - 1;
    while (end > 0 && token[end] != '"') {
        --end;
    }
    const std::string_view content = token.substr(1, end == 0 ? 0 : end - 1);
    if (end == 0 || std::memchr(content.data(), '\\', content.size()) != nullptr) {
        return std::nullopt;
    }
    return content;
}

// Whether the key that lies in the text at `raw` (after its opening quote)
// is `name`: the same bytes, then the closing quote. Names hold no quote or
// backslash, so the quote ends the key. Whatever is read past a shorter key
// lies within the text or its padding.
bool isKey(const char* raw, std::string_view name) {
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t text = 0;
        std::uint64_t wanted = 0;
        std::memcpy(&text, raw + at, 8);
        std::memcpy(&wanted, name.data() + at, 8);
        if (text != wanted) {
            return false;
        }
    }
    for (; at < name.size(); ++at) {
        if (raw[at] != name[at]) {
            return false;
        }
    }
    return raw[name.size()] == '"';
}

// Whether a key, as it lies in the text (after its opening quote), holds an
// escape: it then reads as another text than its bytes.
bool hasEscape(const ondemand::raw_json_string& key) {
    for (const char* c = key.raw();; ++c) {
        if (*c == '"') {
            return false;
        }
        if (*c == '\\') {
            return true;
        }
    }
}

// The text of a member's key: its bytes where it holds no escape, else the
// text they spell (which stays valid until the document has been read).
std::string_view keyText(ondemand::field& member) {
    const char* raw = member.key().raw();
    for (const char* c = raw;; ++c) {
        if (*c == '"') {
            return {raw, static_cast<std::size_t>(c - raw)};
        }
        if (*c == '\\') {
            std::string_view key;
            check(member.unescaped_key().get(key));
            return key;
        }
    }
}

// The keys of the objects being read, one set for each depth: an object's
// set is in use while the objects inside it are read with deeper ones.
// Kept in a deque, so that a set stays where it is when deeper ones are added.
class KeySets {
public:
    // The set of an object at `depth`, emptied.
    detail::KeySet& at(std::uint32_t depth) {
        while (sets_.size() <= depth) {
            sets_.emplace_back();
        }
        detail::KeySet& keys = sets_[depth];
        keys.clear();
        return keys;
    }

private:
    std::deque<detail::KeySet> sets_;
};

// The parser keeps its buffers to itself, but the largest of them, the index
// of the text's structural characters, must be advised for huge pages before
// the parse writes it: touching fresh memory page by page is what a large
// document's parse costs most on these machines. An explicit instantiation is
// the one place where C++ lets code name a private member; the friend
// function defined there hands the member pointer out.
using ImplementationMember =
    std::unique_ptr<simdjson::internal::dom_parser_implementation> ondemand::parser::*;

ImplementationMember parserImplementation();

template <ImplementationMember Member>
struct ParserImplementation {
    friend ImplementationMember parserImplementation() { return Member; }
};

template struct ParserImplementation<&ondemand::parser::implementation>;

// Makes the parser's buffers ready for a text of `size` bytes, advised as
// above. A parser that already holds buffers large enough keeps them. The
// reader enforces `maxDepth` itself; the parser's own limit (checked in
// builds with its development checks) lies beyond any container the reader
// opens.
void prepare(ondemand::parser& parser, std::size_t size, std::size_t maxDepth) {
    const std::size_t parserDepth = maxDepth + 2;
    if (parser.capacity() >= size && parser.max_depth() == parserDepth) {
        return;
    }
    check(parser.allocate(size, parserDepth));
    const auto& implementation = parser.*parserImplementation();
    adviseHugePages(implementation->structural_indexes.get(), size * sizeof(std::uint32_t));
}

} // namespace

struct Cursor::Stream {
    ondemand::parser parser;
    ondemand::document document;
    std::size_t maxDepth = defaultMaxDepth;
    KeySets keySets;
    // A record read on past an error in one of its values, whose rest the
    // parser then skipped unchecked.
    bool readPastError = false;
};

namespace {

// Reads a scalar of `type` whole, as the full parse would: `source` is a
// value, or a document whose root is a scalar.
template <class Source>
void validateScalar(Source& source, ondemand::json_type type) {
    switch (type) {
    case ondemand::json_type::string: {
        if (plainString(source)) {
            ondemand::raw_json_string raw;
            check(source.get_raw_json_string().get(raw));
        } else {
            std::string_view text;
            check(source.get_string().get(text));
        }
        break;
    }
    case ondemand::json_type::number: {
        double number = 0;
        check(source.get_double().get(number));
        break;
    }
    case ondemand::json_type::boolean: {
        bool boolean = false;
        check(source.get_bool().get(boolean));
        break;
    }
    case ondemand::json_type::null: {
        bool isNull = false;
        check(source.is_null().get(isNull));
        if (!isNull) {
            throw Malformed{simdjson::N_ATOM_ERROR};
        }
        break;
    }
    default:
        throw Malformed{simdjson::TAPE_ERROR};
    }
}

// Reads `value`, at `depth`, whole: every key and string unescaped, every
// number and literal parsed, as the full parse would, and no key twice in an
// object. `context` is the key it was read from.
void validate(ondemand::value& value, std::uint32_t depth, std::string_view context,
              std::size_t maxDepth, KeySets& keySets) {
    if (depth > maxDepth) {
        throw Malformed{simdjson::DEPTH_ERROR};
    }
    ondemand::json_type type{};
    check(value.type().get(type));
    switch (type) {
    case ondemand::json_type::object: {
        ondemand::object object;
        check(value.get_object().get(object));
        detail::KeySet& keys = keySets.at(depth);
        for (auto field : object) {
            ondemand::field member;
            check(std::move(field).get(member));
            const std::string_view key = keyText(member);
            if (!keys.insert(key)) {
                throw Repeated{key, context};
            }
            validate(member.value(), depth + 1, key, maxDepth, keySets);
        }
        break;
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        check(value.get_array().get(array));
        for (auto element : array) {
            ondemand::value child;
            check(std::move(element).get(child));
            validate(child, depth + 1, context, maxDepth, keySets);
        }
        break;
    }
    default:
        validateScalar(value, type);
        break;
    }
}

} // namespace

Cursor::Cursor() = default;

namespace {

ondemand::value& valueOf(unsigned char (&storage)[32]) {
    return stored<ondemand::value>(storage);
}

} // namespace

void Cursor::fail(std::string_view expectation) const {
    throw ReadError(detail::expectedMessage(expectation, context_));
}

void Cursor::unknownText(std::string_view text) const {
    throw ReadError(detail::unknownTextMessage(text, context_));
}

namespace {

template <class Source>
std::string_view readString(Source& source, const Cursor& cursor) {
    // Most strings hold no escape and are read where they lie.
    if (const auto plain = plainString(source)) {
        ondemand::raw_json_string raw;
        if (!source.get_raw_json_string().get(raw)) {
            return *plain;
        }
    }
    std::string_view text;
    if (source.get_string().get(text)) {
        cursor.fail("a string");
    }
    return text;
}

template <class Source>
bool readBoolean(Source& source, const Cursor& cursor) {
    bool result = false;
    if (source.get_bool().get(result)) {
        cursor.fail("a boolean");
    }
    return result;
}

template <class Source>
std::int64_t readInt64(Source& source, const Cursor& cursor) {
    std::int64_t integer = 0;
    if (!source.get_int64().get(integer)) {
        return integer;
    }
    // Written with a fraction or an exponent, or beyond 64 bits.
    double number = 0;
    // -2^63 <= number < 2^63 and whole: converts exactly.
    if (!source.get_double().get(number) && std::isfinite(number) &&
        number >= -9223372036854775808.0 && number < 9223372036854775808.0 &&
        std::trunc(number) == number) {
        return static_cast<std::int64_t>(number);
    }
    cursor.fail("a 64-bit integer");
}

template <class Source>
double readNumber(Source& source, const Cursor& cursor) {
    double result = 0;
    if (source.get_double().get(result)) {
        cursor.fail("a number");
    }
    return result;
}

} // namespace

std::string_view Cursor::string() {
    return scalarRoot_ ? readString(stream_->document, *this) : readString(valueOf(value_), *this);
}

bool Cursor::boolean() {
    return scalarRoot_ ? readBoolean(stream_->document, *this)
                       : readBoolean(valueOf(value_), *this);
}

std::int64_t Cursor::int64() {
    return scalarRoot_ ? readInt64(stream_->document, *this) : readInt64(valueOf(value_), *this);
}

double Cursor::number() {
    return scalarRoot_ ? readNumber(stream_->document, *this) : readNumber(valueOf(value_), *this);
}

Uuid Cursor::uuid() {
    const auto parsed = Uuid::parse(string());
    if (!parsed) {
        fail("a UUID");
    }
    return *parsed;
}

void Cursor::skip() {
    if (scalarRoot_) {
        ondemand::json_type type{};
        check(stream_->document.type().get(type));
        validateScalar(stream_->document, type);
    } else {
        validate(valueOf(value_), depth_, context_, stream_->maxDepth, stream_->keySets);
    }
}

std::string_view Cursor::arrayText() {
    ondemand::array array;
    if (scalarRoot_ || valueOf(value_).get_array().get(array)) {
        fail("an array");
    }
    std::string_view text;
    check(array.raw_json().get(text));
    return text;
}

Cursor::Elements Cursor::elements() {
    ondemand::array array;
    if (scalarRoot_ || valueOf(value_).get_array().get(array)) {
        fail("an array");
    }
    Elements elements;
    elements.array_ = this;
    store(elements.iterator_, array);
    return elements;
}

bool Cursor::Elements::next(Cursor& element) {
    if (!started_) {
        ondemand::array_iterator begin;
        check(stored<ondemand::array>(iterator_).begin().get(begin));
        store(iterator_, begin);
        started_ = true;
    } else {
        ++stored<ondemand::array_iterator>(iterator_);
    }
    auto& iterator = stored<ondemand::array_iterator>(iterator_);
    if (!(iterator != ondemand::array_iterator())) {
        return false;
    }
    ondemand::value value;
    check((*iterator).get(value));
    element.stream_ = array_->stream_;
    element.depth_ = array_->depth_ + 1;
    element.scalarRoot_ = false;
    element.context_ = array_->context_;
    if (element.depth_ > element.stream_->maxDepth) {
        throw Malformed{simdjson::DEPTH_ERROR};
    }
    store(element.value_, value);
    return true;
}

Members Cursor::readMembers(const Key* keys, const std::uint8_t* byName, std::size_t count,
                            std::uint64_t required, MemberRead read) {
    Members members(keys, count, context_);
    members.required_ = required;
    ondemand::object object;
    if (scalarRoot_ || valueOf(value_).get_object().get(object)) {
        fail("an object");
    }
    Cursor member;
    member.stream_ = stream_;
    member.depth_ = depth_ + 1;
    std::uint64_t seen = 0;
    detail::KeySet* unlisted = nullptr;
    // A document with sorted keys lists a record's keys in the order of
    // their names: each key is first compared with the one expected next.
    std::size_t expected = 0;
    for (auto field : object) {
        ondemand::field current;
        check(std::move(field).get(current));
        if (member.depth_ > stream_->maxDepth) {
            throw Malformed{simdjson::DEPTH_ERROR};
        }
        const ondemand::raw_json_string key = current.key();
        // A key missing from the record skips ahead: the search starts
        // where the previous key was found, then wraps around.
        std::size_t index = count;
        for (std::size_t step = 0; step < count; ++step) {
            const std::size_t position =
                expected + step < count ? expected + step : expected + step - count;
            if (isKey(key.raw(), keys[byName[position]].name)) {
                index = byName[position];
                expected = position + 1;
                break;
            }
        }
        std::string_view text;
        if (index == count) {
            text = keyText(current);
            // Escapes spell a key in other bytes; it is the key they spell.
            if (hasEscape(key)) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (keys[i].name == text) {
                        index = i;
                        break;
                    }
                }
            }
        }
        store(member.value_, current.value());
        if (index == count) {
            // Not one of the record's keys: only checked. Most records have
            // none such, and never need their set.
            if (unlisted == nullptr) {
                unlisted = &stream_->keySets.at(depth_);
            }
            if (!unlisted->insert(text)) {
                throw Repeated{text, context_};
            }
            member.context_ = text;
            member.skip();
            continue;
        }
        const std::uint64_t bit = std::uint64_t{1} << index;
        if ((seen & bit) != 0) {
            throw Repeated{keys[index].name, context_};
        }
        seen |= bit;
        member.context_ = keys[index].name;
        if (!keys[index].required) {
            bool isNull = false;
            if (!valueOf(member.value_).is_null().get(isNull) && isNull) {
                continue;
            }
        }
        members.found_ |= bit;
        try {
            read(index, member);
        } catch (const ReadError&) {
            members.errors_.emplace_back(index, std::current_exception());
            stream_->readPastError = true;
            // A value left half read is skipped by the next step, unless the
            // parser can no longer find its way.
            if (!stream_->document.is_alive()) {
                throw Malformed{simdjson::TAPE_ERROR};
            }
        }
    }
    return members;
}

struct StreamReader::State {
    Cursor::Stream stream;
};

StreamReader::StreamReader(std::size_t maxDepth) : state_(std::make_unique<State>()) {
    state_->stream.maxDepth = maxDepth;
}

StreamReader::StreamReader(StreamReader&&) noexcept = default;
StreamReader& StreamReader::operator=(StreamReader&&) noexcept = default;
StreamReader::~StreamReader() = default;

void StreamReader::readPadded(std::string_view text, Read read) {
    Cursor::Stream& stream = state_->stream;
    stream.readPastError = false;
    try {
        prepare(stream.parser, text.size(), stream.maxDepth);
        check(stream.parser
                  .iterate(
                      simdjson::padded_string_view(text.data(), text.size(), text.size() + padding))
                  .get(stream.document));
        Cursor root;
        root.stream_ = &stream;
        root.depth_ = 1;
        ondemand::json_type type{};
        check(stream.document.type().get(type));
        if (type == ondemand::json_type::object || type == ondemand::json_type::array) {
            ondemand::value value;
            check(stream.document.get_value().get(value));
            store(root.value_, value);
        } else {
            root.scalarRoot_ = true;
        }
        read(root);
        // Nothing may follow the root.
        if (stream.document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
            throw Malformed{simdjson::TAPE_ERROR};
        }
        // A record that read on past an error left the rest of that value
        // unchecked: the full parse checks it.
        if (stream.readPastError) {
            detail::checkDocument(text, true, stream.maxDepth);
        }
    } catch (...) {
        // Whatever went wrong, malformed JSON anywhere in the text is what is
        // reported, then a repeated key, as the full parse reports them.
        detail::checkDocument(text, true, stream.maxDepth);
        try {
            throw;
        } catch (const Malformed& malformed) {
            // The full parse found nothing: the one pass was stricter, and
            // says what it met.
            detail::throwSyntaxError(malformed.code);
        } catch (const Repeated& repeated) {
            throw ReadError(detail::duplicateKeyMessage(repeated.key, repeated.context));
        }
    }
}

void StreamReader::read(std::string_view text, Read read) {
    const simdjson::padded_string copy(text);
    readPadded(std::string_view(copy.data(), copy.size()), read);
}

std::string_view StreamReader::kernel() {
    return simdjson::get_active_implementation()->name();
}

void readText(std::string_view text, StreamReader::Read read, std::size_t maxDepth) {
    StreamReader(maxDepth).read(text, read);
}

} // namespace kestrelane::json
