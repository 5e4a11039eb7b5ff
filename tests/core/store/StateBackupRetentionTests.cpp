#include "core/store/StateBackupRetention.h"
#include "core/support/Files.h"
#include "tests/core/store/StoreTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::document;
using testing::readTextFile;
using testing::TemporaryDirectory;

const Calendar berlin = Calendar::fixed("Europe/Berlin", Calendar::monday);

Instant at(CivilDate date, int hour, int minute = 0) {
    return *berlin.instant(date, hour, minute, 0);
}

// A copy named `name`, a file of its own unless `inode` says which.
StateBackupFile copyAt(std::string name, Instant modified, std::uint64_t inode = 0) {
    const double unix = modified.unixSeconds();
    const auto seconds = static_cast<std::int64_t>(std::floor(unix));
    const std::uint64_t file = inode != 0 ? inode : std::hash<std::string>{}(name);
    return {.name = std::move(name),
            .modifiedSeconds = seconds,
            .modifiedNanoseconds = static_cast<std::int64_t>((unix - seconds) * 1e9),
            .device = 1,
            .inode = file};
}

std::set<std::string> removedOf(const std::vector<StateBackupFile>& files, Instant now,
                                std::string_view justMade = "") {
    const auto removed = stateBackupsToRemove(files, justMade, now, berlin);
    return {removed.begin(), removed.end()};
}

// 100 copies made this morning, a minute apart, named "today-000" (oldest) on.
std::vector<StateBackupFile> hundredThisMorning(CivilDate today) {
    std::vector<StateBackupFile> files;
    for (int n = 0; n < 100; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "today-%03d", n);
        files.push_back(copyAt(name, at(today, 8).advanced(60.0 * n)));
    }
    return files;
}

