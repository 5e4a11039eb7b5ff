#include "StateBackupRetention.h"

#include "support/CivilDate.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

namespace kestrelane {

namespace {

// The day of `instant` in `calendar`, counted from 1970-01-01.
std::optional<std::int64_t> dayNumber(Instant instant, const Calendar& calendar) {
    const auto day = calendar.day(instant);
    if (!day) {
        return std::nullopt;
    }
    return daysFromCivil(day->year, day->month, day->day);
}

Instant modified(const StateBackupFile& file) {
    return Instant::fromUnixSeconds(static_cast<double>(file.modifiedSeconds) +
                                    static_cast<double>(file.modifiedNanoseconds) * 1e-9);
}

} // namespace

std::vector<std::string> stateBackupsToRemove(std::vector<StateBackupFile> files,
                                              std::string_view justMade, Instant now,
                                              const Calendar& calendar) {
    // Newest first.
    std::sort(files.begin(), files.end(), [](const StateBackupFile& a, const StateBackupFile& b) {
        return std::tie(a.modifiedSeconds, a.modifiedNanoseconds, a.name) >
               std::tie(b.modifiedSeconds, b.modifiedNanoseconds, b.name);
    });
    const std::optional<std::int64_t> today = dayNumber(now, calendar);
    std::set<std::int64_t> daysKept;
    std::vector<std::string> removed;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const StateBackupFile& file = files[index];
        bool keep = index < StateBackupRetention::newestKept || file.name == justMade;
        if (today) {
            const std::optional<std::int64_t> day = dayNumber(modified(file), calendar);
            const bool previousDay =
                day && *day < *today && *day >= *today - StateBackupRetention::previousDaysKept;
            // The first copy met of a day is its newest, whether or not it
            // is kept for another reason.
            if (previousDay && daysKept.insert(*day).second) {
                keep = true;
            }
        }
        if (!keep) {
            removed.push_back(file.name);
        }
    }
    return removed;
}

} // namespace kestrelane
