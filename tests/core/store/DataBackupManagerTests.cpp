#include "core/model/FocusTask.h"
#include "core/store/DataBackupManager.h"
#include "core/store/TaskStore.h"
#include "core/support/JsonReader.h"
#include "tests/core/store/StoreTesting.h"
#include "tests/testing/OddFiles.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::document;
using testing::entries;
using testing::permissions;
using testing::readTextFile;
using testing::storedTask;
using testing::TemporaryDirectory;
using testing::writeTextFile;

struct Fixture {
    TemporaryDirectory dir;
    LocalStore store{dir / "Kestrelane" / "state.json"};
    DataBackupManager manager{store, dir / "Documents" / "Kestrelane Backups"};
    Calendar calendar = Calendar::fixed("Europe/Berlin", Calendar::monday);

    Instant at(CivilDate date, int hour, int minute) const {
        return *calendar.instant(date, hour, minute, 0);
    }
};

TEST(DataBackupManagerTests, DailyBackupFileNames) {
    EXPECT_EQ(DataBackupManager::dailyBackupFileName({2026, 3, 3}), "Kestrelane-2026-03-03.json");
    EXPECT_EQ(DataBackupManager::dailyBackupFileName({987, 12, 31}), "Kestrelane-0987-12-31.json");
    EXPECT_EQ(DataBackupManager::dailyBackupFileName({12026, 1, 1}), "Kestrelane-12026-01-01.json");
}

TEST(DataBackupManagerTests, SameDayTwiceReturnsTheSameUntouchedFile) {
    Fixture f;
    // Written by hand: the copy keeps the file's own whitespace.
    const std::string firstBytes = "{ \"schemaVersion\" : 2,\n\t\"revision\": 1 }";
    writeTextFile(f.store.url(), firstBytes);

    const auto morning = f.manager.createDailyBackup(f.at({2026, 3, 3}, 9, 0), f.calendar);
    EXPECT_EQ(morning, f.manager.dailyBackupDirectory() / "Kestrelane-2026-03-03.json");
    EXPECT_EQ(readTextFile(morning), firstBytes);

    f.store.save(document(2, {"Later"}));
    const auto evening = f.manager.createDailyBackup(f.at({2026, 3, 3}, 23, 59), f.calendar);
    EXPECT_EQ(evening, morning);
    EXPECT_EQ(readTextFile(evening), firstBytes);
    EXPECT_EQ(entries(f.manager.dailyBackupDirectory()).size(), 1u);
}

TEST(DataBackupManagerTests, MidnightSeparatesTheDays) {
    Fixture f;
    f.store.save(document(1));
    const auto late = f.manager.createDailyBackup(f.at({2026, 3, 31}, 23, 59), f.calendar);
    f.store.save(document(2));
    const auto early = f.manager.createDailyBackup(f.at({2026, 4, 1}, 0, 1), f.calendar);

    EXPECT_EQ(
        entries(f.manager.dailyBackupDirectory()),
        (std::vector<std::string>{"Kestrelane-2026-03-31.json", "Kestrelane-2026-04-01.json"}));
    EXPECT_EQ(PersistedState::fromJSON(readTextFile(late)).revision, 1);
    EXPECT_EQ(PersistedState::fromJSON(readTextFile(early)).revision, 2);
    EXPECT_EQ(readTextFile(early), readTextFile(f.store.url()));
}

// A backup asked for now writes the current data over the day's backup made
// earlier (atomically: the earlier version is still in "State Backups"); the
// automatic one after it leaves that copy as it is.
TEST(DataBackupManagerTests, ABackupAskedForNowReplacesTheDaysCopyWithTheCurrentData) {
    Fixture f;
    f.store.save(document(1, {"Morning"}));
    const auto morning = f.manager.createDailyBackup(f.at({2026, 3, 3}, 9, 0), f.calendar);
    f.store.save(document(2, {"Morning", "Noon"}));

    const auto now = f.manager.createDailyBackup(f.at({2026, 3, 3}, 12, 0), f.calendar,
                                                 DataBackupManager::TodaysBackup::replace);
    EXPECT_EQ(now, morning);
    EXPECT_EQ(readTextFile(now), readTextFile(f.store.url()));
    EXPECT_EQ(permissions(now), 0600u);

    const std::string noon = readTextFile(now);
    f.store.save(document(3, {"Morning", "Noon", "Evening"}));
    f.manager.createDailyBackup(f.at({2026, 3, 3}, 18, 0), f.calendar);
    EXPECT_EQ(readTextFile(now), noon);
    EXPECT_EQ(entries(f.manager.dailyBackupDirectory()),
              std::vector<std::string>{"Kestrelane-2026-03-03.json"});
}

