#pragma once

#include "core/support/Error.h"
#include "core/support/Instant.h"
#include "core/support/Memory.h"
#include "core/support/Uuid.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Strict JSON reading, in two forms over the same rules:
//
// - Document, Value, Object, Array and Fields read a small document in any
//   order: the whole text is parsed first, then values are looked up by key.
// - StreamReader, Cursor and readObject read a large document in one pass,
//   straight into records, without building a tree of it. Each value is read
//   once, in the order it is written.
//
// Both refuse a value of another JSON type instead of converting it, name the
// key it was read from in their errors, treat a missing optional key like one
// that holds null, ignore keys they do not know and refuse a document in which
// any object holds a key twice (which reader would take which value is
// anyone's guess). Every JSON number is a double to the records: an integer
// literal beyond the 64-bit range reads as the double nearest to it (which no
// integer accessor accepts), while a number beyond the double range is
// malformed. The parser itself stays inside the reader's own source files.

namespace kestrelane::json {

// Malformed JSON, or JSON of the wrong shape for the record being read.
class ReadError : public FamilyError<ErrorCategory::jsonRead> {
public:
    explicit ReadError(std::string message) : FamilyError(std::move(message)) {}
};

// Text that is not valid JSON at all, as opposed to valid JSON of the wrong
// shape. Its message is the same as the ReadError it is.
class SyntaxError : public ReadError {
public:
    using ReadError::ReadError;
};

// Deeper nesting than any record needs is refused before it can cost stack.
// Every value counts, the root as 1: a scalar inside two arrays is at depth 3.
inline constexpr std::size_t defaultMaxDepth = 128;

// How many readable bytes the parser may touch after the end of a text that
// it reads in place (their content does not matter).
inline constexpr std::size_t padding = 64;

namespace detail {

// A parsed value's place in its document, meaningful only to the reader.
struct Node {
    alignas(8) unsigned char bytes[16];
};

// A call to any callable with this signature, without owning or copying it.
template <class Signature>
class FunctionRef;

template <class Result, class... Arguments>
class FunctionRef<Result(Arguments...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>) FunctionRef(F&& f)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, Arguments... arguments) -> Result {
              return (*static_cast<std::remove_reference_t<F>*>(object))(
                  std::forward<Arguments>(arguments)...);
          }) {}

    Result operator()(Arguments... arguments) const {
        return call_(object_, std::forward<Arguments>(arguments)...);
    }

private:
    void* object_;
    Result (*call_)(void*, Arguments...);
};

} // namespace detail

class Value;
class Object;
class Array;

// ---------------------------------------------------------------------------
// Small documents, read in any order.

// A parsed document. Values read from it are views that stay valid while the
// document lives.
class Document {
public:
    // A SyntaxError for malformed JSON, else a ReadError naming a key that an
    // object holds twice: the first such object in the text's order (an
    // object before those inside it) and the first key it repeats.
    static Document parse(std::string_view text, std::size_t maxDepth = defaultMaxDepth);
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

// The JSON types, for readers that accept more than one.
enum class Type { null, boolean, number, string, object, array };

// One JSON value with strict accessors: each refuses a value of another JSON
// type instead of converting it, and names the key it was read from.
class Value {
public:
    Type type() const;
    bool isNull() const { return type() == Type::null; }
    bool isString() const { return type() == Type::string; }
    bool isObject() const { return type() == Type::object; }
    bool isArray() const { return type() == Type::array; }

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

    std::string_view context() const { return context_; }

    [[noreturn]] void fail(std::string_view expectation) const;

private:
    friend class Document;
    friend class Object;
    friend class Array;
    template <std::size_t N>
    friend class Fields;

    Value() = default;
    Value(detail::Node node, std::string_view context) : node_(node), context_(context) {}

    [[noreturn]] void unknownText(std::string_view text) const;

