#pragma once

#include <chrono>
#include <string>

namespace kestrelane {

// A fixed bound as a message states it, in the largest unit that holds it
// whole: "5 minutes", "20 seconds", "1 second", "250 milliseconds".
std::string durationInWords(std::chrono::milliseconds duration);

} // namespace kestrelane
