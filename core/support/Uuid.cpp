#include "Uuid.h"

#include <uuid/uuid.h>

#include <array>
#include <cstring>

namespace kestrelane {

Uuid Uuid::random() {
    Bytes bytes;
    uuid_generate_random(bytes.data());
    return Uuid(bytes);
}

namespace {

// Each byte's value as a hex digit, or 0x80 for a byte that is not one: a
// table instead of branches, since documents hold hundreds of thousands of
// identifiers whose digits a branch predictor cannot guess.
constexpr std::array<std::uint8_t, 256> hexDigits = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(0x80);
    for (int c = 0; c < 10; ++c) {
        table['0' + c] = static_cast<std::uint8_t>(c);
    }
    for (int c = 0; c < 6; ++c) {
        table['a' + c] = static_cast<std::uint8_t>(10 + c);
        table['A' + c] = static_cast<std::uint8_t>(10 + c);
    }
    return table;
}();

// Where each byte's two digits start in the 8-4-4-4-12 form.
constexpr std::array<std::size_t, 16> digitOffsets{0,  2,  4,  6,  9,  11, 14, 16,
                                                   19, 21, 24, 26, 28, 30, 32, 34};

// The two hex digits of every byte value.
using DigitPairs = std::array<std::array<char, 2>, 256>;

constexpr DigitPairs digitPairs(const char* digits) {
    DigitPairs pairs{};
    for (std::size_t byte = 0; byte < pairs.size(); ++byte) {
        pairs[byte] = {digits[byte >> 4], digits[byte & 0x0F]};
    }
    return pairs;
}

constexpr DigitPairs upperDigits = digitPairs("0123456789ABCDEF");
constexpr DigitPairs lowerDigits = digitPairs("0123456789abcdef");

std::array<char, 36> format(const Uuid::Bytes& bytes, const DigitPairs& digits) {
    std::array<char, 36> text;
    text[8] = text[13] = text[18] = text[23] = '-';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::memcpy(text.data() + digitOffsets[i], digits[bytes[i]].data(), 2);
    }
    return text;
}

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        return std::nullopt;
    }
    Bytes bytes{};
    std::uint8_t invalid = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t high = hexDigits[static_cast<std::uint8_t>(text[digitOffsets[i]])];
        const std::uint8_t low = hexDigits[static_cast<std::uint8_t>(text[digitOffsets[i] + 1])];
        invalid |= high | low;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (invalid & 0x80) {
        return std::nullopt;
    }
    return Uuid(bytes);
}

std::array<char, 36> Uuid::textCharacters() const {
    return format(bytes_, upperDigits);
}

std::string Uuid::text() const {
    const auto characters = textCharacters();
    return std::string(characters.data(), characters.size());
}

std::string Uuid::lowerText() const {
    const auto characters = format(bytes_, lowerDigits);
    return std::string(characters.data(), characters.size());
}

} // namespace kestrelane

std::size_t std::hash<kestrelane::Uuid>::operator()(const kestrelane::Uuid& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
