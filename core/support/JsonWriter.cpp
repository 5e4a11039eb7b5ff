#include "core/support/JsonWriter.h"

#include "core/support/Memory.h"
#include "core/support/Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kestrelane::json {

namespace {

// Text is gathered in a buffer and handed on when it is full, or, for a
// string, at the end of every call (so a small buffer does). The buffer grows
// only for a piece larger than itself.
constexpr std::size_t chunkSize = 64 * 1024;
constexpr std::size_t stringBufferSize = 4 * 1024;

// Texts up to this size that need no escaping are copied in one piece.
constexpr std::size_t shortText = 512;

constexpr std::uint64_t everyByte(std::uint8_t byte) {
    return 0x0101010101010101ULL * byte;
}

// The high bit of each of the eight bytes that is a control character, a
// quote or a backslash: the bytes that need escaping. Exact as a whole (it is
// non-zero exactly when such a byte is present). Bytes from 0x80 up are never
// flagged: they are copied as they are once the text is known to be UTF-8.
inline std::uint64_t escapeBits(std::uint64_t word) {
    const std::uint64_t quote = word ^ everyByte('"');
    const std::uint64_t backslash = word ^ everyByte('\\');
    const std::uint64_t control = (word - everyByte(0x20)) & ~word;
    const std::uint64_t isQuote = (quote - everyByte(0x01)) & ~quote;
    const std::uint64_t isBackslash = (backslash - everyByte(0x01)) & ~backslash;
    return (control | isQuote | isBackslash) & everyByte(0x80);
}

inline bool needsEscaping(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// A word made only of bytes of a text of 1 to 8 bytes, each of them present at
// least once: enough to tell whether any of them needs escaping or is not
// ASCII, without a loop over the bytes.
inline std::uint64_t wordOfShortText(const char* data, std::size_t size) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (size >= 4) {
        std::uint32_t first;
        std::uint32_t last;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        low = first;
        high = last;
    } else {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(data[i]));
        };
        low = byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16 | byte(0) << 24;
        high = low;
    }
    return low | high << 32;
}

// Where the next U+0085 (C2 85), U+2028 (E2 80 A8) or U+2029 (E2 80 A9)
// starts in the UTF-8 `text`; npos when none does. Runs of ASCII are passed
// eight bytes at a time.
std::size_t nextLineSeparator(std::string_view text) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if ((word & everyByte(0x80)) == 0) {
                i += 8;
                continue;
            }
        }
        const auto byte = [&](std::size_t at) {
            return at < size ? static_cast<unsigned char>(text[at]) : 0;
        };
        const unsigned char c = byte(i);
        if ((c == 0xC2 && byte(i + 1) == 0x85) ||
            (c == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9))) {
            return i;
        }
        ++i;
    }
    return std::string_view::npos;
}

// Checks that the text is UTF-8 (plain ASCII, the common case, needs no closer
// look) and tells whether any byte of it needs escaping, in one pass; with
// `lineSeparatorsEscaped`, a line separator needs it too.
inline bool checkText(std::string_view text, bool lineSeparatorsEscaped) {
    std::uint64_t high = 0;
    std::uint64_t escapes = 0;
    const std::size_t size = text.size();
    if (size >= 8) {
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            high |= word;
            escapes |= escapeBits(word);
        }
        if (i < size) {
            // The last eight bytes, some of them seen already.
            std::uint64_t word;
            std::memcpy(&word, text.data() + size - 8, 8);
            high |= word;
            escapes |= escapeBits(word);
        }
    } else if (size != 0) {
        const std::uint64_t word = wordOfShortText(text.data(), size);
        high = word;
        escapes = escapeBits(word);
    }
    if ((high & everyByte(0x80)) != 0) {
        if (!isValidUtf8(text)) {
            throw EncodingError("Text that is not valid UTF-8 cannot be written as JSON.");
        }
        if (lineSeparatorsEscaped && nextLineSeparator(text) != std::string_view::npos) {
            return true;
        }
    }
    return escapes != 0;
}

