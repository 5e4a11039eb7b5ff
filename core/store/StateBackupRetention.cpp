#include "core/store/StateBackupRetention.h"

#include "core/support/CivilDate.h"

#include <algorithm>
#include <map>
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

// One file in "State Backups" with all its names, sorted.
struct Copy {
    std::vector<std::string> names;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
};

// The files `names` name, newest first (ties ordered by their first names).
std::vector<Copy> copiesOf(const std::vector<StateBackupFile>& names) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, Copy> byFile;
    for (const StateBackupFile& name : names) {
        Copy& copy = byFile[{name.device, name.inode}];
        copy.names.push_back(name.name);
        copy.modifiedSeconds = name.modifiedSeconds;
        copy.modifiedNanoseconds = name.modifiedNanoseconds;
    }
    std::vector<Copy> copies;
    copies.reserve(byFile.size());
    for (auto& [file, copy] : byFile) {
        std::sort(copy.names.begin(), copy.names.end());
        copies.push_back(std::move(copy));
    }
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return std::tie(a.modifiedSeconds, a.modifiedNanoseconds, a.names.front()) >
               std::tie(b.modifiedSeconds, b.modifiedNanoseconds, b.names.front());
    });
    return copies;
}

Instant modified(const Copy& copy) {
    return Instant::fromUnixSeconds(static_cast<double>(copy.modifiedSeconds) +
                                    static_cast<double>(copy.modifiedNanoseconds) * 1e-9);
}

} // namespace

std::vector<std::string> stateBackupsToRemove(const std::vector<StateBackupFile>& files,
                                              std::string_view justMade, Instant now,
                                              const Calendar& calendar) {
    const std::optional<std::int64_t> today = dayNumber(now, calendar);
    std::set<std::int64_t> daysKept;
    std::vector<std::string> removed;
    const std::vector<Copy> copies = copiesOf(files);
    for (std::size_t index = 0; index < copies.size(); ++index) {
        const Copy& copy = copies[index];
        const auto justMadeName = std::find(copy.names.begin(), copy.names.end(), justMade);
        bool keep = index < StateBackupRetention::newestKept || justMadeName != copy.names.end();
        if (today) {
            const std::optional<std::int64_t> day = dayNumber(modified(copy), calendar);
            const bool previousDay =
                day && *day < *today && *day >= *today - StateBackupRetention::previousDaysKept;
            // The first copy met of a day is its newest, whether or not it
            // is kept for another reason.
            if (previousDay && daysKept.insert(*day).second) {
                keep = true;
            }
        }
        // A copy kept keeps one name: the one just made, else its first.
        const auto keptName = !keep                              ? copy.names.end()
                              : justMadeName != copy.names.end() ? justMadeName
                                                                 : copy.names.begin();
        for (auto name = copy.names.begin(); name != copy.names.end(); ++name) {
            if (name != keptName) {
                removed.push_back(*name);
            }
        }
    }
    return removed;
}

} // namespace kestrelane
