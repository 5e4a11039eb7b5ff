#pragma once

#include "core/support/Error.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrelane::json {

// A key known when the program is compiled, and checked then: plain ASCII,
// printable, with no quote or backslash, so it is written as it stands. A
// string literal converts to one where a Name is expected (`writeObject`'s
// `field<"id">`); an ill-formed one does not compile.
template <std::size_t N>
struct Name {
    char text[N] = {};

    consteval Name(const char (&literal)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            text[i] = literal[i];
        }
        check();
    }
    // From a constant text of N - 1 bytes (a record's list of keys).
    consteval explicit Name(std::string_view name) {
        if (name.size() != N - 1) {
            throw "a Name holds exactly its text";
        }
        for (std::size_t i = 0; i + 1 < N; ++i) {
            text[i] = name[i];
        }
        check();
    }

    constexpr std::string_view view() const { return {text, N - 1}; }

private:
    consteval void check() const {
        if (N < 2 || text[N - 1] != '\0') {
            throw "a key is a text of at least one byte";
        }
        for (std::size_t i = 0; i + 1 < N; ++i) {
            if (text[i] < 0x20 || text[i] > 0x7E || text[i] == '"' || text[i] == '\\') {
                throw "a constant key is printable ASCII with no quote or backslash";
            }
        }
    }
};

// Streams JSON text without building a tree. Object keys must be given in
// ascending byte order, so every document it produces has sorted keys at
// every level: constant keys through writeObject (below), whose order and
// form are checked when the program is compiled, keys known only at run time
// through key(), which checks them as it writes them.
// Numbers: integers as plain decimals; doubles in their shortest round-trip
// form, whole ones without a fraction (3, never 3.0); a non-finite number is an
// EncodingError. Strings are escaped as RFC 8259 requires; other text is
// copied as UTF-8, except, when asked, the characters that JSON allows raw but
// that common line splitters end a line at (U+2028, U+2029, U+0085).
class Writer {
public:
    enum class Style { compact, pretty };
    // How instants are written: seconds since 2001 as a number (state.json), or
    // ISO 8601 UTC text with whole seconds (agent results).
    enum class Instants { referenceSeconds, iso8601 };
    // How integers are written: exactly, or as the nearest double, the way a
    // value that holds every number as a double writes them (agent results).
    enum class Integers { exact, asDoubles };
    // Whether U+2028, U+2029 and U+0085 are copied, or escaped (\u2028, ...)
    // so that a text read line by line keeps the document on one line.
    enum class LineSeparators { copied, escaped };

    using Sink = std::function<void(std::string_view)>;

    // Writes into `output`, which it appends to.
    Writer(std::string& output, Style style, Instants instants = Instants::referenceSeconds);
    // Writes through `sink` in chunks; call finish() to flush the last one.
    Writer(Sink sink, Style style, Instants instants = Instants::referenceSeconds);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A key known only at run time (constant keys go through writeObject):
    // checked for its order and its UTF-8, and escaped as needed.
    void key(std::string_view name);
    // From the next value on.
    void setIntegers(Integers integers) { integers_ = integers; }
    // From the next key or string on.
    void setLineSeparators(LineSeparators separators) { lineSeparators_ = separators; }

    void string(std::string_view text);
    void boolean(bool value);
    void integer(std::int64_t value);
    void number(double value);
    void null();
    void instant(Instant value);
    void uuid(const Uuid& value);

    // Elements of the array being written, given as the text this writer
    // would write for them here: in its style, at this depth, already
    // separated from each other (the text from the first element's first byte
    // to the last one's last byte), `size` bytes that `feed` hands over in
    // pieces, in order, each to the function it is given. Copied as they
    // stand; a text written for another style or depth is refused
    // (std::logic_error), an empty one writes nothing. Elements may follow
    // through the other calls.
    using Piece = std::function<void(std::string_view piece)>;
    void elementsAsWritten(std::size_t size, Style style, std::size_t depth,
                           const std::function<void(const Piece&)>& feed);
    // The same for a text in memory.
    void elementsAsWritten(std::string_view text, Style style, std::size_t depth);
    // How deep the next value goes: 0 at the root, 1 inside the root's
    // object or array, and so on.
    std::size_t depth() const { return levels_.size(); }

    // Field helpers for keys known only at run time: key() then the value.
    template <class T>
    void field(std::string_view name, const T& value) {
        key(name);
        write(*this, value);
    }
    template <class T>
    void optionalField(std::string_view name, const std::optional<T>& value) {
        if (value) {
            field(name, *value);
        }
    }

    // Flushes buffered text to the sink; the document must be complete.
    void finish();

private:
    template <class... Members>
    friend void writeObject(Writer& w, const Members&... members);

    // A key checked when the program was compiled, in its place by
    // construction (writeObject): written as it stands.
    void constantKey(std::string_view name);

    struct Level {
        bool isObject;
        bool empty;
        std::size_t keyStart; // where this level's last key starts in keys_
        std::size_t keySize;  // and its size; 0 before the first key
    };

