#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelane::testing {

// The operating system's own reading of instants (Unix seconds) in the zone
// that `tz` gives the C library, as "2024-06-29 23:30:00 -0600": date(1) runs
// as a child process with TZ set, so the test process's environment stays
// untouched. One reading per instant, in order.
std::vector<std::string> systemClockReadings(const std::string& tz,
                                             const std::vector<std::int64_t>& unixSeconds);

} // namespace kestrelane::testing