// Copies between one and two `Piece`s' worth of bytes as two pieces, which
// overlap unless the size is exactly two pieces.
template <class Piece>
inline void copyTwoPieces(char* to, const char* from, std::size_t size) {
    Piece head;
    Piece tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// Most pieces of a document are a few bytes long: copy those without a call.
inline char* copyBytes(char* to, std::string_view text) {
    const std::size_t size = text.size();
    const char* from = text.data();
    if (size >= 8 && size <= 16) {
        copyTwoPieces<std::uint64_t>(to, from, size);
    } else if (size >= 4 && size < 8) {
        copyTwoPieces<std::uint32_t>(to, from, size);
    } else if (size != 0 && size < 4) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    } else if (size != 0) {
        std::memcpy(to, from, size);
    }
    return to + size;
}

// Whether `name` sorts after `last`, byte by byte as unsigned values (the
// order of std::string_view's comparison); keys mostly differ at the start.
inline bool sortsAfter(std::string_view name, std::string_view last) {
    const std::size_t common = std::min(name.size(), last.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(name[i]);
        const auto b = static_cast<unsigned char>(last[i]);
        if (a != b) {
            return a > b;
        }
    }
    return name.size() > last.size();
}

// The longest text formatNumberInto writes.
constexpr std::size_t numberSize = 32;

constexpr std::uint64_t powersOfTen[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};

// The shortest text of a number that is not whole, of magnitude from 2^24 to
// 2^34 (the instants of the state file, seconds since 2001, lie there for
// centuries around now), as the general formatter writes it, without it:
// those numbers are written in fixed notation with the fewest fraction
// digits that read back as the same double, and among those the closest.
// Returns none for a number it leaves to the general formatter.
//
// A double of that magnitude is M / 2^s with M in [2^52, 2^53) and s in
// [19, 28]; any decimal closer to it than half the gap to its neighbours,
// 2^-(s+1), reads back as it (exactly half: when M is even). With k fraction
// digits the nearest candidate is n = round(M * 10^k / 2^s), and it qualifies
// when twice its distance, in units of 2^-s, is below 10^k. The smallest
// such k gives the shortest text; k = 9 always qualifies. Left out: M = 2^52,
// whose lower neighbour is nearer, and an exact tie between two candidates.
//
// M * 10^k is worked out exactly in two 64-bit parts: with M = H * 2^s + L,
// it is H * 10^k * 2^s + L * 10^k, where H * 10^k < 2^64 and L * 10^k < 2^58.
char* formatFixedShortest(char* at, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto exponent = static_cast<int>(bits >> 52 & 0x7FF) - 1023;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent < 24 || exponent >= 34 || fraction == 0) {
        return nullptr;
    }
    const std::uint64_t mantissa = fraction | std::uint64_t{1} << 52;
    const int shift = 52 - exponent;
    const std::uint64_t unit = std::uint64_t{1} << shift;
    const std::uint64_t half = unit >> 1;
    const std::uint64_t high = mantissa >> shift;
    const std::uint64_t low = mantissa & (unit - 1);
    for (int digits = 1; digits <= 9; ++digits) {
        const std::uint64_t limit = powersOfTen[digits];
        const std::uint64_t lowScaled = low * limit;
        const std::uint64_t rest = lowScaled & (unit - 1);
        if (rest == half) {
            return nullptr;
        }
        const bool up = rest > half;
        const std::uint64_t distance = up ? unit - rest : rest;
        if (2 * distance < limit || (2 * distance == limit && (mantissa & 1) == 0)) {
            const std::uint64_t candidate = high * limit + (lowScaled >> shift) + (up ? 1 : 0);
            if (value < 0) {
                *at++ = '-';
            }
            at = std::to_chars(at, at + numberSize, candidate / limit).ptr;
            *at++ = '.';
            std::uint64_t fractionDigits = candidate % limit;
            for (int i = digits - 1; i >= 0; --i) {
                at[i] = static_cast<char>('0' + fractionDigits % 10);
                fractionDigits /= 10;
            }
            return at + digits;
        }
    }
    return nullptr;
}