// The day is the local day under the system's current zone rules: Mexico City
// has kept UTC-6 all year since 2022, Almaty has been at UTC+5 since 2024.
TEST(DataBackupManagerTests, TheDayFollowsTheSystemsCurrentZoneRules) {
    struct Case {
        const char* zone;
        CivilDate utcDate;
        int utcHour;
        const char* name;
    };
    const Case cases[] = {
        {"America/Mexico_City", {2024, 6, 30}, 5, "Kestrelane-2024-06-29.json"},
        {"Asia/Almaty", {2026, 12, 13}, 18, "Kestrelane-2026-12-13.json"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.store.save(document(1));
        const Instant now = *Calendar::gregorianUTC().instant(c.utcDate, c.utcHour, 30, 0);
        EXPECT_EQ(f.manager.createDailyBackup(now, Calendar::fixed(c.zone)).filename(), c.name)
            << c.zone;
    }
}

// A current file that does not pass the check is never copied, neither into a
// daily backup nor into an export. A day's backup made already is kept as it
// is without the file being read for it (before, every start read and parsed
// the whole file again only to find the day's backup made).
TEST(DataBackupManagerTests, RefusedCurrentFiles) {
    struct Case {
        std::string name;
        std::optional<std::string> content; // none: no state file yet
        std::function<void(const std::exception&)> check;
    };
    const auto legacy = [](std::int64_t version, std::string message) {
        return [=](const std::exception& thrown) {
            const auto& error = dynamic_cast<const DataBackupError&>(thrown);
            EXPECT_EQ(error, DataBackupError::legacySchema(version));
            EXPECT_EQ(error.message(), message);
        };
    };
    const Case cases[] = {
        {"no state file", std::nullopt,
         [](const std::exception& thrown) {
             EXPECT_NE(dynamic_cast<const SystemError*>(&thrown), nullptr) << thrown.what();
         }},
        {"version 1", R"({"schemaVersion":1})",
         legacy(1, "This backup uses legacy schema 1 and cannot safely restore task history.")},
        {"version 3", R"({"schemaVersion":3})",
         legacy(3, "This backup uses legacy schema 3 and cannot safely restore task history.")},
        {"not JSON", "{",
         [](const std::exception& thrown) {
             EXPECT_NE(dynamic_cast<const json::ReadError*>(&thrown), nullptr) << thrown.what();
         }},
        {"a blank title", R"({"schemaVersion":2,"tasks":[)" + storedTask("") + "]}",
         [](const std::exception& thrown) {
             EXPECT_EQ(dynamic_cast<const LocalStoreError&>(thrown).message(),
                       "Kestrelane data could not be read: Enter a task title.");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.content) {
            writeTextFile(f.store.url(), *c.content);
        }
        const auto today = f.manager.dailyBackupDirectory() / "Kestrelane-2026-03-03.json";
        writeTextFile(today, "yesterday's data");
        const auto exported = f.dir / "Export" / "Kestrelane Backup.json";

        EXPECT_EQ(f.manager.createDailyBackup(f.at({2026, 3, 3}, 12, 0), f.calendar), today);
        const std::function<void()> operations[] = {
            [&] {
                f.manager.createDailyBackup(f.at({2026, 3, 3}, 12, 0), f.calendar,
                                            DataBackupManager::TodaysBackup::replace);
            },
            [&] {
                f.manager.createDailyBackup(f.at({2026, 3, 4}, 12, 0), f.calendar);
            },
            [&] { f.manager.exportBackup(exported); },
        };
        for (const auto& operation : operations) {
            try {
                operation();
                ADD_FAILURE() << "backed up";
            } catch (const std::exception& error) {
                c.check(error);
            }
        }
        EXPECT_EQ(entries(f.manager.dailyBackupDirectory()),
                  std::vector<std::string>{today.filename().string()});
        EXPECT_EQ(readTextFile(today), "yesterday's data");
        EXPECT_FALSE(std::filesystem::exists(exported));
    }
}

// The day's backup copies the file the store has just read and checked (or
// saved): the file is read once at start, not again for the backup.
TEST(DataBackupManagerTests, TheDailyBackupCopiesTheBytesTheStoreRead) {
    Fixture f;
    writeTextFile(f.store.url(), "{ \"schemaVersion\" : 2,\n\t\"revision\": 1 }");
    int readings = 0;
    const LocalStore watched = f.store.withReadWatch(
        std::make_shared<ReadWatch>(ReadWatch{.afterPiece = [&](std::uint64_t) { ++readings; }}));
    const DataBackupManager manager(watched, f.manager.dailyBackupDirectory());

    EXPECT_EQ(watched.load().revision, 1);
    const auto monday = manager.createDailyBackup(f.at({2026, 3, 2}, 9, 0), f.calendar);
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(readTextFile(monday), readTextFile(f.store.url()));

    watched.save(document(2));
    const auto tuesday = manager.createDailyBackup(f.at({2026, 3, 3}, 9, 0), f.calendar);
    EXPECT_EQ(readTextFile(tuesday), readTextFile(f.store.url()));
    // Another program's change is read first, and that reading copied.
    LocalStore(f.store.url()).save(document(3));
    manager.createDailyBackup(f.at({2026, 3, 3}, 10, 0), f.calendar,
                              DataBackupManager::TodaysBackup::replace);
    EXPECT_EQ(readTextFile(tuesday), readTextFile(f.store.url()));
    EXPECT_EQ(readings, 2);
}

TEST(DataBackupManagerTests, ExportCopiesTheFileExactly) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replaces an existing file" : "creates the folder");
        Fixture f;
        f.store.save(document(6, {"Write"}));
        const auto destination =
            f.dir / "Chosen" / "Folder" / DataBackupManager::defaultExportFileName;
        if (existing) {
            writeTextFile(destination, "an older export");
        }
        f.manager.exportBackup(destination);
        EXPECT_EQ(readTextFile(destination), readTextFile(f.store.url()));
    }
}

