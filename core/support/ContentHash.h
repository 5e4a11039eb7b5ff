#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrelane {

// A fast 64-bit fingerprint of a byte stream, for telling whether a file still
// holds the bytes read or written before. The value depends only on the bytes,
// not on how they were split into updates. Not a defence against tampering:
// whoever can write the file can change what it says anyway.
class ContentHash {
public:
    void update(std::string_view bytes);
    std::uint64_t value() const;

private:
    // Four independent lanes, each taking every fourth 8-byte word, so that
    // the multiplications of neighbouring words overlap in the processor.
    static constexpr std::size_t lanes = 4;
    static constexpr std::size_t blockSize = 8 * lanes;

    void consume(const unsigned char* block);

    std::array<std::uint64_t, lanes> state_ = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL,
                                               0x165667B19E3779F9ULL, 0x27D4EB2F165667C5ULL};
    std::uint64_t length_ = 0;
    std::array<unsigned char, blockSize> pending_{}; // the bytes of an unfinished block
    std::size_t pendingBytes_ = 0;
};

} // namespace kestrelane