// Writes the number's JSON text at `at` and returns its end.
char* formatNumberInto(char* at, double value) {
    if (!std::isfinite(value)) {
        throw EncodingError("A number that is not finite cannot be written as JSON.");
    }
    // Whole numbers below 2^53 print as plain integers, never with an exponent.
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) {
        return std::to_chars(at, at + numberSize, static_cast<long long>(value)).ptr;
    }
    if (char* end = formatFixedShortest(at, value)) {
        return end;
    }
    return std::to_chars(at, at + numberSize, value).ptr;
}

} // namespace

// A large string is grown here rather than by the append: the new block is
// advised for huge pages before the text is copied into it, which makes
// growing a document-sized string several times cheaper than touching fresh
// memory page by page. From the size of one huge page on, blocks are whole
// huge pages.
void appendGrowing(std::string& output, std::string_view text) {
    constexpr std::size_t hugePage = 2 * 1024 * 1024;
    const std::size_t needed = output.size() + text.size();
    if (needed > output.capacity() && needed >= hugePage) {
        std::string larger;
        const std::size_t wanted = std::max(needed, 2 * output.capacity());
        larger.reserve((wanted + hugePage - 1) / hugePage * hugePage);
        adviseHugePages(larger.data(), larger.capacity());
        larger.append(output);
        output.swap(larger);
    }
    output.append(text);
}

std::string formatNumber(double value) {
    char text[numberSize];
    return std::string(text, formatNumberInto(text, value));
}

Writer::Writer(std::string& output, Style style, Instants instants)
    : output_(&output), buffer_(stringBufferSize, '\0'), style_(style), instants_(instants) {}

Writer::Writer(Sink sink, Style style, Instants instants)
    : sink_(std::move(sink)), buffer_(chunkSize, '\0'), style_(style), instants_(instants) {}

void Writer::flush() {
    const std::string_view text(buffer_.data(), used_);
    used_ = 0;
    if (output_) {
        appendGrowing(*output_, text);
    } else {
        sink_(text);
    }
}

inline char* Writer::reserve(std::size_t size) {
    if (buffer_.size() - used_ < size) {
        if (used_ != 0) {
            flush();
        }
        if (buffer_.size() < size) {
            buffer_.resize(size);
        }
    }
    return buffer_.data() + used_;
}

void Writer::put(std::string_view text) {
    if (text.size() <= buffer_.size() - used_) {
        commit(copyBytes(buffer_.data() + used_, text));
        return;
    }
    if (used_ != 0) {
        flush();
    }
    if (text.size() >= buffer_.size()) {
        if (output_) {
            appendGrowing(*output_, text);
        } else {
            sink_(text);
        }
        return;
    }
    commit(copyBytes(buffer_.data(), text));
}

void Writer::finish() {
    if (!levels_.empty() || afterKey_) {
        throw std::logic_error("JSON writer finished inside an unclosed value");
    }
    if (used_ != 0) {
        flush();
    }
}

inline std::size_t Writer::separatorSize() const {
    return style_ == Style::pretty ? 2 + 2 * levels_.size() : 1;
}

inline char* Writer::newline(char* at) const {
    if (style_ == Style::pretty) {
        *at++ = '\n';
        static constexpr std::string_view spaces = "                                ";
        const std::size_t indent = 2 * levels_.size();
        if (indent <= spaces.size()) {
            return copyBytes(at, spaces.substr(0, indent));
        }
        std::memset(at, ' ', indent);
        at += indent;
    }
    return at;
}

inline std::size_t Writer::nextKeyStart() const {
    return levels_.empty() ? 0 : levels_.back().keyStart + levels_.back().keySize;
}