// A restore saves the backup's data as the next revision of the current file,
// lower or higher than the backup's own, so that no revision ever names two
// documents: a change after it goes on from there.
TEST(DataBackupManagerTests, RestoreSavesTheBackupAsTheNextRevision) {
    struct Case {
        std::int64_t current;
        std::int64_t backup;
    };
    for (const Case c : {Case{9, 4}, Case{5, 48}, Case{-3, 4}}) {
        SCOPED_TRACE(std::to_string(c.current) + " restoring " + std::to_string(c.backup));
        Fixture f;
        f.store.save(document(c.current, {"Current"}));
        const std::string currentBytes = readTextFile(f.store.url());
        const auto source = f.dir / "backup.json";
        writeTextFile(source, R"({"schemaVersion":2,"revision":)" + std::to_string(c.backup) +
                                  R"(,"tasks":[)" + storedTask("Old") + "]}");

        const PersistedState restored = f.manager.restoreBackup(source);

        EXPECT_EQ(restored.revision, c.current + 1);
        ASSERT_EQ(restored.tasks.size(), 1u);
        EXPECT_EQ(restored.tasks[0].title, "Old");
        EXPECT_TRUE(restored.auditEvents.empty()) << "a restore records no event";
        EXPECT_EQ(f.store.load(), restored);
        const auto backups = entries(f.store.stateBackupsFolder());
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(readTextFile(f.store.stateBackupsFolder() / backups[0]), currentBytes);

        TaskStore tasks(f.store);
        const auto changed = tasks.transact(
            c.current + 1, MutationSource::agent, "task.create", std::nullopt, Instant(10),
            [](PersistedState& s) { s.tasks.push_back(testing::task("New")); });
        EXPECT_EQ(changed.revision, c.current + 2);
    }
}