    detail::Node node_{};
    std::string_view context_;
};

class Object {
public:
    // The value under `key`; a missing key is a ReadError. JSON null is
    // returned as a value (most accessors then refuse it).
    Value required(std::string_view key) const;
    // The value under `key`, or none when the key is missing or holds null.
    std::optional<Value> optional(std::string_view key) const;
    // The value under `key`, or none when the key is missing (null included).
    std::optional<Value> find(std::string_view key) const;

    std::size_t size() const;

    class Iterator {
    public:
        std::pair<std::string_view, Value> operator*() const;
        Iterator& operator++();
        bool operator!=(const Iterator& other) const;

    private:
        friend class Object;
        explicit Iterator(detail::Node node) : node_(node) {}
        detail::Node node_;
    };
    Iterator begin() const;
    Iterator end() const;

private:
    friend class Value;
    template <std::size_t N>
    friend class Fields;

    Object(detail::Node node, std::string_view context) : node_(node), context_(context) {}

    [[noreturn]] void missingKey(std::string_view key) const;
    // Fills values[i] with the first value under keys[i] and sets bit i of
    // the result for each key found.
    std::uint64_t collect(const std::string_view* keys, std::size_t count, Value* values) const;

    detail::Node node_;
    std::string_view context_;
};

// The values under a fixed list of keys of one object, found in a single pass
// over it. A record that reads many keys reads them through this: each
// Object::find walks the object from its start. `keys` must outlive the value;
// list them in the order they are written (sorted), so the pass matches each
// key at its first comparison. Reading a key that is not listed is a logic
// error. Behaves as the Object accessors: unknown keys are ignored, errors
// name the object's key.
template <std::size_t N>
class Fields {
public:
    static_assert(N <= 64, "one bit per key");

    Fields(const Object& object, const std::array<std::string_view, N>& keys)
        : object_(object), keys_(keys), found_(object.collect(keys.data(), N, values_.data())) {}

    // As Object::required, optional and find.
    Value required(std::string_view key) const {
        const std::size_t index = slot(key);
        if ((found_ >> index & 1) == 0) {
            object_.missingKey(key);
        }
        return values_[index];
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
        return values_[index];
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
    std::array<Value, N> values_{};
    std::uint64_t found_ = 0;
};

class Array {
public:
    std::size_t size() const;

    class Iterator {
    public:
        Value operator*() const;
        Iterator& operator++();
        bool operator!=(const Iterator& other) const;

    private:
        friend class Array;
        Iterator(detail::Node node, std::string_view context) : node_(node), context_(context) {}
        detail::Node node_;
        std::string_view context_;
    };

    Iterator begin() const;
    Iterator end() const;

private:
    friend class Value;
    Array(detail::Node node, std::string_view context) : node_(node), context_(context) {}

    detail::Node node_;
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

// ---------------------------------------------------------------------------
// Large documents, read in one pass.

class Cursor;
class StreamReader;

// One key of a record read by readObject.
struct Key {
    std::string_view name;
    // A required key must be present; null is handed to the reader like any
    // value (and most accessors refuse it). An optional key that is missing
    // or holds null is not read at all.
    bool required = true;
};

constexpr Key required(std::string_view name) {
    return {name, true};
}
constexpr Key optional(std::string_view name) {
    return {name, false};
}

// The keys of one record, listed in the order the record reads them: that
// order decides which error a record with several faults reports, as if its
// keys were looked up one after another. `keys["name"]` is the index of a key
// (a name that is not listed does not compile where a constant is needed).
template <std::size_t N>
class Keys {
public:
    static_assert(N > 0 && N <= 64, "one bit per key");

    template <class... K>
    constexpr explicit Keys(K... keys) : keys_{keys...} {
        for (std::size_t i = 0; i < N; ++i) {
            byName_[i] = static_cast<std::uint8_t>(i);
            required_ |= keys_[i].required ? std::uint64_t{1} << i : 0;
        }
        // Insertion sort: a record's keys are few and sorted once, at compile time.
        for (std::size_t i = 1; i < N; ++i) {
            for (std::size_t j = i; j > 0 && keys_[byName_[j]].name < keys_[byName_[j - 1]].name;
                 --j) {
                std::swap(byName_[j], byName_[j - 1]);
            }
        }
    }