TEST(StateBackupRetentionTests, KeepsTheNewestHundredAndTheNewestOfEachOfThirtyPreviousDays) {
    const CivilDate today{2026, 3, 31};
    const Instant now = at(today, 12);
    struct Case {
        const char* name;
        std::vector<StateBackupFile> older; // besides the hundred of this morning
        std::set<std::string> removed;
    };
    const std::vector<Case> cases{
        {"a 101st copy of today goes", {copyAt("early", at(today, 7))}, {"early"}},
        {"of yesterday only the newest stays",
         {copyAt("y-morning", at({2026, 3, 30}, 9)), copyAt("y-evening", at({2026, 3, 30}, 21)),
          copyAt("y-noon", at({2026, 3, 30}, 12))},
         {"y-morning", "y-noon"}},
        // Days are the calendar's: half past midnight in Berlin is still the
        // previous evening in UTC.
        {"the thirtieth day back stays, the thirty-first goes",
         {copyAt("day-30", at({2026, 3, 1}, 0, 30)), copyAt("day-31", at({2026, 2, 28}, 23, 30))},
         {"day-31"}},
        {"across the change to summer time",
         {copyAt("before", at({2026, 3, 29}, 1, 59)), copyAt("after", at({2026, 3, 29}, 3, 1)),
          copyAt("day-before", at({2026, 3, 28}, 23, 59))},
         {"before"}},
        {"a gap of days keeps what there is",
         {copyAt("a", at({2026, 3, 10}, 10)), copyAt("b", at({2026, 3, 20}, 10)),
          copyAt("ancient", at({2025, 3, 20}, 10))},
         {"ancient"}},
        // A clock set back: copies "from the future" are the newest there are.
        {"copies stamped after now", {copyAt("tomorrow", at({2026, 4, 1}, 10))}, {"today-000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StateBackupFile> files = hundredThisMorning(today);
        files.insert(files.end(), c.older.begin(), c.older.end());
        EXPECT_EQ(removedOf(files, now), c.removed);
        // The order the folder lists them in makes no difference.
        std::shuffle(files.begin(), files.end(), std::mt19937(7));
        EXPECT_EQ(removedOf(files, now), c.removed);
    }
}

TEST(StateBackupRetentionTests, TheCopyJustMadeStaysAndTiesAreOrderedByName) {
    const CivilDate today{2026, 3, 31};
    std::vector<StateBackupFile> files = hundredThisMorning(today);
    // A hard link keeps the old file's time, which can be anything.
    files.push_back(copyAt("just-made", at({2025, 1, 1}, 10)));
    EXPECT_EQ(removedOf(files, at(today, 12), "just-made"), std::set<std::string>{});
    EXPECT_EQ(removedOf(files, at(today, 12)), std::set<std::string>{"just-made"});

    // 101 copies of one instant: the name decides which one goes.
    std::vector<StateBackupFile> same;
    for (int n = 0; n < 101; ++n) {
        same.push_back(copyAt("copy-" + std::to_string(1000 + n), at(today, 8)));
    }
    EXPECT_EQ(removedOf(same, at(today, 12)), std::set<std::string>{"copy-1000"});
}

// Hard links to one file are one copy, however many there are: they never
// crowd out other versions, and only one of them stays.
TEST(StateBackupRetentionTests, NamesOfOneFileCountAsOneCopy) {
    const CivilDate today{2026, 3, 31};
    std::vector<StateBackupFile> files = hundredThisMorning(today);
    std::set<std::string> extraNames;
    for (int n = 0; n < 101; ++n) {
        const std::string name = "name-" + std::to_string(100 + n);
        files.push_back(copyAt(name, at(today, 11), 7));
        if (n > 0) {
            extraNames.insert(name);
        }
    }
    std::set<std::string> removed = extraNames;
    removed.insert("today-000"); // the 101st copy
    EXPECT_EQ(removedOf(files, at(today, 12)), removed);

    // The name just made is the one that stays.
    removed = extraNames;
    removed.erase("name-150");
    removed.insert("name-100");
    removed.insert("today-000");
    EXPECT_EQ(removedOf(files, at(today, 12), "name-150"), removed);
}

TEST(StateBackupRetentionTests, FewCopiesAreAllKept) {
    EXPECT_TRUE(removedOf({}, at({2026, 3, 31}, 12)).empty());
    EXPECT_TRUE(removedOf({copyAt("one", at({2020, 1, 1}, 1))}, at({2026, 3, 31}, 12)).empty());
}

// ---- Through the store ------------------------------------------------------

void setModified(const fs::path& path, Instant when) {
    const double unix = when.unixSeconds();
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unix);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

Instant modifiedTime(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return Instant::fromUnixSeconds(static_cast<double>(info.st_mtim.tv_sec) +
                                    static_cast<double>(info.st_mtim.tv_nsec) * 1e-9);
}

// Saves every four hours for fifty days, each under the lock as the programs
// save, each file stamped with the time it was (notionally) written.
TEST(StateBackupRetentionTests, ThreeHundredSavesKeepAtMostOneHundredAndThirtyBackups) {
    TemporaryDirectory dir;
    Instant now = at({2026, 1, 1}, 8);
    const LocalStore store(
        dir / "Kestrelane" / "state.json",
        StateBackupRetention{.now = [&] { return now; }, .calendar = [] { return berlin; }});
    std::string previousBytes;
    for (int save = 1; save <= 300; ++save) {
        now = now.advanced(4 * 3600);
        if (fileExists(store.url())) {
            previousBytes = readTextFile(store.url());
        }
        store.updateAtomically([&](PersistedState& state) { state.revision = save; });
        setModified(store.url(), now);
    }

    std::map<double, std::string> byTime; // modification time -> name
    std::set<std::int64_t> revisions;
    std::set<std::int64_t> days;
    for (const auto& entry : fs::directory_iterator(store.stateBackupsFolder())) {
        const Instant modified = modifiedTime(entry.path());
        byTime[modified.secondsSinceReferenceDate()] = entry.path().filename().string();
        revisions.insert(LocalStore(entry.path()).load().revision);
        const auto day = *berlin.day(modified);
        days.insert(daysFromCivil(day.year, day.month, day.day));
    }
    EXPECT_LE(byTime.size(), 130u);
    EXPECT_GE(byTime.size(), 100u);
    EXPECT_EQ(revisions.size(), byTime.size()) << "two backups of one version";
    // The newest is the version the last save replaced, byte for byte.
    EXPECT_EQ(readTextFile(store.stateBackupsFolder() / byTime.rbegin()->second), previousBytes);
    EXPECT_EQ(*revisions.rbegin(), 299);
    // One at least for each of the thirty days before today.
    const auto today = *berlin.day(now);
    const std::int64_t todayNumber = daysFromCivil(today.year, today.month, today.day);
    for (std::int64_t back = 1; back <= 30; ++back) {
        EXPECT_TRUE(days.contains(todayNumber - back)) << back << " days back";
    }
    EXPECT_FALSE(days.contains(todayNumber - 31));

    // A state file written long ago (as a restore can leave it): its backup
    // is the oldest of all, and still kept.
    setModified(store.url(), at({2025, 6, 1}, 10));
    const std::string oldBytes = readTextFile(store.url());
    store.updateAtomically([](PersistedState& state) { state.revision = 301; });
    bool found = false;
    for (const auto& entry : fs::directory_iterator(store.stateBackupsFolder())) {
        found = found || readTextFile(entry.path()) == oldBytes;
    }
    EXPECT_TRUE(found) << "the copy just made was removed";
}

// Without the lock a save never removes anything, and a store without a
// retention keeps every copy.
TEST(StateBackupRetentionTests, OnlyALockedSaveOfAStoreWithARetentionPrunes) {
    TemporaryDirectory dir;
    const Instant now = at({2026, 3, 31}, 12);
    const LocalStore bounded(
        dir / "state.json",
        StateBackupRetention{.now = [&] { return now; }, .calendar = [] { return berlin; }});
    const LocalStore unbounded(dir / "state.json");
    bounded.save(document(0));
    for (int n = 1; n <= 105; ++n) {
        bounded.save(document(n));
    }
    const auto count = [&] {
        return std::distance(fs::directory_iterator(bounded.stateBackupsFolder()), {});
    };
    EXPECT_EQ(count(), 105);
    unbounded.withExclusiveLock([&] { unbounded.save(document(106)); });
    EXPECT_EQ(count(), 106);
    bounded.withExclusiveLock([&] { bounded.save(document(107)); });
    EXPECT_EQ(count(), 100);
}

} // namespace
} // namespace kestrelane