// With a current file that is missing or cannot be read, the restored
// revision still passes every revision the file has had: the highest that
// the file itself or one of its state backups still shows.
TEST(DataBackupManagerTests, RestoreOverAFileThatCannotBeReadPassesEveryEarlierRevision) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> spoil;
        std::int64_t restored;
    };
    const auto text = [](std::string content) {
        return [content](const std::filesystem::path& file) { writeTextFile(file, content); };
    };
    const Case cases[] = {
        {"missing", [](const std::filesystem::path& file) { std::filesystem::remove(file); }, 13},
        {"not JSON", text("tru"), 13},
        {"cut short",
         [](const std::filesystem::path& file) {
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         },
         13},
        {"a blank title at revision 20",
         text(R"({"schemaVersion":2,"revision":20,"tasks":[)" + storedTask(" ") + "]}"), 21},
        {"a newer schema at revision 30", text(R"({"schemaVersion":3,"revision":30})"), 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const std::int64_t revision : {7, 12, 3}) {
            f.store.save(document(revision)); // the state backups hold 7 and 12
        }
        c.spoil(f.store.url());
        const auto source = f.dir / "backup.json";
        writeTextFile(source, R"({"schemaVersion":2,"revision":4})");

        EXPECT_EQ(f.manager.restoreBackup(source).revision, c.restored);
        EXPECT_EQ(LocalStore(f.store.url()).load().revision, c.restored);
    }

    // Nothing to go by: the backup keeps its own revision.
    Fixture fresh;
    const auto source = fresh.dir / "backup.json";
    writeTextFile(source, R"({"schemaVersion":2,"revision":4})");
    EXPECT_EQ(fresh.manager.restoreBackup(source).revision, 4);
}

// A revision that cannot be raised refuses the restore, as it refuses a change.
TEST(DataBackupManagerTests, RestoreAtTheLastRevisionIsRefused) {
    Fixture f;
    f.store.save(document(INT64_MAX));
    const std::string bytes = readTextFile(f.store.url());
    const auto source = f.dir / "backup.json";
    writeTextFile(source, R"({"schemaVersion":2,"revision":4})");
    try {
        f.manager.restoreBackup(source);
        ADD_FAILURE() << "restored";
    } catch (const TaskStoreError& error) {
        EXPECT_EQ(error, TaskStoreError::revisionExhausted(INT64_MAX));
    }
    EXPECT_EQ(readTextFile(f.store.url()), bytes);
    EXPECT_FALSE(std::filesystem::exists(f.store.stateBackupsFolder()));
}

// A revision the caller read of a file gone or spoilt since is no longer in
// any file: a restore and a fresh start go above it all the same, and a fresh
// start leaves a file that reads again as it is.
TEST(DataBackupManagerTests, ReplacingTheDataPassesTheRevisionLastSeen) {
    const auto spoilt = [](Fixture& f) {
        for (const std::int64_t revision : {7, 12}) {
            f.store.save(document(revision)); // the state backups hold 7
        }
        writeTextFile(f.store.url(), "tru");
    };
    {
        Fixture f;
        spoilt(f);
        const auto source = f.dir / "backup.json";
        writeTextFile(source, R"({"schemaVersion":2,"revision":4})");
        EXPECT_EQ(f.manager.restoreBackup(source, std::nullopt, 15).revision, 16);
        EXPECT_EQ(LocalStore(f.store.url()).load().revision, 16);
    }
    {
        Fixture f;
        spoilt(f);
        const auto fresh = f.manager.startAfresh(std::nullopt, 12);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->revision, 13);
        EXPECT_TRUE(fresh->tasks.empty());
        EXPECT_EQ(LocalStore(f.store.url()).load(), *fresh);
        bool kept = false;
        for (const auto& name : entries(f.store.stateBackupsFolder())) {
            kept = kept || readTextFile(f.store.stateBackupsFolder() / name) == "tru";
        }
        EXPECT_TRUE(kept) << "the file that could not be read is kept";

        // Read again by now: left as it is.
        const std::string bytes = readTextFile(f.store.url());
        EXPECT_FALSE(f.manager.startAfresh(std::nullopt, 40));
        EXPECT_EQ(readTextFile(f.store.url()), bytes);
    }
    {
        Fixture f;
        spoilt(f);
        EXPECT_THROW(f.manager.startAfresh(std::nullopt, INT64_MAX), TaskStoreError);
        EXPECT_EQ(readTextFile(f.store.url()), "tru");
    }
}

