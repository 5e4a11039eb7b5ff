#pragma once

#include <cstdint>
#include <string_view>

namespace kestrelane::testing {

// The environment variable that replays a random test's run.
inline constexpr std::string_view testSeedVariable = "KESTRELANE_TEST_SEED";

// The seed of a test that draws random numbers: KESTRELANE_TEST_SEED when it
// is set (a decimal number; anything else throws), else a fresh one. Printed
// either way, as "KESTRELANE_TEST_SEED=<seed>", so that a run that failed can
// be replayed with it.
std::uint32_t testSeed();

} // namespace kestrelane::testing
