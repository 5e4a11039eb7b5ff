#pragma once

#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

// Which copies of the state file "State Backups" keeps, so that it stays
// bounded however often the file is saved: the newest `newestKept` copies by
// modification time, and the newest copy of each of the `previousDaysKept`
// calendar days before today. The copy the save just made is always kept.
//
// A copy is one file, however many names it has (hard links to it: device
// and inode tell), so that names of one version never crowd out others. A
// copy kept keeps one name, the one just made where it is among them; its
// other names go.
//
// A copy's modification time is that of the version it holds (a hard link
// keeps the replaced file's own time), and its day is that time's day in the
// calendar; today is the day of `now`.
struct StateBackupRetention {
    static constexpr std::size_t newestKept = 100;
    static constexpr std::int64_t previousDaysKept = 30;

    std::function<Instant()> now;
    std::function<Calendar()> calendar;
};

// One name in "State Backups".
struct StateBackupFile {
    std::string name;
    std::int64_t modifiedSeconds = 0; // since 1970, as the file system keeps it
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t device = 0; // of the file it names
    std::uint64_t inode = 0;
};

// The names to remove under the rule above. Copies with the same modification
// time are ordered by their first name, so the choice never depends on the
// order of `files`.
std::vector<std::string> stateBackupsToRemove(const std::vector<StateBackupFile>& files,
                                              std::string_view justMade, Instant now,
                                              const Calendar& calendar);

} // namespace kestrelane
