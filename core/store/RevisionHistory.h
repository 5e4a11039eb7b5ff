#pragma once

#include "core/store/LocalStore.h"

#include <cstdint>
#include <optional>

namespace kestrelane {

// The highest revision that the state file of `store` has had, as far as can
// still be read. Revisions only rise, so a file that loads holds it. A file
// that is missing or does not load gives the highest of what it still shows
// and what its state backups show (a "revision" read alone, in any file that
// is JSON). None when nothing can be read.
//
// A caller about to save on it holds the lock, so that no save comes in
// between.
std::optional<std::int64_t> highestRevisionSoFar(const LocalStore& store);

} // namespace kestrelane
