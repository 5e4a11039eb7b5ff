#include "core/support/Uuid.h"

#include <uuid/uuid.h>

#include <array>
#include <bit>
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

namespace {

// Eight ASCII characters as a word, the first in the lowest byte.
std::uint64_t word(const char* text) {
    std::uint64_t value = 0;
    std::memcpy(&value, text, sizeof value);
    return value;
}

std::uint64_t halfWord(const char* text) {
    std::uint32_t value = 0;
    std::memcpy(&value, text, sizeof value);
    return value;
}

// The eight hex digits of `digits` (the first in the lowest byte) as four
// bytes, the first pair of digits in the lowest; false when any of them is
// not a hex digit. All eight at once: each byte is compared with the bounds
// of the digits and the letters without carrying into its neighbours.
bool hexBytes(std::uint64_t digits, std::uint32_t& bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = ones * 0x80;
    if ((digits & highs) != 0) {
        return false;
    }
    // The high bit of each byte that is at least `bound` (for bytes below 0x80).
    const auto atLeast = [&](std::uint64_t word, unsigned bound) {
        return (word + ones * (0x80 - bound)) & highs;
    };
    const std::uint64_t decimal = atLeast(digits, '0') & ~atLeast(digits, '9' + 1);
    const std::uint64_t lowered = digits | ones * 0x20;
    const std::uint64_t letter = atLeast(lowered, 'a') & ~atLeast(lowered, 'f' + 1);
    if ((decimal | letter) != highs) {
        return false;
    }
    const std::uint64_t nibbles = (digits & ones * 0x0F) + (letter >> 7) * 9;
    std::uint64_t pairs = (nibbles << 4 | nibbles >> 8) & 0x00FF00FF00FF00FFu;
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFu;
    bytes = static_cast<std::uint32_t>(pairs | pairs >> 16);
    return true;
}

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        return std::nullopt;
    }
    Bytes bytes{};
    if constexpr (std::endian::native == std::endian::little) {
        // The 32 digits as four words of eight.
        const char* at = text.data();
        const std::uint64_t words[4] = {word(at), halfWord(at + 9) | halfWord(at + 14) << 32,
                                        halfWord(at + 19) | halfWord(at + 24) << 32, word(at + 28)};
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint32_t four = 0;
            if (!hexBytes(words[i], four)) {
                return std::nullopt;
            }
            std::memcpy(bytes.data() + 4 * i, &four, sizeof four);
        }
    } else {
        std::uint8_t invalid = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint8_t high = hexDigits[static_cast<std::uint8_t>(text[digitOffsets[i]])];
            const std::uint8_t low =
                hexDigits[static_cast<std::uint8_t>(text[digitOffsets[i] + 1])];
            invalid |= high | low;
            bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
        }
        if (invalid & 0x80) {
            return std::nullopt;
        }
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

bool isUuidName(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return false;
    }
    const std::string_view uuid =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const auto parsed = Uuid::parse(uuid);
    return parsed && parsed->text() == uuid;
}

} // namespace kestrelane

std::size_t std::hash<kestrelane::Uuid>::operator()(const kestrelane::Uuid& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