inline char* Writer::separate(char* at) {
    if (afterKey_) {
        afterKey_ = false;
        return at;
    }
    if (levels_.empty()) {
        return at;
    }
    Level& level = levels_.back();
    if (level.isObject) {
        throw std::logic_error("JSON writer: a value inside an object needs a key");
    }
    if (!level.empty) {
        *at++ = ',';
    }
    level.empty = false;
    return newline(at);
}

void Writer::key(std::string_view name) {
    if (levels_.empty() || !levels_.back().isObject || afterKey_) {
        throw std::logic_error("JSON writer: a key outside an object");
    }
    Level& level = levels_.back();
    if (!level.empty &&
        !sortsAfter(name, std::string_view(keys_.data() + level.keyStart, level.keySize))) {
        throw std::logic_error("JSON writer: keys out of order: " + std::string(name));
    }
    const bool escapes = checkText(name, lineSeparators_ == LineSeparators::escaped);
    const std::string_view separator = style_ == Style::pretty ? " : " : ":";
    char* at = reserve(1 + separatorSize() + (escapes ? 0 : name.size() + 2 + separator.size()));
    if (!level.empty) {
        *at++ = ',';
    }
    level.empty = false;
    if (keys_.size() < level.keyStart + name.size()) {
        keys_.resize(2 * (level.keyStart + name.size()));
    }
    copyBytes(keys_.data() + level.keyStart, name);
    level.keySize = name.size();
    at = newline(at);
    if (escapes) {
        commit(at);
        putQuoted(name);
        put(separator);
    } else {
        *at++ = '"';
        at = copyBytes(at, name);
        *at++ = '"';
        commit(copyBytes(at, separator));
    }
    afterKey_ = true;
    handOver();
}

void Writer::constantKey(std::string_view name) {
    // The compiler checked the key's form and its place; the object's levels
    // keep no key (no key() call can follow in an object writeObject writes).
    Level& level = levels_.back();
    const std::string_view separator = style_ == Style::pretty ? " : " : ":";
    char* at = reserve(1 + separatorSize() + name.size() + 2 + separator.size());
    if (!level.empty) {
        *at++ = ',';
    }
    level.empty = false;
    at = newline(at);
    *at++ = '"';
    at = copyBytes(at, name);
    *at++ = '"';
    commit(copyBytes(at, separator));
    afterKey_ = true;
    handOver();
}

void Writer::elementsAsWritten(std::size_t size, Style style, std::size_t depth,
                               const std::function<void(const Piece&)>& feed) {
    if (levels_.empty() || levels_.back().isObject || afterKey_) {
        throw std::logic_error("JSON writer: elements outside an array");
    }
    if (size == 0) {
        return; // none, wherever they were written
    }
    if (style != style_ || depth != levels_.size()) {
        throw std::logic_error("JSON writer: elements written for another place");
    }
    commit(separate(reserve(separatorSize())));
    feed([this](std::string_view piece) { put(piece); });
    handOver();
}

void Writer::elementsAsWritten(std::string_view text, Style style, std::size_t depth) {
    elementsAsWritten(text.size(), style, depth, [text](const Piece& piece) { piece(text); });
}

void Writer::beginObject() {
    char* at = separate(reserve(separatorSize() + 1));
    *at++ = '{';
    commit(at);
    levels_.push_back({true, true, nextKeyStart(), 0});
    handOver();
}

void Writer::endObject() {
    if (levels_.empty() || !levels_.back().isObject || afterKey_) {
        throw std::logic_error("JSON writer: unbalanced object");
    }
    const Level level = levels_.back();
    levels_.pop_back();
    char* at = reserve(separatorSize() + 1);
    if (!level.empty) {
        at = newline(at);
    }
    *at++ = '}';
    commit(at);
    handOver();
}

void Writer::beginArray() {
    char* at = separate(reserve(separatorSize() + 1));
    *at++ = '[';
    commit(at);
    levels_.push_back({false, true, nextKeyStart(), 0});
    handOver();
}

