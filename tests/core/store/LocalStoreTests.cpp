/*
 * Tests of LocalStore, the store that keeps a PersistedState as a JSON file: what a load makes of
 * absent, old, newer, malformed, odd or oversized files, what a save writes (sorted pretty keys,
 * the same bytes again, one state backup per replaced file, a size limit), how migration rewrites
 * old schemas, and how locked operations take the lock file beside the state file and wait for its
 * holder. Each test works in its own TemporaryDirectory and compares folder entries and file bytes
 * afterwards, so a refused operation is shown to have written nothing. The memory tests show that
 * a store and its copies share what they remember of the file, which is how a file that once held
 * data and then vanished reads as missing rather than as a first start.
 */
#include "core/model/FocusTask.h"
#include "core/model/ProductivityValidationError.h"
#include "core/store/LocalStore.h"
#include "core/store/TaskStore.h"
#include "core/support/JsonReader.h"
#include "tests/core/store/StoreTesting.h"
#include "tests/testing/FileChanges.h"
#include "tests/testing/OddFiles.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

namespace kestrelane {
namespace {

using testing::document;
using testing::entries;
using testing::readTextFile;
using testing::storedTask;
using testing::TemporaryDirectory;
using testing::writeTextFile;

// A group and an active session whose embedded group has the same id, spliced into version-1
// documents to show that migration keeps both. It starts after a comma and ends after the
// session's closing brace, so callers add the document's final brace.
const std::string groupsAndSession =
    R"("groups":[{"id":"6A1B8E0C-2F3D-4E5A-9B7C-1D2E3F4A5B6C","name":"Work","rules":[],"isEnabled":true}],)"
    R"("activeSession":{"id":"7B2C9F1D-3A4E-4F6B-8C9D-2E3F4A5B6C7D","group":{"id":"6A1B8E0C-2F3D-4E5A-9B7C-1D2E3F4A5B6C",)"
    R"("name":"Work","rules":[],"isEnabled":true},"mode":"strict","startedAt":10,"endsAt":20,"state":"active"})";

// The folder "Kestrelane" is never created here: a load of an absent file makes neither the data
// folder nor a lock file, so the temporary directory stays empty.
TEST(LocalStoreTests, LoadingWithoutAFileReturnsTheInitialDocumentAndCreatesNothing) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "Kestrelane" / "state.json");
    EXPECT_EQ(store.load(), PersistedState::initial());
    EXPECT_TRUE(entries(dir.path()).empty());
}

// Each case writes raw text into the state file and either loads it or expects a LocalStoreError
// with that exact message. Newer-version refusals carry no "could not be read" prefix, while
// validation and duplicate-key errors do.
TEST(LocalStoreTests, LoadTable) {
    struct Case {
        std::string name;
        std::string content;
        std::string error; // the message; "" when the file loads
    };
    // The version-1 cases show that its task data is skipped even when "tasks" is not an array,
    // yet a duplicate key inside that skipped data is still refused. "garbage beyond the probe"
    // shows that the version is checked before the rest is read.
    const Case cases[] = {
        {"current version",
         R"({"schemaVersion":2,"revision":4,"tasks":[)" + storedTask("Write") + "]}", ""},
        {"version 1 reads without its task data", R"({"schemaVersion":1,"revision":7,"tasks":"x"})",
         ""},
        {"version 0 reads as version 2", R"({"schemaVersion":0,"revision":3})", ""},
        {"newer version", R"({"schemaVersion":3})",
         "This data was created by unsupported schema version 3."},
        {"newer version with garbage beyond the probe", R"({"schemaVersion":3,"tasks":7})",
         "This data was created by unsupported schema version 3."},
        {"blank title", R"({"schemaVersion":2,"tasks":[)" + storedTask(" \\t\\n") + "]}",
         "Kestrelane data could not be read: Enter a task title."},
        {"negative estimate",
         R"({"schemaVersion":2,"tasks":[)" +
             storedTask("Write").insert(1, R"("estimatedMinutes":-5,)") + "]}",
         "Kestrelane data could not be read: Estimated time cannot be negative."},
        // Which of two values would count is anyone's guess: neither does.
        {"a key written twice",
         R"({"schemaVersion":2,"tasks":[],"revision":4,"tasks":[)" + storedTask("Write") + "]}",
         "Kestrelane data could not be read: Duplicate key \"tasks\"."},
        {"a key written twice in a task",
         R"({"schemaVersion":2,"tasks":[)" + storedTask("Write").insert(1, R"("title":"Old",)") +
             "]}",
         "Kestrelane data could not be read: Duplicate key \"title\" for \"tasks\"."},
        {"a key written twice in the data version 1 ignores",
         R"({"schemaVersion":1,"tasks":[7,{"id":1,"id":2}]})",
         "Kestrelane data could not be read: Duplicate key \"id\" for \"tasks\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const LocalStore store(dir / "state.json");
        writeTextFile(store.url(), c.content);
        // Success is only "does not throw": the loaded document is not compared here.
        if (c.error.empty()) {
            EXPECT_NO_THROW(store.load());
            continue;
        }
        try {
            store.load();
            ADD_FAILURE() << "loaded";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.message(), c.error);
        }
    }
}

