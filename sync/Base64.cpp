/*
 * Converts bytes to padded base64 and back, refusing any text that is not exactly that form.
 * Encoding takes three bytes at a time as one 24-bit group and emits four 6-bit indices into the
 * alphabet. Decoding reverses this through a table built at compile time from the same alphabet,
 * so the two directions cannot disagree on a character.
 */
#include "sync/Base64.h"

#include <array>
#include <cstdint>

namespace kestrelane {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet maps to -1, which base64Decoded refuses; each alphabet character
// maps to its index.
constexpr std::array<int, 256> makeDecodingTable() {
    std::array<int, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
}

constexpr std::array<int, 256> decodingTable = makeDecodingTable();

} // namespace

std::string base64Encoded(std::string_view bytes) {
    std::string text;
    // Four characters for each started group of three bytes: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
            static_cast<unsigned char>(bytes[i + 2]);
        text += alphabet[group >> 18 & 0x3F];
        text += alphabet[group >> 12 & 0x3F];
        text += alphabet[group >> 6 & 0x3F];
        text += alphabet[group & 0x3F];
    }
    // One or two bytes remain; the missing bytes count as zero. One byte 0x4D gives the group
    // 0x4D0000 and the indices 19 and 16, then "=="; two bytes give three characters and one "=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (rest == 2) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        text += alphabet[group >> 18 & 0x3F];
        text += alphabet[group >> 12 & 0x3F];
        text += rest == 2 ? alphabet[group >> 6 & 0x3F] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::string> base64Decoded(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            int value = 0;
            if (c == '=') {
                // Padding only in the last two places of the last group.
                if (!last || j < 2) {
                    return std::nullopt;
                }
                ++padding;
            } else {
                // A character after "=" is refused, so "=A" ends the decoding even though "A"
                // alone is valid.
                if (padding > 0) {
                    return std::nullopt;
                }
                value = decodingTable[static_cast<unsigned char>(c)];
                if (value < 0) {
                    return std::nullopt;
                }
            }
            // A padding place adds six zero bits, keeping each group 24 bits wide so the shifts
            // below stay the same.
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // Two padding characters leave one byte and one leaves two; the bytes they would fill hold
        // only the zero bits and are dropped.
        bytes += static_cast<char>(group >> 16 & 0xFF);
        if (padding < 2) {
            bytes += static_cast<char>(group >> 8 & 0xFF);
        }
        if (padding < 1) {
            bytes += static_cast<char>(group & 0xFF);
        }
    }
    return bytes;
}

} // namespace kestrelane
