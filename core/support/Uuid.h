#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// A 128-bit identifier. Written as upper-case hyphenated text (8-4-4-4-12 hex
// digits); read from that 36-character form in either case and nothing else.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default; // the nil UUID
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A new random (version 4) UUID.
    static Uuid random();
    // The 36-character hyphenated form, hex digits in either case; anything
    // else (braces, missing hyphens, surrounding space) gives no value.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const; // upper case, as stored and shown
    // The same upper-case text without allocating, for writers of many identifiers.
    std::array<char, 36> textCharacters() const;
    std::string lowerText() const; // lower case, for device identities and record names
    const Bytes& bytes() const { return bytes_; }

    constexpr auto operator<=>(const Uuid&) const = default;

private:
    Bytes bytes_{};
};

// Whether `name` is `prefix`, a UUID in its upper-case text, then `suffix`:
// the names the programs give the files they make ("state-<UUID>.json").
bool isUuidName(std::string_view name, std::string_view prefix, std::string_view suffix);

} // namespace kestrelane

template <>
struct std::hash<kestrelane::Uuid> {
    std::size_t operator()(const kestrelane::Uuid& uuid) const noexcept;
};