    // Text goes into the buffer in three steps: reserve room for at most so
    // many bytes, write into it, commit up to where the writing ended.
    char* reserve(std::size_t size);
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    // The most that separate() writes.
    std::size_t separatorSize() const;
    // Checks that a value may come next and writes what goes before it (a
    // comma, a line break and indentation); returns where the value starts.
    char* separate(char* at);
    char* newline(char* at) const;
    // Where the keys of a level opened now go in keys_.
    std::size_t nextKeyStart() const;
    void putQuoted(std::string_view text);  // the text must be valid UTF-8
    void putEscaped(std::string_view text); // putQuoted's text between the quotes
    void put(std::string_view text);
    void flush();
    // Ends each public call: a writer into a string appends what the call
    // wrote, so the string always holds everything written so far.
    void handOver() {
        if (output_ && used_ != 0) {
            flush();
        }
    }

    std::string* output_ = nullptr;
    Sink sink_;
    std::string buffer_; // used_ bytes of it hold text not yet handed over
    std::size_t used_ = 0;
    Style style_;
    Instants instants_;
    Integers integers_ = Integers::exact;
    LineSeparators lineSeparators_ = LineSeparators::copied;
    std::vector<Level> levels_;
    // The last key of each open object, outermost first, where the levels say;
    // its size only grows, so that storing a key is a plain copy.
    std::string keys_;
    bool afterKey_ = false;
};

// Overloads that let records and containers be written with Writer::field.
inline void write(Writer& w, std::string_view v) {
    w.string(v);
}
inline void write(Writer& w, const std::string& v) {
    w.string(v);
}
inline void write(Writer& w, const char* v) {
    w.string(v);
}
inline void write(Writer& w, bool v) {
    w.boolean(v);
}
inline void write(Writer& w, std::int64_t v) {
    w.integer(v);
}
inline void write(Writer& w, int v) {
    w.integer(v);
}
inline void write(Writer& w, double v) {
    w.number(v);
}
inline void write(Writer& w, Instant v) {
    w.instant(v);
}
inline void write(Writer& w, const Uuid& v) {
    w.uuid(v);
}

template <class T>
void write(Writer& w, const std::vector<T>& values) {
    w.beginArray();
    for (const auto& value : values) {
        write(w, value);
    }
    w.endArray();
}

// One member of an object that writeObject writes: its constant key and its
// value, held by reference for the call. An optional value that is empty
// leaves the member out.
template <Name K, class T>
struct Member {
    static constexpr std::string_view key = K.view();
    const T& value;
};

template <Name K, class T>
Member<K, T> field(const T& value) {
    return {value};
}

// Appends `text` to `output`, growing a large string in whole huge pages
// advised as such before the text goes in: what a writer into a string
// does, for a sink that collects a large text.
void appendGrowing(std::string& output, std::string_view text);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Whether each key sorts after the one before it, byte by byte as unsigned
// values: what key() checks at run time.
template <std::size_t N>
consteval bool ascending(const std::array<std::string_view, N>& keys) {
    for (std::size_t i = 1; i < N; ++i) {
        const std::string_view a = keys[i - 1];
        const std::string_view b = keys[i];
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) {
            ++at;
        }
        const bool after = at < a.size() && at < b.size() ? static_cast<unsigned char>(b[at]) >
                                                                static_cast<unsigned char>(a[at])
                                                          : b.size() > a.size();
        if (!after) {
            return false;
        }
    }
    return true;
}

} // namespace detail

// Writes one object whose keys are constants: `field<"key">(value)` for each
// member, listed in ascending byte order of their keys, which the compiler
// checks (a record that lists them otherwise does not build). Nothing about
// the keys is checked while the program runs.
template <class... Members>
void writeObject(Writer& w, const Members&... members) {
    static_assert(
        detail::ascending(std::array<std::string_view, sizeof...(Members)>{Members::key...}),
        "writeObject lists its members in ascending byte order of their keys, each once");
    w.beginObject();
    const auto writeMember = [&w](const auto& member) {
        using T = std::remove_cvref_t<decltype(member.value)>;
        if constexpr (detail::IsOptional<T>::value) {
            if (!member.value) {
                return;
            }
            w.constantKey(member.key);
            write(w, *member.value);
        } else {
            w.constantKey(member.key);
            write(w, member.value);
        }
    };
    (writeMember(members), ...);
    w.endObject();
}

// A value written by a function of the caller's, as writeObject's member:
// `field<"result">(writtenBy([&](Writer& w) { ... }))`.
template <class F>
struct WrittenBy {
    F write;
};
template <class F>
WrittenBy<F> writtenBy(F f) {
    return {std::move(f)};
}
template <class F>
void write(Writer& w, const WrittenBy<F>& value) {
    value.write(w);
}

// A map keyed by something that is not text (an enumeration, a day) is written
// as a flat array of alternating keys and values: [k1, v1, k2, v2, ...].
template <class Map>
void writeFlatMap(Writer& w, const Map& map) {
    w.beginArray();
    for (const auto& [key, value] : map) {
        write(w, key);
        write(w, value);
    }
    w.endArray();
}

// A map as writeObject's member, written as writeFlatMap writes it.
template <class Map>
struct FlatMap {
    const Map& map;
};
template <class Map>
FlatMap<Map> flatMap(const Map& map) {
    return {map};
}
template <class Map>
void write(Writer& w, const FlatMap<Map>& value) {
    writeFlatMap(w, value.map);
}

// The shortest text that reads back as exactly `value`; whole numbers have no
// fraction. Throws EncodingError for NaN and infinities.
std::string formatNumber(double value);

} // namespace kestrelane::json
