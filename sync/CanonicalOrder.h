#pragma once

#include <compare>
#include <string_view>

namespace kestrelane {

// Orders two UTF-8 texts by Unicode scalar value, canonically equivalent texts
// (a precomposed letter and its decomposed form) being equal. ASCII texts, the
// usual device identifiers, compare byte by byte.
std::strong_ordering compareCanonically(std::string_view a, std::string_view b);

} // namespace kestrelane
