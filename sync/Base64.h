#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// Standard base64 with padding (RFC 4648, section 4), the JSON form of bytes.
std::string base64Encoded(std::string_view bytes);
// None for text that is not padded base64 of that alphabet (white space and
// line breaks included).
std::optional<std::string> base64Decoded(std::string_view text);

} // namespace kestrelane