void Writer::endArray() {
    if (levels_.empty() || levels_.back().isObject) {
        throw std::logic_error("JSON writer: unbalanced array");
    }
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    char* at = reserve(separatorSize() + 1);
    if (!empty) {
        at = newline(at);
    }
    *at++ = ']';
    commit(at);
    handOver();
}

void Writer::string(std::string_view text) {
    // Before anything is written.
    const bool escapes = checkText(text, lineSeparators_ == LineSeparators::escaped);
    if (!escapes && text.size() <= shortText) {
        char* at = separate(reserve(separatorSize() + text.size() + 2));
        *at++ = '"';
        at = copyBytes(at, text);
        *at++ = '"';
        commit(at);
    } else {
        commit(separate(reserve(separatorSize())));
        putQuoted(text);
    }
    handOver();
}

void Writer::putQuoted(std::string_view text) {
    put("\"");
    if (lineSeparators_ == LineSeparators::escaped) {
        for (std::size_t at; (at = nextLineSeparator(text)) != std::string_view::npos;) {
            putEscaped(text.substr(0, at));
            const bool nextLine = text[at] == '\xC2';
            put(nextLine ? "\\u0085" : text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029");
            text.remove_prefix(at + (nextLine ? 2 : 3));
        }
    }
    putEscaped(text);
    put("\"");
}

// Writes `text` with the escapes RFC 8259 requires, without the quotes.
void Writer::putEscaped(std::string_view text) {
    const char* const end = text.data() + text.size();
    const char* next = text.data();
    while (next < end) {
        // Copy the longest run that needs no escaping, eight bytes at a time.
        const char* run = next;
        while (end - next >= 8) {
            std::uint64_t word;
            std::memcpy(&word, next, 8);
            if (escapeBits(word) != 0) {
                break;
            }
            next += 8;
        }
        while (next < end && !needsEscaping(static_cast<unsigned char>(*next))) {
            ++next;
        }
        put(std::string_view(run, static_cast<std::size_t>(next - run)));
        if (next == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*next++);
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        case '\b':
            put("\\b");
            break;
        case '\f':
            put("\\f");
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0x0F]};
            put(std::string_view(escaped, sizeof escaped));
        }
        }
    }
}

void Writer::boolean(bool value) {
    char* at = separate(reserve(separatorSize() + 5));
    commit(copyBytes(at, value ? std::string_view("true") : std::string_view("false")));
    handOver();
}

void Writer::integer(std::int64_t value) {
    if (integers_ == Integers::asDoubles) {
        number(static_cast<double>(value));
        return;
    }
    constexpr std::size_t digits = 20; // -9223372036854775808
    char* at = separate(reserve(separatorSize() + digits));
    commit(std::to_chars(at, at + digits, value).ptr);
    handOver();
}

void Writer::number(double value) {
    char text[numberSize];
    // Formatted first: a number that cannot be written changes nothing.
    const std::string_view formatted(
        text, static_cast<std::size_t>(formatNumberInto(text, value) - text));
    char* at = separate(reserve(separatorSize() + formatted.size()));
    commit(copyBytes(at, formatted));
    handOver();
}

void Writer::null() {
    char* at = separate(reserve(separatorSize() + 4));
    commit(copyBytes(at, "null"));
    handOver();
}

void Writer::instant(Instant value) {
    if (instants_ == Instants::referenceSeconds) {
        number(value.secondsSinceReferenceDate());
        return;
    }
    const auto text = iso8601(value);
    if (!text) {
        throw EncodingError(
            "A date outside the years 1 to 9999 cannot be written as ISO 8601 text.");
    }
    string(*text);
}

void Writer::uuid(const Uuid& value) {
    const auto text = value.textCharacters();
    char* at = separate(reserve(separatorSize() + text.size() + 2));
    *at++ = '"';
    at = copyBytes(at, std::string_view(text.data(), text.size()));
    *at++ = '"';
    commit(at);
    handOver();
}

} // namespace kestrelane::json