    constexpr std::size_t operator[](std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (keys_[i].name == name) {
                return i;
            }
        }
        throw std::logic_error("JSON reader: key not listed");
    }

    constexpr std::size_t size() const { return N; }
    constexpr const Key* data() const { return keys_.data(); }
    // Indexes of the keys in ascending byte order of their names: the order
    // in which a document with sorted keys holds them.
    constexpr const std::uint8_t* byName() const { return byName_.data(); }
    // Bit i set for each required key i.
    constexpr std::uint64_t required() const { return required_; }

private:
    std::array<Key, N> keys_;
    std::array<std::uint8_t, N> byName_{};
    std::uint64_t required_ = 0;
};

template <class... K>
Keys(K...) -> Keys<sizeof...(K)>;

// What one pass over an object found: which of its listed keys it held and
// what reading each of them gave. Reading an object this way goes on past a
// key whose value cannot be read, so that the error reported is the one of
// the first key in the listed order, whatever order the object holds them in.
class Members {
public:
    // Whether the key was present (and, for an optional key, not null).
    bool has(std::size_t index) const { return (found_ >> index & 1) != 0; }
    // Throws what reading the key gave: the error its value raised, or the
    // missing-key error of a required key that is absent.
    void check(std::size_t index) const {
        if (!errors_.empty() || (required_ >> index & 1) > (found_ >> index & 1)) {
            fail(index);
        }
    }
    // check() for every key, in the listed order.
    void checkAll() const {
        if (!errors_.empty() || (found_ & required_) != required_) {
            failFirst();
        }
    }

private:
    friend class Cursor;
    Members(const Key* keys, std::size_t count, std::string_view context)
        : keys_(keys), count_(count), context_(context) {}

    // check() and checkAll() where something may have failed.
    void fail(std::size_t index) const;
    void failFirst() const;

    const Key* keys_;
    std::size_t count_;
    std::string_view context_;
    std::uint64_t found_ = 0;
    std::uint64_t required_ = 0;
    std::vector<std::pair<std::size_t, std::exception_ptr>> errors_;
};

// One value of a document being read in one pass. Reading a value consumes
// it: each value is read once, and values are read in the order the document
// holds them (readObject and Cursor::Elements do that). A string read stays
// valid until the document has been read.
class Cursor {
public:
    Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    std::string_view string();
    bool boolean();
    // As Value::int64.
    std::int64_t int64();
    double number();
    Instant instant() { return Instant(number()); }
    Uuid uuid();

    template <class Parse>
    auto enumeration(Parse parse) -> typename decltype(parse(std::string_view()))::value_type {
        const std::string_view text = string();
        auto value = parse(text);
        if (!value) {
            unknownText(text);
        }
        return *value;
    }

    // An array, read element by element: next() until it gives false.
    // `element` receives each element in turn.
    class Elements {
    public:
        bool next(Cursor& element);

    private:
        friend class Cursor;
        Elements() = default;
        Cursor* array_ = nullptr;
        bool started_ = false;
        alignas(8) unsigned char iterator_[32];
    };
    Elements elements();

    // Reads the value whatever it holds, only to check that it is valid JSON.
    void skip();
    // An array passed over unread: its text as it lies in the document, from
    // its "[" to its "]" (white space may follow). Only the parser's first
    // stage, which checks the whole text (its UTF-8, its strings, where its
    // structure lies), has looked at what it holds.
    std::string_view arrayText();

    std::string_view context() const { return context_; }

    [[noreturn]] void fail(std::string_view expectation) const;

    // Used through readMembers.
    using MemberRead = detail::FunctionRef<void(std::size_t, Cursor&)>;
    Members readMembers(const Key* keys, const std::uint8_t* byName, std::size_t count,
                        std::uint64_t required, MemberRead read);

private:
    friend class StreamReader;
    struct Stream;

    [[noreturn]] void unknownText(std::string_view text) const;

