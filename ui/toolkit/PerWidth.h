#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace kestrelane {

// A number worked out for each of the last few widths asked: layouts ask
// for the height of a text or a list at a few widths in turn, and each is
// worked out once while what it depends on stays.
class PerWidth {
public:
    // The number at `width`, from `compute(width)` when it is not known.
    template <class Compute>
    int at(int width, Compute compute) {
        const auto found = std::find_if(known_.begin(), known_.end(),
                                        [&](const auto& entry) { return entry.first == width; });
        if (found != known_.end()) {
            return found->second;
        }
        const int value = compute(width);
        known_[next_] = {width, value};
        next_ = (next_ + 1) % known_.size();
        return value;
    }

    // Forgets every width (what they depend on changed).
    void clear() { *this = PerWidth(); }

private:
    std::array<std::pair<int, int>, 4> known_{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    std::size_t next_ = 0;
};

} // namespace kestrelane