// A restore never starts, revives or ends a blocking session: the session in
// force is the current file's, or, where that file cannot say (gone or
// unreadable), the one the caller runs; whatever the backup holds. Before, the
// backup's own session came back with it.
TEST(DataBackupManagerTests, TheSessionInForceOutlastsARestore) {
    const auto session = [](const char* name) {
        return BlockSession{.group = DomainGroup{.name = name, .rules = {}},
                            .mode = SessionMode::strict,
                            .startedAt = Instant(100),
                            .endsAt = Instant(3700)};
    };
    const BlockSession stored = session("Stored");
    const BlockSession running = session("Running");
    struct Case {
        const char* name;
        std::optional<BlockSession> inFile; // in the current file
        bool spoil;                         // the current file cannot be read
        std::optional<BlockSession> running;
        std::optional<BlockSession> expected;
    };
    const std::vector<Case> cases{
        {"no session anywhere but the backup", std::nullopt, false, std::nullopt, std::nullopt},
        {"the file's session", stored, false, std::nullopt, stored},
        {"the file's word over a caller's stale one", std::nullopt, false, running, std::nullopt},
        {"an unreadable file, none running", stored, true, std::nullopt, std::nullopt},
        {"an unreadable file, the running one", std::nullopt, true, running, running},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        PersistedState current = document(5);
        current.activeSession = c.inFile;
        f.store.save(current);
        if (c.spoil) {
            writeTextFile(f.store.url(), "tru");
        }
        PersistedState backup = document(3, {"Old"});
        backup.activeSession = session("In the backup");
        const auto source = f.dir / "backup.json";
        LocalStore(source).save(backup);

        EXPECT_EQ(f.manager.restoreBackup(source, c.running).activeSession, c.expected);
        EXPECT_EQ(LocalStore(f.store.url()).load().activeSession, c.expected);
        if (c.spoil) {
            writeTextFile(f.store.url(), "tru");
            const auto fresh = f.manager.startAfresh(c.running);
            ASSERT_TRUE(fresh);
            EXPECT_EQ(fresh->activeSession, c.expected);
        }
    }
}

