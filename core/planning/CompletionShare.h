#pragma once

#include <cstdint>
#include <string>

namespace kestrelane {

// The share of a week's planned tasks that were completed: the rate the review
// reports and the whole percent the Review page shows.
struct CompletionShare {
    double rate = 0;               // completed / planned; 0 when nothing is planned
    std::int64_t wholePercent = 0; // rounded down, from the counts; 0 when none

    // "66%": the whole percent in plain decimal digits.
    std::string text() const;

    bool operator==(const CompletionShare&) const = default;
};

// The whole percent comes from the counts in integer arithmetic, not from the
// rate: the floating-point rate times 100 falls just short for some counts (29
// of 100 would read 28%). Counts that are not possible (none planned, fewer
// than none) never divide by zero.
CompletionShare completionShare(std::int64_t completed, std::int64_t planned);

} // namespace kestrelane
