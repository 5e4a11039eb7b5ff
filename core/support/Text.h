#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelane {

// Trims Unicode white space and line breaks (the full White_Space property:
// tab, line feed to carriage return, space, U+0085, no-break space, the
// typographic spaces, line and paragraph separators, ideographic space) from
// both ends. The input must be valid UTF-8.
std::string_view trimmedWhitespace(std::string_view text);

// Whether the text holds nothing but that white space: a task's title that is
// blank is refused, and the editors offer no save or add for one.
bool isBlank(std::string_view text);

// True when every byte sequence is well-formed UTF-8 (no overlong forms,
// surrogates or code points above U+10FFFF).
bool isValidUtf8(std::string_view text);

// Lower-cases A-Z only; every other byte is kept.
std::string asciiLowercased(std::string_view text);

// `text` as it may be quoted in a one-line message: control characters, and
// every byte of text that is not UTF-8, written as "\xNN"; cut (at the start
// of a character, followed by "...") once more than `limit` bytes are shown.
std::string shownExcerpt(std::string_view text, std::size_t limit);

// "1h 30m": whole hours (toward zero), "h ", the remaining minutes, "m"; in
// plain decimal digits.
std::string hoursAndMinutes(std::int64_t minutes);

} // namespace kestrelane
