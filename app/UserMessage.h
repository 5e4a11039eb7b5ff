#pragma once

#include <exception>
#include <string>

namespace kestrelane {

// The text the user reads for `error`: its message, and for a state file that
// is gone or cannot be read, which file it is and the way back (a reader's
// own words are never all the user is told).
std::string userMessageOf(const std::exception& error);

} // namespace kestrelane
