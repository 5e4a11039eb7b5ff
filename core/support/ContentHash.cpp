#include "core/support/ContentHash.h"

#include <xxhash.h>
#if defined(__x86_64__)
// The library's own choice, at run time, among its SSE2, AVX2 and AVX-512
// kernels (the plain functions use what the library was compiled for).
#include <xxh_x86dispatch.h>
#endif

#include <new>

namespace kestrelane {

void ContentHash::FreeState::operator()(XXH3_state_s* state) const noexcept {
    XXH3_freeState(state);
}

ContentHash::ContentHash() : state_(XXH3_createState()) {
    if (!state_) {
        throw std::bad_alloc();
    }
    XXH3_64bits_reset(state_.get());
}

ContentHash::ContentHash(ContentHash&&) noexcept = default;
ContentHash& ContentHash::operator=(ContentHash&&) noexcept = default;
ContentHash::~ContentHash() = default;

void ContentHash::update(std::string_view bytes) {
    // Fails only for no input with a length, which a view never is.
    XXH3_64bits_update(state_.get(), bytes.data(), bytes.size());
}

std::uint64_t ContentHash::value() const {
    return XXH3_64bits_digest(state_.get());
}

std::uint64_t ContentHash::of(std::string_view bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

} // namespace kestrelane