TEST(DataBackupManagerTests, RefusedRestores) {
    struct Case {
        std::string name;
        std::optional<std::string> content;
        std::string message; // "" for errors of the file system or the reader
    };
    const Case cases[] = {
        {"version 1", R"({"schemaVersion":1,"revision":3})",
         "This backup uses legacy schema 1 and cannot safely restore task history."},
        {"version 3", R"({"schemaVersion":3})",
         "This backup uses legacy schema 3 and cannot safely restore task history."},
        {"version 0", R"({"schemaVersion":0})",
         "This backup uses legacy schema 0 and cannot safely restore task history."},
        {"a blank title", R"({"schemaVersion":2,"tasks":[)" + storedTask(" ") + "]}",
         "Kestrelane data could not be read: Enter a task title."},
        {"a key written twice",
         R"({"schemaVersion":2,"revision":3,"tasks":[],"tasks":[)" + storedTask("A") + "]}",
         "Duplicate key \"tasks\"."},
        {"not JSON", "not json", ""},
        {"no schema version", R"({"revision":3})", ""},
        {"no file", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.store.save(document(9));
        const std::string bytes = readTextFile(f.store.url());
        const auto source = f.dir / "backup.json";
        if (c.content) {
            writeTextFile(source, *c.content);
        }
        try {
            f.manager.restoreBackup(source);
            ADD_FAILURE() << "restored";
        } catch (const Error& error) {
            if (!c.message.empty()) {
                EXPECT_EQ(error.message(), c.message);
            } else {
                EXPECT_TRUE(dynamic_cast<const json::ReadError*>(&error) ||
                            dynamic_cast<const SystemError*>(&error))
                    << error.message();
            }
        }
        EXPECT_EQ(readTextFile(f.store.url()), bytes);
        EXPECT_FALSE(std::filesystem::exists(f.store.stateBackupsFolder()));
    }
}

// A file chosen to restore that is not a regular file, or is too large, is
// refused at once and before any of it is read, and so is such a file in the
// state file's place for a daily backup or an export.
TEST(DataBackupManagerTests, OddAndOversizedFilesAreRefusedAtOnce) {
    const auto refusedAtOnce = [](const std::function<void()>& operation,
                                  const std::filesystem::path& file,
                                  const testing::UnreadableFileCase& c) {
        const auto outcome = testing::refusalOf(operation, c, file);
        EXPECT_FALSE(outcome.waited);
        EXPECT_TRUE(outcome.message.starts_with("Could not read \"" + file.string() + "\": "))
            << outcome.message;
        EXPECT_TRUE(outcome.message.ends_with(c.reason)) << outcome.message;
    };
    for (const auto& c : testing::unreadableFileCases()) {
        SCOPED_TRACE(c.name);
        {
            Fixture f;
            f.store.save(document(9));
            const std::string bytes = readTextFile(f.store.url());
            const auto source = f.dir / "Chosen" / "backup.json";
            c.make(source);
            refusedAtOnce([&] { f.manager.restoreBackup(source); }, source, c);
            EXPECT_EQ(readTextFile(f.store.url()), bytes);
            EXPECT_FALSE(std::filesystem::exists(f.store.stateBackupsFolder()));
        }
        {
            Fixture f;
            c.make(f.store.url());
            const auto exported = f.dir / "Export" / "Kestrelane Backup.json";
            refusedAtOnce(
                [&] {
                    f.manager.createDailyBackup(f.at({2026, 3, 3}, 12, 0), f.calendar);
                },
                f.store.url(), c);
            refusedAtOnce([&] { f.manager.exportBackup(exported); }, f.store.url(), c);
            EXPECT_TRUE(entries(f.manager.dailyBackupDirectory()).empty());
            EXPECT_FALSE(std::filesystem::exists(exported));
        }
    }
}

TEST(DataBackupManagerTests, BackupsAndExportsArePrivateAndTheUsersFoldersKeepTheirModes) {
    const testing::ScopedUmask umask(022);
    Fixture f;
    f.store.save(document(1));

    const auto daily = f.manager.createDailyBackup(f.at({2026, 3, 3}, 9, 0), f.calendar);
    EXPECT_EQ(permissions(f.manager.dailyBackupDirectory()), 0700u);
    EXPECT_EQ(permissions(daily), 0600u);
    // The documents folder it had to make is the user's, made as any folder.
    EXPECT_EQ(permissions(f.dir / "Documents"), 0755u);

    // A folder the user chose keeps its mode; the export itself is private,
    // also where it replaces a readable file.
    const auto shared = f.dir / "Shared";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 0775);
    writeTextFile(shared / "Kestrelane Backup.json", "an older export");
    ::chmod((shared / "Kestrelane Backup.json").c_str(), 0644);
    f.manager.exportBackup(shared / "Kestrelane Backup.json");
    EXPECT_EQ(permissions(shared), 0775u);
    EXPECT_EQ(permissions(shared / "Kestrelane Backup.json"), 0600u);

    f.manager.exportBackup(f.dir / "New" / "Backup.json");
    EXPECT_EQ(permissions(f.dir / "New"), 0755u);
    EXPECT_EQ(permissions(f.dir / "New" / "Backup.json"), 0600u);
}

