// The audit log kept as the bytes read (LocalStore::Reading::auditLogAsStored):
// a change writes the old events back as they were, and the file equals the
// one a full serialisation of every event gives; a log that no save vouches
// for is read and checked whole, and one that is not valid is refused.

#include "core/model/FocusTask.h"
#include "core/store/LocalStore.h"
#include "core/support/JsonWriter.h"
#include "tests/core/store/StoreTesting.h"
#include "tests/testing/FileChanges.h"

#include <gtest/gtest.h>

#include <regex>

namespace kestrelane {
namespace {

using testing::document;
using testing::readTextFile;
using testing::TemporaryDirectory;
using testing::writeTextFile;

// A log whose texts need escaping and whose times take the writer's
// shortest forms, some of them whole.
PersistedState documentWithLog(std::size_t events) {
    PersistedState state = document(events, {"Write", "Read"});
    const Uuid task = state.tasks[0].id;
    const char* actions[] = {"task.create", "task.start", "say \"hi\"\n\u00e9",
                             "proposals.generate"};
    for (std::size_t i = 0; i < events; ++i) {
        state.auditEvents.push_back(
            {.id = Uuid::random(),
             .timestamp = Instant(794700000.0 + static_cast<double>(i) * 1.125 + (i % 3) * 1e-6),
             .source = static_cast<MutationSource>(i % 3),
             .action = actions[i % 4],
             .taskID = i % 4 == 3 ? std::nullopt : std::optional(task)});
    }
    return state;
}

TaskAuditEvent newEvent(double at) {
    return {.id = Uuid::random(),
            .timestamp = Instant(at),
            .source = MutationSource::agent,
            .action = "task.update",
            .taskID = std::nullopt};
}

// The text a full serialisation of `state` gives, every event from a record.
std::string fullSerialisation(const PersistedState& state) {
    std::string text;
    json::Writer writer(text, json::Writer::Style::pretty);
    write(writer, state);
    writer.finish();
    return text;
}

const LocalStore::Reading asStored = LocalStore::Reading::auditLogAsStored;

// Before, every change parsed the whole log and wrote it again. The events
// a save wrote come back as their bytes: a change appends its own after
// them, and the file is byte for byte the one a full serialisation of the
// parsed log gives, change after change, including on a file whose log no
// save vouched for yet (read whole once, then written in full).
TEST(StoredAuditLogTests, AChangeWritesTheFileAFullSerialisationWrites) {
    for (const bool savedByTheStore : {true, false}) {
        SCOPED_TRACE(savedByTheStore ? "saved by the store" : "written by another program");
        TemporaryDirectory dir;
        const auto file = dir / "state.json";
        PersistedState expected = documentWithLog(40);
        if (savedByTheStore) {
            LocalStore(file).save(expected);
        } else {
            writeTextFile(file, fullSerialisation(expected));
        }

        const LocalStore store(file, std::nullopt, asStored);
        EXPECT_EQ(store.load().storedAuditEvents.empty(), !savedByTheStore);
        for (int change = 0; change < 3; ++change) {
            const TaskAuditEvent event = newEvent(794800000.5 + change);
            store.updateAtomically([&](PersistedState& state) {
                state.tasks[1].title = "Read " + std::to_string(change);
                state.auditEvents.push_back(event);
            });
            expected.tasks[1].title = "Read " + std::to_string(change);
            expected.auditEvents.push_back(event);
            EXPECT_EQ(readTextFile(file), fullSerialisation(expected)) << "change " << change;
        }
        // The next program reads what the last save wrote without parsing its log.
        const PersistedState reread = LocalStore(file, std::nullopt, asStored).load();
        EXPECT_FALSE(reread.storedAuditEvents.empty());
        EXPECT_TRUE(reread.auditEvents.empty());
        EXPECT_EQ(LocalStore(file).load(), expected);
    }
}

// Strictness kept: a log that no save vouches for is read whole before a
// change, and one that is not valid refuses the change and leaves the file
// as it was. So does a file a save wrote that was changed in place since
// (its note stays, its bytes no longer match it).
TEST(StoredAuditLogTests, InvalidOldEventsAreStillRefusedByAChange) {
    // Each breaks the first event the save wrote, keeping the file's size.
    struct Case {
        const char* name;
        std::string from; // the first occurrence in the saved text
        std::string to;   // of the same size
        std::string error;
    };
    const Case cases[] = {
        {"an unknown source", R"("source" : "agent")", R"("source" : "robot")",
         "Unknown value \"robot\" for \"source\"."},
        {"an id that is no UUID", R"("id" : "8)", R"("id" : "x)", "Expected a UUID for \"id\"."},
        {"a time that is text", R"("timestamp" : 794700000)", R"("timestamp" : "9470000")",
         "Expected a number for \"timestamp\"."},
        {"a key twice", R"("taskID" : )", R"("source" : )",
         "Duplicate key \"source\" for \"auditEvents\"."},
    };
    for (const bool inPlace : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inPlace ? ", changed in place" : ", replaced"));
            ASSERT_EQ(c.from.size(), c.to.size());
            TemporaryDirectory dir;
            const auto file = dir / "state.json";
            PersistedState saved = documentWithLog(8);
            saved.auditEvents[0].id = *Uuid::parse("8D4B3ECF-AA5C-4B6D-8EBF-4A5B6C7D8E9F");
            LocalStore(file).save(saved);
            std::string text = readTextFile(file);
            const auto at = text.find(c.from);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, c.from.size(), c.to);
            if (inPlace) {
                // Its note stays; only the bytes tell.
                testing::rewriteInPlaceKeepingSizeAndTime(file, text);
            } else {
                writeTextFile(file, text);
            }
            const LocalStore store(file, std::nullopt, asStored);
            try {
                store.updateAtomically(
                    [](PersistedState& state) { state.auditEvents.push_back(newEvent(1e9)); });
                ADD_FAILURE() << "changed";
            } catch (const LocalStoreError& error) {
                EXPECT_EQ(error.kind(), LocalStoreError::Kind::unreadable);
                EXPECT_EQ(error.message(), "Kestrelane data could not be read: " + c.error);
            }
            EXPECT_EQ(readTextFile(file), text);
        }
    }
}