// A document rich in everything a record holds, as the store writes it.
PersistedState richDocument() {
    // The titles cover a quote, a backslash, a tab and newline, non-ASCII text including a
    // character outside the basic plane, and a control byte, so the round trip below exercises
    // every kind of JSON escaping.
    PersistedState state = document(41, {"Plain", "Quote \" and \\ backslash", "Tab\tnew\nline",
                                         "\u00c9t\u00e9 \u4e2d\u6587 \U0001F600", "\x01 control"});
    FocusTask& task = state.tasks[0];
    task.notes = "Notes with \"quotes\"";
    task.plannedDay = LocalDay{2026, 3, 9};
    // Fractional instants such as .25, .125, 0.1 seconds and the tiny negative -1.5e-7 must
    // survive writing and reading exactly, or the equality and byte checks in the next test fail.
    task.scheduledStart = Instant(794736000.25);
    task.estimatedMinutes = 45;
    task.priority = TaskPriority::critical;
    task.manualPosition = 3;
    task.status = TaskStatus::active;
    task.reminder = TaskReminder{.isEnabled = true, .remindTenMinutesBefore = true};
    // The task and the session both point at the first group, so references between records are
    // part of what must round-trip.
    task.blockingGroupID = state.groups[0].id;
    task.startedAt = Instant(794736000);
    task.lastSkippedAt = Instant(-1.5e-7);
    task.skipCount = 2;
    task.accumulatedFocusSeconds = 0.1;
    task.activeSegmentStartedAt = Instant(794736100.125);
    state.activeSession = BlockSession{.group = state.groups[0],
                                       .mode = SessionMode::strict,
                                       .startedAt = Instant(10),
                                       .endsAt = Instant(1e9)};
    state.proposals.push_back({.kind = ProposalKind::splitTask,
                               .taskID = task.id,
                               .reason = "Split \u00e9",
                               .originalPlannedDay = LocalDay{2026, 3, 9},
                               .status = ProposalStatus::dismissed,
                               .createdAt = Instant(2)});
    // Three audit events, the middle one without a taskID, so both the present and the absent
    // optional form get written.
    for (int i = 0; i < 3; ++i) {
        state.auditEvents.push_back({.timestamp = Instant(3 + i),
                                     .source = MutationSource::agent,
                                     .action = "task.start.cancel",
                                     .taskID = i == 1 ? std::nullopt : std::optional(task.id)});
    }
    // A changed preference, so preferences are not only ever written with their defaults.
    state.preferences.dailyCapacityMinutes = 300;
    return state;
}

// What a store saves it reads back as the same document, and saves again as
// the same bytes.
TEST(LocalStoreTests, ALoadedDocumentSavesAsTheSameBytes) {
    TemporaryDirectory dir;
    const PersistedState state = richDocument();
    LocalStore(dir / "state.json").save(state);
    const std::string written = readTextFile(dir / "state.json");
    // A second store that shares no memory with the writer, so the load really parses the file.
    const LocalStore fresh(dir / "state.json");
    const PersistedState loaded = fresh.load();
    EXPECT_TRUE(loaded == state);
    // Saving again replaces the file (and makes a backup), but only state.json is compared:
    // identical bytes show that the encoding is deterministic.
    fresh.save(loaded);
    EXPECT_EQ(readTextFile(dir / "state.json"), written);
}

