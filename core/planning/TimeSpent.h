#pragma once

namespace kestrelane {

// Whether saving an edited task writes its focused time over the stored one.
// The editor's copy was taken when it opened and shows whole minutes, so the
// stored seconds (and any focus or pause meanwhile) stay unless the user set
// the time spent.
enum class TimeSpent { keepStored, replace };

} // namespace kestrelane
