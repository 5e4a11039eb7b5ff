#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrelane::testing {

// A hosts file of `lines` lines in the style of the published ad-blocking
// lists people install: a commented header with the usual local names, then
// "0.0.0.0 <name>" lines of varied length in commented sections, with blank
// lines between them; about 34 bytes a line. Every line ends with
// `lineBreak`. The same arguments give the same bytes.
std::string publishedHostsList(std::size_t lines, std::string_view lineBreak = "\n");

} // namespace kestrelane::testing
