#pragma once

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
    void consume(std::uint64_t word);

    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
    std::uint64_t length_ = 0;
    std::uint64_t pending_ = 0; // bytes of an unfinished word, lowest first
    unsigned pendingBytes_ = 0;
};

} // namespace kestrelane
