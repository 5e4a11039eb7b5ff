/*
 * Text helpers for UTF-8 strings: trimming Unicode white space, strict UTF-8 validation, ASCII
 * lower-casing, quoting a short excerpt in a message, and formatting minutes as hours and minutes.
 * decodeAt and isContinuation let trimming step by whole code points from either end; decodeAt
 * checks only that enough bytes remain, so trimming relies on its input already being valid.
 * shownExcerpt runs isValidUtf8 over the whole text to choose whether bytes above 0x7F are copied
 * or escaped.
 */
#include "core/support/Text.h"

#include <cstdint>
#include <cstring>

namespace kestrelane {

namespace {

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the code point that starts at `index`; sets `length` to its byte count.
char32_t decodeAt(std::string_view text, std::size_t index, std::size_t& length) {
    const auto lead = static_cast<std::uint8_t>(text[index]);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    // The lead byte gives the length: 0xE2 gives 3, and 0x7F >> 3 = 0x0F keeps its four payload
    // bits. A sequence cut short by the end of the text yields U+FFFD with length 1, which is not
    // white space, so trimming stops there.
    const std::size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (index + count > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    // Bytes E2 80 83: 0x2, then 0x2 << 6 | 0x00 = 0x80, then 0x80 << 6 | 0x03 = 0x2003, a space in
    // the range isWhiteSpace accepts.
    char32_t value = lead & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) {
        value = value << 6 | (static_cast<std::uint8_t>(text[index + i]) & 0x3F);
    }
    length = count;
    return value;
}

bool isContinuation(char c) {
    return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}

} // namespace

std::string_view trimmedWhitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!isWhiteSpace(decodeAt(text, begin, length))) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    // Steps back over continuation bytes to the lead byte of the last code point, never below
    // begin, then decodes forward from there.
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && isContinuation(text[start])) {
            --start;
        }
        std::size_t length = 0;
        if (!isWhiteSpace(decodeAt(text, start, length))) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool isValidUtf8(std::string_view text) {
    const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = byte + text.size();
    while (byte < end) {
        // ASCII eight bytes at a time: most text is.
        while (end - byte >= 8) {
            std::uint64_t block = 0;
            std::memcpy(&block, byte, sizeof block);
            // A set high bit in any of the eight bytes leaves the fast path; memcpy reads the
            // block without needing alignment.
            if ((block & 0x8080808080808080u) != 0) {
                break;
            }
            byte += 8;
        }
        if (byte == end) {
            break;
        }
        const unsigned lead = *byte;
        if (lead < 0x80) {
            ++byte;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and
        // code points above U+10FFFF (RFC 3629, table 3-7 of Unicode).
        std::size_t length = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 the second byte must be at least A0 (no overlong form); after ED at most 9F
            // (no surrogate). After F0 it must be at least 90, after F4 at most 8F (nothing above
            // U+10FFFF).
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // C0, C1, F5 to FF and stray continuation bytes can never lead a sequence.
            return false;
        }
        // The length is checked before byte[1] or later bytes are read, so a sequence cut off at
        // the end is refused, not read past.
        if (static_cast<std::size_t>(end - byte) < length || byte[1] < low || byte[1] > high) {
            return false;
        }
        for (std::size_t i = 2; i < length; ++i) {
            if (byte[i] < 0x80 || byte[i] > 0xBF) {
                return false;
            }
        }
        byte += length;
    }
    return true;
}

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string shownExcerpt(std::string_view text, std::size_t limit) {
    constexpr char hex[] = "0123456789ABCDEF";
    const bool utf8 = isValidUtf8(text);
    std::string shown;
    std::size_t i = 0;
    // The limit is tested before each byte, so a four-character escape can carry the excerpt a
    // little past it.
    for (; i < text.size() && shown.size() < limit; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && !utf8)) {
            shown += {'\\', 'x', hex[c >> 4], hex[c & 15]};
        } else {
            shown += static_cast<char>(c);
        }
    }
    // Only valid UTF-8 is copied raw, so only then can a character be left half-copied and need
    // finishing.
    while (utf8 && i < text.size() && isContinuation(text[i])) {
        shown += text[i++]; // the rest of a character begun above
    }
    if (i < text.size()) {
        shown += "...";
    }
    return shown;
}

bool isBlank(std::string_view text) {
    return trimmedWhitespace(text).empty();
}

// 135 minutes gives "2h 15m".
std::string hoursAndMinutes(std::int64_t minutes) {
    return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
}

} // namespace kestrelane
