#pragma once

// Shared by the JSON reader's own source files; nothing else includes it.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrelane::json::detail {

// The texts of the reader's errors; `context` is the key the value was read
// from (empty at the root).
std::string expectedMessage(std::string_view expectation, std::string_view context);
std::string unknownTextMessage(std::string_view text, std::string_view context);
std::string missingKeyMessage(std::string_view key, std::string_view context);

// Throws the SyntaxError of the full parse when `text` is not valid JSON (or
// nests deeper than `maxDepth`); returns when it is. `padded` tells whether
// `padding` readable bytes follow the text.
void checkSyntax(std::string_view text, bool padded, std::size_t maxDepth);

// The SyntaxError for a parser error code that the full parse did not confirm.
[[noreturn]] void throwSyntaxError(int errorCode);

} // namespace kestrelane::json::detail
