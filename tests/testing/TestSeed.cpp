/*
 * Chooses the seed of a randomised test: parsed from the named environment variable when it is
 * present, drawn from std::random_device otherwise, and printed on standard output either way.
 */
#include "tests/testing/TestSeed.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>

namespace kestrelane::testing {

std::uint32_t testSeed() {
    std::uint32_t seed = 0;
    const std::string name(testSeedVariable);
    if (const char* given = std::getenv(name.c_str()); given != nullptr) {
        const std::string_view text(given);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
        // from_chars takes no sign, space or base prefix, so "-1", " 7", "7x", "0x10", an empty
        // value and 4294967296 (above the range) all throw.
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            throw std::invalid_argument(name + " must be a decimal number below 2^32, not \"" +
                                        std::string(text) + "\"");
        }
    } else {
        seed = std::random_device{}();
    }
    std::cout << "Random seed: " << name << "=" << seed << std::endl;
    return seed;
}

} // namespace kestrelane::testing