// Before, under umask 000 the first daily backup made the documents folder
// open to every account. A parent it has to make is a standard user folder
// and the backups' own folder private, whatever the umask.
TEST(DataBackupManagerTests, TheFoldersOfTheFirstDailyBackupHaveTheirModesWhateverTheUmask) {
    for (const mode_t mask : {0000, 0022, 0077}) {
        SCOPED_TRACE(mask);
        const testing::ScopedUmask umask(mask);
        Fixture f;
        f.store.save(document(1));
        const DataBackupManager manager(f.store,
                                        f.dir / "Home" / "Documents" / "Kestrelane Backups");
        manager.createDailyBackup(f.at({2026, 3, 3}, 9, 0), f.calendar);
        EXPECT_EQ(permissions(f.dir / "Home"), 0755u);
        EXPECT_EQ(permissions(f.dir / "Home" / "Documents"), 0755u);
        EXPECT_EQ(permissions(manager.dailyBackupDirectory()), 0700u);
    }
}

// The daily backups of an older installation were readable by every account:
// the next backup closes the folder and its backups, and sweeps what a killed
// app left there. Files that are not backups are not the program's.
TEST(DataBackupManagerTests, TheNextDailyBackupNarrowsAndSweepsTheFolder) {
    Fixture f;
    f.store.save(document(1));
    const auto folder = f.manager.dailyBackupDirectory();
    {
        const testing::ScopedUmask old(022);
        writeTextFile(folder / "Kestrelane-2026-03-01.json", "an older backup");
        writeTextFile(folder / "holiday.jpg", "the user's");
        for (const auto& name : {"Kestrelane-2026-03-01.json", "holiday.jpg"}) {
            ::chmod((folder / name).c_str(), 0644);
        }
        ::chmod(folder.c_str(), 0755);
        ::chmod((f.dir / "Documents").c_str(), 0755);
    }
    testing::leaveKilledWritersDebris(folder / "Kestrelane-2026-03-02.json");
    ASSERT_EQ(entries(folder).size(), 3u);

    f.manager.createDailyBackup(f.at({2026, 3, 3}, 9, 0), f.calendar);

    EXPECT_EQ(entries(folder),
              (std::vector<std::string>{"Kestrelane-2026-03-01.json", "Kestrelane-2026-03-03.json",
                                        "holiday.jpg"}));
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder / "Kestrelane-2026-03-01.json"), 0600u);
    EXPECT_EQ(permissions(folder / "holiday.jpg"), 0644u);
    EXPECT_EQ(permissions(f.dir / "Documents"), 0755u);
}

// The restore writes under the state file's lock: it waits for a transaction
// that holds the lock instead of writing in the middle of it, and a lock that
// cannot be taken stops it before it writes.
TEST(DataBackupManagerTests, RestoreWritesUnderTheLock) {
    Fixture f;
    f.store.save(document(9));
    const auto source = f.dir / "backup.json";
    writeTextFile(source, R"({"schemaVersion":2,"revision":4})");

    testing::runAgainstHeldLock(
        f.store,
        [&](const LocalStore& waiting) {
            DataBackupManager(waiting, f.dir / "Documents" / "Kestrelane Backups")
                .restoreBackup(source);
        },
        [&] {
            EXPECT_EQ(f.store.load().revision, 9) << "restored while the lock was held";
            f.store.save(document(10)); // the holder's transaction completes
        });
    // The revision is read under the lock too: the holder's 10 is not reused.
    EXPECT_EQ(f.store.load().revision, 11);

    Fixture g;
    g.store.save(document(9));
    const std::string bytes = readTextFile(g.store.url());
    std::filesystem::create_directory(g.store.lockURL());
    try {
        g.manager.restoreBackup(source);
        ADD_FAILURE() << "restored without the lock";
    } catch (const LocalStoreError& error) {
        EXPECT_EQ(error.kind(), LocalStoreError::Kind::lockFailed);
    }
    EXPECT_EQ(readTextFile(g.store.url()), bytes);
}

} // namespace
} // namespace kestrelane