// Events kept where they were read are read from there again by the save
// that writes them back, and must be the very bytes read: a state backup
// that still holds them, written in place since, fails the save, which
// leaves the state file as it was.
TEST(StoredAuditLogTests, KeptEventsChangedSinceTheyWereReadFailTheSave) {
    TemporaryDirectory dir;
    const auto file = dir / "state.json";
    LocalStore(file).save(documentWithLog(8));
    const LocalStore store(file, std::nullopt, asStored);
    // The first change keeps the first file's events and moves that file
    // into "State Backups"; the document it saved still keeps them there.
    store.updateAtomically([](PersistedState& state) { state.auditEvents.push_back(newEvent(1)); });
    const std::vector<std::filesystem::path> backups = store.stateBackups();
    ASSERT_EQ(backups.size(), 1u);
    std::string text = readTextFile(backups[0]);
    const auto at = text.find(R"("source" : "agent")");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 18, R"("source" : "robot")");
    testing::rewriteInPlaceKeepingSizeAndTime(backups[0], text);

    const std::string saved = readTextFile(file);
    EXPECT_THROW(store.updateAtomically(
                     [](PersistedState& state) { state.auditEvents.push_back(newEvent(2)); }),
                 LocalStoreError);
    EXPECT_EQ(readTextFile(file), saved);
    // The state file itself was fine all along: the next change reads it.
    store.updateAtomically([](PersistedState& state) { state.auditEvents.push_back(newEvent(3)); });
    EXPECT_EQ(LocalStore(file).load().auditEvents.size(), 10u);
}

// A program that only reads the tasks passes the log over unread: events
// that a change would refuse do not keep it from reading the rest. The log
// must still be an array.
TEST(StoredAuditLogTests, AReadWithoutTheLogPassesItsEventsOverUnread) {
    TemporaryDirectory dir;
    const auto file = dir / "state.json";
    LocalStore(file).save(documentWithLog(3));
    const std::string saved = readTextFile(file);
    const LocalStore reading(file, std::nullopt, LocalStore::Reading::withoutAuditLog);

    writeTextFile(file, std::regex_replace(saved, std::regex(R"("source" : "agent")"),
                                           R"("source" : "robot")"));
    const PersistedState read = reading.load();
    EXPECT_EQ(read.tasks.size(), 2u);
    EXPECT_TRUE(read.auditEvents.empty() && read.storedAuditEvents.empty());

    writeTextFile(file, std::regex_replace(saved, std::regex(R"("auditEvents" : \[)"),
                                           R"("auditEvents" : {}, "unused" : [)"));
    EXPECT_THROW(reading.load(), LocalStoreError);
}

} // namespace
} // namespace kestrelane