    Stream* stream_ = nullptr;
    std::uint32_t depth_ = 0; // of this value; the root is 1
    bool scalarRoot_ = false; // a document whose root is not an object or an array
    std::string_view context_;
    alignas(8) unsigned char value_[32];
};

// Reads an object's members in one pass. For each listed key,
// `read(index, member)` reads its value (keys["name"] gives the index to
// compare with); keys that are not listed are checked as JSON and skipped. A
// value that fails to read does not end the pass: the result tells, key by
// key, what reading gave. A key the object holds twice fails the whole read.
template <std::size_t N, class Read>
Members readMembers(Cursor& value, const Keys<N>& keys, Read&& read) {
    return value.readMembers(keys.data(), keys.byName(), N, keys.required(),
                             Cursor::MemberRead(read));
}

// readMembers, then the first error in the listed order, if any, is thrown.
template <std::size_t N, class Read>
void readObject(Cursor& value, const Keys<N>& keys, Read&& read) {
    readMembers(value, keys, std::forward<Read>(read)).checkAll();
}

namespace detail {

// Makes room in `values` for more elements: twice the room, in fresh memory
// advised for huge pages before the elements move into it (fresh memory
// touched page by page is what a large array costs most).
template <class T>
void growForMore(std::vector<T>& values) {
    std::vector<T> larger;
    larger.reserve(std::max<std::size_t>(16, 2 * values.capacity()));
    adviseHugePages(larger.data(), larger.capacity() * sizeof(T));
    larger.insert(larger.end(), std::make_move_iterator(values.begin()),
                  std::make_move_iterator(values.end()));
    values.swap(larger);
}

} // namespace detail

// Reads every element of an array with `read`, in order, in one pass: the
// array grows as it is read (a walk to count the elements first would cost
// more than the growing), from room for `expected` elements when the caller
// knows about how many there are (such as a document read before).
template <class Read>
auto readArray(Cursor& value, Read read, std::size_t expected = 0) {
    Cursor::Elements elements = value.elements();
    std::vector<std::remove_cvref_t<decltype(read(std::declval<Cursor&>()))>> result;
    if (expected != 0) {
        result.reserve(expected);
        // The elements are yet to be written: a large array gets huge pages.
        adviseHugePages(result.data(), result.capacity() * sizeof(result[0]));
    }
    Cursor element;
    while (elements.next(element)) {
        if (result.size() == result.capacity()) {
            detail::growForMore(result);
        }
        result.push_back(read(element));
    }
    return result;
}

// Reads documents in one pass. Its buffers are kept from one document to the
// next, so that reading documents of similar size again touches no fresh
// memory. Belongs to one thread at a time.
class StreamReader {
public:
    explicit StreamReader(std::size_t maxDepth = defaultMaxDepth);
    StreamReader(StreamReader&&) noexcept;
    StreamReader& operator=(StreamReader&&) noexcept;
    ~StreamReader();

    using Read = detail::FunctionRef<void(Cursor&)>;

    // Parses `text`, whose end must be followed by `padding` readable bytes,
    // and hands its root to `read`, which reads it whole. Anything that fails
    // (malformed JSON anywhere in the text, a key repeated in an object, a
    // record of the wrong shape, an error `read` throws of its own) fails the
    // whole read: malformed JSON first, as a SyntaxError, then a repeated key
    // as Document::parse names it, then the first error met. The root must be an
    // object or an array to be read.
    void readPadded(std::string_view text, Read read);
    // The same for a text without padding, which is copied first.
    void read(std::string_view text, Read read);

    // The parser's kernel for the one pass ("icelake", "haswell", "westmere",
    // "fallback"): the SIMD instructions it chose for this processor at run
    // time (SIMDJSON_FORCE_IMPLEMENTATION in the environment overrides the
    // choice, to try another).
    static std::string_view kernel();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// StreamReader::read with a reader of its own.
void readText(std::string_view text, StreamReader::Read read,
              std::size_t maxDepth = defaultMaxDepth);

} // namespace kestrelane::json
