#include "ContentHash.h"

#include <algorithm>
#include <cstring>

namespace kestrelane {

namespace {

constexpr std::uint64_t multiplier = 0xFF51AFD7ED558CCDULL;
constexpr std::uint64_t wordMultiplier = 0xC4CEB9FE1A85EC53ULL;

constexpr std::uint64_t rotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

constexpr std::uint64_t mixWord(std::uint64_t state, std::uint64_t word) {
    return rotateLeft(state ^ (word * wordMultiplier), 29) * multiplier;
}

std::uint64_t finalMix(std::uint64_t value) {
    value ^= value >> 33;
    value *= multiplier;
    value ^= value >> 33;
    value *= wordMultiplier;
    value ^= value >> 33;
    return value;
}

std::uint64_t wordAt(const unsigned char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8); // little-endian order on this platform
    return word;
}

} // namespace

void ContentHash::consume(const unsigned char* block) {
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        state_[lane] = mixWord(state_[lane], wordAt(block + 8 * lane));
    }
}

void ContentHash::update(std::string_view bytes) {
    length_ += bytes.size();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    if (pendingBytes_ != 0) {
        const std::size_t taken = std::min(size, blockSize - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, data, taken);
        pendingBytes_ += taken;
        data += taken;
        size -= taken;
        if (pendingBytes_ < blockSize) {
            return;
        }
        consume(pending_.data());
        pendingBytes_ = 0;
    }
    for (; size >= blockSize; data += blockSize, size -= blockSize) {
        consume(data);
    }
    std::memcpy(pending_.data(), data, size);
    pendingBytes_ = size;
}

std::uint64_t ContentHash::value() const {
    std::array<std::uint64_t, lanes> state = state_;
    if (pendingBytes_ != 0) {
        // The unfinished block, padded with zero bytes (the length tells
        // them from real ones).
        std::array<unsigned char, blockSize> block{};
        std::memcpy(block.data(), pending_.data(), pendingBytes_);
        for (std::size_t lane = 0; 8 * lane < pendingBytes_; ++lane) {
            state[lane] = mixWord(state[lane], wordAt(block.data() + 8 * lane));
        }
    }
    std::uint64_t combined = length_;
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        combined = mixWord(combined, state[lane]);
    }
    return finalMix(combined);
}

} // namespace kestrelane
