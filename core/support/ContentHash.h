#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

struct XXH3_state_s;

namespace kestrelane {

// A fast 64-bit fingerprint of a byte stream, for telling whether a file still
// holds the bytes read or written before: XXH3 (libxxhash), on the widest
// vector instructions the processor has. The value depends only on the bytes,
// not on how they were split into updates, so a file hashed whole and one
// hashed as it is written or read in pieces compare. Not a defence against
// tampering: whoever can write the file can change what it says anyway.
class ContentHash {
public:
    ContentHash();
    ContentHash(ContentHash&&) noexcept;
    ContentHash& operator=(ContentHash&&) noexcept;
    ~ContentHash();

    void update(std::string_view bytes);
    std::uint64_t value() const;

    // The value of `bytes` taken whole, in one call.
    static std::uint64_t of(std::string_view bytes);

private:
    struct FreeState {
        void operator()(XXH3_state_s* state) const noexcept;
    };
    std::unique_ptr<XXH3_state_s, FreeState> state_;
};

} // namespace kestrelane