// A store for a program that only shows tasks: the audit log is passed over
// unread and left out of the documents, and nothing is saved.
TEST(LocalStoreTests, AStoreReadingWithoutTheAuditLogNeverSaves) {
    TemporaryDirectory dir;
    const PersistedState state = richDocument();
    LocalStore(dir / "state.json").save(state);
    const std::string written = readTextFile(dir / "state.json");
    // withoutAuditLog is a read-only mode: the events are skipped on reading, so saving what it
    // read would lose them.
    const LocalStore reading(dir / "state.json", std::nullopt,
                             LocalStore::Reading::withoutAuditLog);
    PersistedState expected = state;
    expected.auditEvents.clear();
    EXPECT_TRUE(reading.load() == expected);
    // Both writing paths throw logic_error before touching the file, as the byte check two lines
    // on confirms.
    EXPECT_THROW(reading.save(expected), std::logic_error);
    EXPECT_THROW(reading.updateAtomically([](PersistedState&) {}), std::logic_error);
    EXPECT_EQ(readTextFile(dir / "state.json"), written);
    // Apart from the state file, only the lock file is present: no backups folder or temporary
    // file was made by the refused writes.
    EXPECT_TRUE(entries(dir.path()) == (std::vector<std::string>{"state.json", "state.json.lock"}));

    // An event of the wrong shape makes the file unreadable to the stores
    // that keep the log (the one without it passes it over: see
    // StoredAuditLogTests).
    writeTextFile(
        dir / "state.json",
        std::regex_replace(written, std::regex(R"("source" : "agent")"), R"("source" : "robot")"));
    // Both modes that keep the log parse every event, so a bad enum value fails the whole load
    // with the reader's message under the unreadable prefix.
    for (const auto mode : {LocalStore::Reading::whole, LocalStore::Reading::auditLogAsStored}) {
        try {
            LocalStore(dir / "state.json", std::nullopt, mode).load();
            ADD_FAILURE() << "loaded";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.message(),
                      "Kestrelane data could not be read: Unknown value \"robot\" for "
                      "\"source\".");
        }
    }
}

// Files that cannot be read at all give `unreadable` with the underlying text.
TEST(LocalStoreTests, UnreadableFiles) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> prepare;
    };
    // Each case prepares the state file's path in its own way; none of them may read as a fresh
    // start.
    const Case cases[] = {
        {"not JSON", [](const auto& path) { writeTextFile(path, "schemaVersion: 2"); }},
        {"empty file", [](const auto& path) { writeTextFile(path, ""); }},
        {"no schema version", [](const auto& path) { writeTextFile(path, R"({"revision":2})"); }},
        {"schema version as text",
         [](const auto& path) { writeTextFile(path, R"({"schemaVersion":"2"})"); }},
        {"a folder in its place",
         [](const auto& path) { std::filesystem::create_directory(path); }},
        // Not a missing file: it must never pass for a fresh start.
        {"a symbolic link loop",
         [](const auto& path) { std::filesystem::create_symlink(path.filename(), path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const LocalStore store(dir / "state.json");
        c.prepare(store.url());
        try {
            store.load();
            ADD_FAILURE() << "loaded";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.kind(), LocalStoreError::Kind::unreadable);
            EXPECT_FALSE(error.description().empty());
            // The full message is always the fixed prefix followed by the non-empty description,
            // whatever the underlying failure was.
            EXPECT_EQ(error.message(), "Kestrelane data could not be read: " + error.description());
        }
    }
}

// A named pipe, a device or a socket in the state file's place is refused at
// once (a read would wait for ever, or never end), and so is a file too large
// to read; every locked operation stops there too, writing nothing.
TEST(LocalStoreTests, OddAndOversizedStateFilesAreRefusedAtOnce) {
    // unreadableFileCases supplies the odd file kinds; refusalOf runs the operation and reports
    // whether it blocked and what message it ended with.
    for (const auto& c : testing::unreadableFileCases()) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const LocalStore store(dir / "state.json");
        c.make(store.url());
        // The migration passes the reader's error on as it comes; the others
        // wrap it as unreadable.
        const std::string refusal = "Could not read \"" + store.url().string() + "\": ";
        const std::function<void()> operations[] = {
            [&] { store.load(); },
            [&] { store.updateAtomically([](PersistedState&) {}); },
            [&] { store.migrateToCurrentSchema(); },
        };
        // Each operation must refuse without waiting and name the file: a read of a pipe or device
        // would otherwise block the test.
        for (const auto& operation : operations) {
            const auto outcome = testing::refusalOf(operation, c, store.url());
            EXPECT_FALSE(outcome.waited);
            // Two prefixes are accepted because migration throws the reader's error unwrapped,
            // while load and update add "Kestrelane data could not be read: ".
            EXPECT_TRUE(
                outcome.message.starts_with("Kestrelane data could not be read: " + refusal) ||
                outcome.message.starts_with(refusal))
                << outcome.message;
            EXPECT_TRUE(outcome.message.ends_with(c.reason)) << outcome.message;
        }
        // The lock file taken by the locked operations is the only new entry: no backups folder,
        // temporary file or rewritten state file.
        EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"state.json", "state.json.lock"}));
    }
}

