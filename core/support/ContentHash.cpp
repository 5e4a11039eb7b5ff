#include "ContentHash.h"

#include <cstring>

namespace kestrelane {

namespace {

constexpr std::uint64_t multiplier = 0xFF51AFD7ED558CCDULL;
constexpr std::uint64_t wordMultiplier = 0xC4CEB9FE1A85EC53ULL;

constexpr std::uint64_t rotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

std::uint64_t finalMix(std::uint64_t value) {
    value ^= value >> 33;
    value *= multiplier;
    value ^= value >> 33;
    value *= wordMultiplier;
    value ^= value >> 33;
    return value;
}

} // namespace

void ContentHash::consume(std::uint64_t word) {
    state_ = rotateLeft(state_ ^ (word * wordMultiplier), 29) * multiplier;
}

void ContentHash::update(std::string_view bytes) {
    length_ += bytes.size();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    while (pendingBytes_ != 0 && size != 0) {
        pending_ |= static_cast<std::uint64_t>(*data++) << (8 * pendingBytes_);
        --size;
        if (++pendingBytes_ == 8) {
            consume(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    for (; size >= 8; data += 8, size -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data, 8); // little-endian order, like the pending bytes
        consume(word);
    }
    for (; size != 0; ++data, --size) {
        pending_ |= static_cast<std::uint64_t>(*data) << (8 * pendingBytes_++);
    }
}

std::uint64_t ContentHash::value() const {
    std::uint64_t state = state_;
    if (pendingBytes_ != 0) {
        state = rotateLeft(state ^ (pending_ * wordMultiplier), 29) * multiplier;
    }
    return finalMix(state ^ length_);
}

} // namespace kestrelane
