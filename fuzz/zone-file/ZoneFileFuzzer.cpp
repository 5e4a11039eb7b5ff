// A compiled zone file (TZif), read from the system's zoneinfo folder or from
// any file TZ names. Whatever its bytes, it reads as a time zone or as none.
// A zone read answers for every instant a calendar can place, and its changes
// of offset come in time order, each a real change.

#include "core/support/TimeZone.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/TimeZoneProbes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kestrelane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto zone =
        TimeZone::fromZoneFile(std::string_view(reinterpret_cast<const char*>(data), size), "Fuzz");
    if (zone) {
        fuzz::probeZone(*zone);
    }
    return 0;
}