TEST(LocalStoreTests, SavesMakeOneStateBackupOfThePreviousFileEach) {
    TemporaryDirectory dir;
    // The intermediate folders "new/Kestrelane" do not exist yet, so the first save must create
    // them.
    const LocalStore store(dir / "new" / "Kestrelane" / "state.json");

    store.save(document(1, {"First"}));
    // The first save replaces nothing, so it makes neither a backup nor a backups folder, and it
    // leaves no lock file either.
    EXPECT_EQ(entries(store.url().parent_path()), std::vector<std::string>{"state.json"});
    const std::string firstBytes = readTextFile(store.url());

    store.save(document(2, {"Second"}));
    const auto backups = entries(store.stateBackupsFolder());
    ASSERT_EQ(backups.size(), 1u);
    // The backup name is "state-" plus an upper-case UUID plus ".json", so repeated backups never
    // collide.
    EXPECT_TRUE(std::regex_match(
        backups[0], std::regex("state-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.json")))
        << backups[0];
    // The backup holds the replaced file's exact bytes, not a re-encoding of it.
    EXPECT_EQ(readTextFile(store.stateBackupsFolder() / backups[0]), firstBytes);
    EXPECT_EQ(store.load(), document(2, {"Second"}));

    store.save(document(3));
    // The third save adds a second backup: one for each save that replaces a file, none removed
    // yet.
    EXPECT_EQ(entries(store.stateBackupsFolder()).size(), 2u);
}

TEST(LocalStoreTests, SavedFileIsPrettyWithSortedKeys) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    store.save(document(5, {"Write"}));
    const std::string text = readTextFile(store.url());

    std::vector<std::size_t> positions;
    // Top-level keys in alphabetical order; the increasing positions found below prove the writer
    // sorts them.
    for (const char* key : {"\"auditEvents\"", "\"groups\"", "\"preferences\"", "\"proposals\"",
                            "\"revision\"", "\"schemaVersion\"", "\"tasks\""}) {
        positions.push_back(text.find(key));
        EXPECT_NE(positions.back(), std::string::npos) << key;
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // With no active session the key is left out entirely rather than written as null.
    EXPECT_EQ(text.find("activeSession"), std::string::npos);
    EXPECT_NE(text.find("\n"), std::string::npos);
    EXPECT_EQ(PersistedState::fromJSON(text), document(5, {"Write"}));
}

