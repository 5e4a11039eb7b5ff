#include "core/planning/CompletionShare.h"

#include "core/support/CheckedMath.h"

#include <algorithm>

namespace kestrelane {

std::string CompletionShare::text() const {
    return std::to_string(wholePercent) + "%";
}

CompletionShare completionShare(std::int64_t completed, std::int64_t planned) {
    CompletionShare share;
    if (planned != 0) {
        share.rate = static_cast<double>(completed) / static_cast<double>(planned);
    }
    if (planned > 0 && completed > 0) {
        // Counts beyond a 64-bit hundredth (never met: they count tasks)
        // divide the other way round instead of overflowing.
        const auto scaled = checkedMultiply(completed, 100);
        share.wholePercent =
            scaled ? *scaled / planned : completed / std::max<std::int64_t>(1, planned / 100);
    }
    return share;
}

} // namespace kestrelane
