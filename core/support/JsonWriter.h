#pragma once

#include "core/support/Error.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane::json {

// Streams JSON text without building a tree. Object keys must be given in
// ascending byte order (each record writes its keys sorted), which the writer
// checks, so every document it produces has sorted keys at every level.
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

    // Field helpers: key then value.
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

// The shortest text that reads back as exactly `value`; whole numbers have no
// fraction. Throws EncodingError for NaN and infinities.
std::string formatNumber(double value);

} // namespace kestrelane::json