TEST(LocalStoreTests, RefusedSavesWriteNothing) {
    struct Case {
        std::string name;
        PersistedState state;
        std::string error;
    };
    PersistedState version1 = document(1);
    version1.schemaVersion = 1;
    PersistedState blank = document(1, {"Write"});
    blank.tasks[0].title = " ";
    PersistedState estimate = document(1, {"Write"});
    // An estimate above a day's minutes is refused like a blank title.
    estimate.tasks[0].estimatedMinutes = 1441;
    const Case cases[] = {
        {"schema version 1", version1, "This data was created by unsupported schema version 1."},
        {"blank title", blank, "Enter a task title."},
        {"estimate over a day", estimate, "Estimated time cannot be negative."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each refusal is tried both without a file and with one already saved, so neither folder
        // creation nor replacement may happen first.
        for (const bool existing : {false, true}) {
            TemporaryDirectory dir;
            const LocalStore store(dir / "Kestrelane" / "state.json");
            if (existing) {
                store.save(document(7));
            }
            // Entries before and after must match, so a refused save leaves no folder, backup or
            // temporary file behind.
            const auto before = entries(store.url().parent_path());
            const std::string bytes = existing ? readTextFile(store.url()) : "";
            try {
                store.save(c.state);
                ADD_FAILURE() << "saved";
            } catch (const Error& error) {
                EXPECT_EQ(error.message(), c.error);
            }
            EXPECT_EQ(entries(store.url().parent_path()), before);
            if (existing) {
                EXPECT_EQ(readTextFile(store.url()), bytes);
            }
        }
    }
}

// A save whose file would be larger than the readers take is refused, as
// any failed save: the file, its backups and the store's memory stay as they
// were, and no temporary file is left. A file of exactly that size is written
// and read back by the same store, so the writer never makes what the reader
// refuses. (The limit is lowered to a few kilobytes for the test.)
TEST(LocalStoreTests, ASaveLargerThanTheReadersTakeIsRefusedAndChangesNothing) {
    TemporaryDirectory dir;
    const PersistedState larger = document(3, {"Write", std::string(3000, 'x')});
    // The size of its file, as an unlimited store writes it.
    const LocalStore measuring(dir / "measure" / "state.json");
    measuring.save(larger);
    const std::uint64_t size = std::filesystem::file_size(measuring.url());

    // With a limit one byte short the save must be refused; with the limit equal to that size it
    // must succeed and read back.
    for (const std::uint64_t largest : {size - 1, size}) {
        SCOPED_TRACE(largest);
        const LocalStore store =
            LocalStore(dir / std::to_string(largest) / "state.json").withLargestFile(largest);
        // Two saves first, so there is a current file, a backup and a remembered revision-2
        // document to compare after the refusal.
        store.save(document(1, {"First"}));
        store.updateAtomically([](PersistedState& state) { state = document(2, {"Write"}); });
        const auto files = entries(store.url().parent_path());
        const auto backups = entries(store.stateBackupsFolder());
        const std::string bytes = readTextFile(store.url());
        try {
            store.updateAtomically([&](PersistedState& state) { state = larger; });
            // Reached only when no exception was thrown, which is right only for the exact-size
            // limit.
            EXPECT_EQ(largest, size) << "saved a file larger than the limit";
            EXPECT_EQ(store.load(), larger);
            // A fresh store with the same limit reads the file, so the reader accepts anything the
            // writer produced.
            EXPECT_EQ(LocalStore(store.url()).withLargestFile(largest).load(), larger);
        } catch (const LocalStoreError& error) {
            // The store's own refusal, told apart from a write that failed.
            EXPECT_EQ(error.kind(), LocalStoreError::Kind::tooLarge);
            EXPECT_EQ(largest, size - 1) << error.message();
            EXPECT_EQ(error.message(), "Could not write \"" + store.url().string() +
                                           "\": The new file would be larger than " +
                                           std::to_string(largest) +
                                           " bytes, the most Kestrelane can read, so the file "
                                           "was left as it was");
            EXPECT_EQ(readTextFile(store.url()), bytes);
            EXPECT_EQ(entries(store.url().parent_path()), files);
            EXPECT_EQ(entries(store.stateBackupsFolder()), backups);
            // The store's memory still holds revision 2: the refused document was never taken as
            // the current one.
            EXPECT_EQ(store.load(), document(2, {"Write"}));
        }
    }
}

TEST(LocalStoreTests, MigrationTable) {
    struct Case {
        std::string name;
        std::string content;
        bool rewritten;
        std::int64_t revision; // after the migration, when it loads
        std::size_t tasks;
    };
    // Version 1 drops its tasks and its revision (hence 0 and 0) but keeps groups and session;
    // versions 0 and below keep everything; version 2 is not touched.
    const Case cases[] = {
        {"version 1 keeps groups and session only",
         R"({"schemaVersion":1,"revision":7,"tasks":[)" + storedTask("Old") + "]," +
             groupsAndSession + "}",
         true, 0, 0},
        {"version 0 keeps everything",
         R"({"schemaVersion":0,"revision":3,"tasks":[)" + storedTask("Old") + "]}", true, 3, 1},
        {"negative version", R"({"schemaVersion":-3,"revision":2})", true, 2, 0},
        {"current version is left alone", R"({"schemaVersion":2,"revision":3})", false, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const LocalStore store(dir / "state.json");
        writeTextFile(store.url(), c.content);
        // The document is loaded through the store before migrating, so it is the version-upgraded
        // view that the file must keep.
        const PersistedState before = store.load();

        store.migrateToCurrentSchema();

        const PersistedState after = store.load();
        // Migration changes the file, not what a load returns.
        EXPECT_EQ(after, before);
        EXPECT_EQ(after.revision, c.revision);
        EXPECT_EQ(after.tasks.size(), c.tasks);
        const auto backups = entries(store.stateBackupsFolder());
        // A rewritten file now says version 2, and its single backup holds the original text byte
        // for byte.
        if (c.rewritten) {
            EXPECT_TRUE(std::regex_search(readTextFile(store.url()),
                                          std::regex(R"("schemaVersion"\s*:\s*2\b)")));
            ASSERT_EQ(backups.size(), 1u);
            EXPECT_EQ(readTextFile(store.stateBackupsFolder() / backups[0]), c.content);
        } else {
            // A current file keeps its bytes exactly: migration neither re-encodes it nor makes a
            // backup.
            EXPECT_EQ(readTextFile(store.url()), c.content);
            EXPECT_TRUE(backups.empty());
        }
    }
}

TEST(LocalStoreTests, MigrationKeepsAVersion1GroupAndSession) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    writeTextFile(store.url(), R"({"schemaVersion":1,)" + groupsAndSession + "}");
    store.migrateToCurrentSchema();
    const PersistedState state = store.load();
    ASSERT_EQ(state.groups.size(), 1u);
    EXPECT_EQ(state.groups[0].name, "Work");
    ASSERT_TRUE(state.activeSession);
    EXPECT_EQ(state.activeSession->mode, SessionMode::strict);
}

TEST(LocalStoreTests, MigrationLeavesFilesItCannotRewriteAlone) {
    struct Case {
        std::string name;
        std::optional<std::string> content;
        bool throwsReadError;
    };
    // A newer version is left alone silently, while parse failures, including duplicate keys,
    // surface as the JSON reader's error.
    const Case cases[] = {
        {"no file", std::nullopt, false},
        {"newer version", R"({"schemaVersion":3,"revision":1})", false},
        {"not JSON", "{", true},
        {"no schema version", R"({"revision":1})", true},
        {"a key written twice", R"({"schemaVersion":1,"revision":1,"revision":2})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const LocalStore store(dir / "Kestrelane" / "state.json");
        if (c.content) {
            writeTextFile(store.url(), *c.content);
        }
        if (c.throwsReadError) {
            // The reader's own error, not the store's `unreadable`.
            EXPECT_THROW(store.migrateToCurrentSchema(), json::ReadError);
        } else {
            EXPECT_NO_THROW(store.migrateToCurrentSchema());
        }
        if (c.content) {
            EXPECT_EQ(readTextFile(store.url()), *c.content);
            // Not even the backups folder is created when the file is left alone.
            EXPECT_FALSE(std::filesystem::exists(store.stateBackupsFolder()));
        } else {
            // With no file, migration creates neither the file nor its folder.
            EXPECT_TRUE(entries(dir.path()).empty()) << "nothing is created";
        }
    }
}

TEST(LocalStoreTests, FailingUpdateLeavesTheFileAndFreesTheLock) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    store.save(document(3, {"Write"}));
    const std::string bytes = readTextFile(store.url());

    // A local error type, so the test can check that updateAtomically passes the closure's own
    // exception on unchanged.
    struct Refused : GeneralError {
        using GeneralError::GeneralError;
    };
    EXPECT_THROW(store.updateAtomically([](PersistedState& state) {
        state.groups.clear();
        throw Refused("refused");
    }),
                 Refused);
    // The closure had already cleared the groups when it threw; the unchanged bytes show that
    // nothing is written after a throw.
    EXPECT_EQ(readTextFile(store.url()), bytes);
    EXPECT_TRUE(testing::lockIsFree(store.lockURL()));

    // updateAtomically returns whatever the closure returns, here 0.
    const int groups = store.updateAtomically([](PersistedState& state) {
        state.groups.clear();
        return 0;
    });
    EXPECT_EQ(groups, 0);
    EXPECT_TRUE(store.load().groups.empty());
    // updateAtomically saves the closure's changes without bumping the revision; the test keeps it
    // at 3.
    EXPECT_EQ(store.load().revision, 3) << "updates leave the revision alone";
    EXPECT_TRUE(testing::lockIsFree(store.lockURL()));
}

TEST(LocalStoreTests, LockFailures) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    writeTextFile(store.url(), R"({"schemaVersion":1})");
    // A folder named like the lock file cannot be opened as a file, so every lock attempt fails
    // with "Is a directory".
    std::filesystem::create_directory(store.lockURL()); // cannot be opened for writing
    const std::string bytes = readTextFile(store.url());

    // The expected error is built through the factory and compared whole, kind and description
    // alike.
    const LocalStoreError expected = LocalStoreError::lockFailed("Is a directory");
    bool ran = false;
    const std::function<void()> operations[] = {
        [&] { store.withExclusiveLock([&] { ran = true; }); },
        [&] { store.updateAtomically([&](PersistedState&) { ran = true; }); },
        [&] { store.migrateToCurrentSchema(); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no lock failure";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error, expected);
            EXPECT_EQ(error.message(), "Kestrelane data could not be locked: Is a directory");
        }
    }
    // No closure ran and migration did not rewrite the version-1 file: the lock failure stops each
    // operation before any work.
    EXPECT_FALSE(ran);
    EXPECT_EQ(readTextFile(store.url()), bytes);
}

