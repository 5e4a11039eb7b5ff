#pragma once

#include <optional>
#include <string>

namespace kestrelane {

// Where the record database's change cursor is kept between runs. Neither
// operation fails.
class CloudCursorStoring {
public:
    virtual ~CloudCursorStoring() = default;

    // The stored cursor (bytes); none when nothing is stored.
    virtual std::optional<std::string> load() = 0;
    // Stores the cursor; none removes the stored one.
    virtual void save(const std::optional<std::string>& cursor) = 0;
};

} // namespace kestrelane