// A caller that finds the lock taken waits, then works on the file as the
// holder left it. The migration behaves the same way: it must not rewrite the
// file under a transaction of the other program.
TEST(LocalStoreTests, LockedOperationsWaitForTheHolder) {
    struct Case {
        std::string name;
        std::function<void(const LocalStore&)> operation;
        std::function<void(const PersistedState&)> check;
    };
    const Case cases[] = {
        {"update",
         [](const LocalStore& store) {
             store.updateAtomically([](PersistedState& state) { state.groups.clear(); });
         },
         [](const PersistedState& state) {
             EXPECT_EQ(state.revision, 5);
             EXPECT_TRUE(state.groups.empty());
         }},
        {"migration", [](const LocalStore& store) { store.migrateToCurrentSchema(); },
         [](const PersistedState& state) { EXPECT_EQ(state, document(5, {"Kept"})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const LocalStore store(dir / "state.json");
        const std::string version1 = R"({"schemaVersion":1,"revision":9})";
        writeTextFile(store.url(), version1);

        // The holder's closure checks that the waiting operation has not yet touched the version-1
        // file, then saves document 5, which the waiting operation must then see.
        testing::runAgainstHeldLock(
            store, [&](const LocalStore& waiting) { c.operation(waiting); },
            [&] {
                EXPECT_EQ(readTextFile(store.url()), version1) << "ran while the lock was held";
                store.save(document(5, {"Kept"}));
            });
        // After the wait, the update starts from revision 5 rather than 9, and migration finds a
        // current file, so it leaves document 5 as it is.
        c.check(store.load());
    }
}

} // namespace
} // namespace kestrelane

namespace kestrelane {
namespace {

using testing::TemporaryDirectory;

TEST(LocalStoreMemoryTests, EveryReadSeesTheFileAsItIsNow) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    // A copy shares the original's memory of the file, so a save through one is seen by reads
    // through the other.
    const LocalStore copy = store; // shares what the store remembers
    store.save(testing::document(3, {"Alpha"}));
    EXPECT_EQ(copy.load(), testing::document(3, {"Alpha"}));

    // Another program saves (a store of its own): both reads see the new file.
    LocalStore(dir / "state.json").save(testing::document(4, {"Beta"}));
    EXPECT_EQ(store.load(), testing::document(4, {"Beta"}));
    EXPECT_EQ(copy.loadForUpdate(), testing::document(4, {"Beta"}));

    // A same-size rewrite in place with the old modification time still shows.
    const std::string text = testing::readTextFile(dir / "state.json");
    std::string changed = text;
    // "Beta" and "Gamm" have the same length, so the rewrite keeps the size; with the modification
    // time restored too, a check on size and time alone would miss the change.
    changed.replace(changed.find("Beta"), 4, "Gamm");
    testing::rewriteInPlaceKeepingSizeAndTime(dir / "state.json", changed);
    EXPECT_EQ(store.loadForUpdate().tasks.at(0).title, "Gamm");
    // Restoring the original bytes must show again, so a stale cached parse is never served.
    testing::rewriteInPlaceKeepingSizeAndTime(dir / "state.json", text);
    EXPECT_EQ(store.load().tasks.at(0).title, "Beta");

    // A file that went away is not the document remembered: it is missing,
    // beside earlier versions of it or not (see the next test).
    std::filesystem::remove(dir / "state.json");
    for (const auto& read : {std::function<void()>([&] { store.load(); }),
                             std::function<void()>([&] { store.loadForUpdate(); })}) {
        try {
            read();
            ADD_FAILURE() << "read";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.kind(), LocalStoreError::Kind::missing);
        }
    }
}

// Before, a file gone before its first state backup (copied in, restored, or
// only read so far) read as a first start: the next change wrote a new file
// at revision 1, the lost file's own, and an agent holding that revision
// changed data it never saw. A store that read or saved data of its file
// takes the file gone for a loss; a file that held nothing, or a store of
// another run that never read it, still starts afresh.
TEST(LocalStoreMemoryTests, AFileThatHeldDataIsMissingOnceGoneEvenWithoutStateBackups) {
    struct Case {
        const char* name;
        std::string text; // what the store read
        bool loss;
    };
    // Any revision above 0, a task or a group makes the file count as held data; an empty
    // revision-0 file does not.
    const std::vector<Case> cases{
        {"a revision above 0", R"({"schemaVersion":2,"revision":1})", true},
        {"a task at revision 0",
         R"({"schemaVersion":2,"revision":0,"tasks":[)" + testing::storedTask("Copied") + "]}",
         true},
        {"a group of its own at revision 0",
         R"({"schemaVersion":2,"groups":[{"id":"3B4C5D6E-7F80-4192-A3B4-C5D6E7F80912",)"
         R"("name":"Work","rules":[],"isEnabled":true}]})",
         true},
        {"nothing a fresh start lacks", R"({"schemaVersion":2,"revision":0})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const LocalStore store(dir / "state.json");
        testing::writeTextFile(store.url(), c.text);
        // The TaskStore is built over the store while the file exists, which leaves the store
        // remembering what it read before the file is removed.
        TaskStore tasks(store);
        std::filesystem::remove(store.url());

        // A file that held nothing a fresh start lacks reads as the initial document once gone.
        if (!c.loss) {
            EXPECT_EQ(store.load(), PersistedState::initial());
            continue;
        }
        try {
            store.load();
            ADD_FAILURE() << "read as a first start";
        } catch (const LocalStoreError& error) {
            EXPECT_EQ(error.kind(), LocalStoreError::Kind::missing);
            EXPECT_EQ(error.message(),
                      "The Kestrelane data file \"" + store.url().string() + "\" is missing.");
        }
        // A transaction at the snapshot's revision must fail too, rather than create a new file at
        // that revision.
        EXPECT_THROW(
            tasks.transact(tasks.snapshot().revision, MutationSource::agent, "task.create",
                           std::nullopt, Instant(10),
                           [](PersistedState& s) { s.tasks.push_back(testing::task("New")); }),
            LocalStoreError);
        EXPECT_FALSE(std::filesystem::exists(store.url())) << "a new file took its place";
        // Another run, which never read it, has nothing to go by.
        EXPECT_EQ(LocalStore(store.url()).load(), PersistedState::initial());
    }
}

TEST(LocalStoreMemoryTests, ARememberedDocumentIsNotOneThatFailedToSave) {
    TemporaryDirectory dir;
    const LocalStore store(dir / "state.json");
    store.save(testing::document(1, {"Alpha"}));
    PersistedState invalid = testing::document(2, {"Alpha"});
    invalid.tasks[0].title = " ";
    // The failed save must not become the remembered document: both load paths below still return
    // revision 1.
    EXPECT_THROW(store.save(invalid), ProductivityValidationError);
    EXPECT_EQ(store.load(), testing::document(1, {"Alpha"}));
    EXPECT_EQ(store.loadForUpdate(), testing::document(1, {"Alpha"}));
}

} // namespace
} // namespace kestrelane
