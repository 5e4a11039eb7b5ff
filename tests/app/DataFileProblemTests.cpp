// The state file lost, spoilt or made unreadable while the app runs: the
// heartbeat notices, the status line says what is wrong with which file and
// offers the way back, actions that would save are refused, nothing
// overwrites the file, and the way back brings the data back.

#include "app/AppModel.h"
#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/DataFileProblem.h"
#include "app/DataNotice.h"
#include "app/DateText.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/ProtectionStatusLine.h"
#include "app/PublishedState.h"
#include "app/SessionEngineState.h"
#include "app/TaskActions.h"
#include "core/model/FocusTask.h"
#include "core/store/DataLocations.h"
#include "core/store/LocalStore.h"
#include "core/support/Files.h"
#include "tests/app/AppTesting.h"
#include "tests/testing/FileModesHeld.h"
#include "tests/testing/NotRunHere.h"
#include "tests/testing/OtherAccount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::AppFixture;
using testing::await;
using testing::makeTask;
using testing::readTextFile;
using testing::writeTextFile;

using Kind = DataFileProblem::Kind;

// What is in the state file's place: its bytes, or where the link leads, or
// nothing.
std::string placeOf(const fs::path& file) {
    if (fs::is_symlink(file)) {
        return "link to " + fs::read_symlink(file).string();
    }
    if (!fs::exists(file)) {
        return "nothing";
    }
    struct stat info {};
    ::stat(file.c_str(), &info);
    ::chmod(file.c_str(), 0600);
    std::string bytes = readTextFile(file);
    ::chmod(file.c_str(), info.st_mode & 07777);
    return bytes;
}

// The bytes of every state backup.
std::vector<std::string> backupBytes(const fs::path& folder) {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(folder)) {
        all.push_back(placeOf(entry.path()));
    }
    std::sort(all.begin(), all.end());
    return all;
}

// Two saves: the first (revision 4, one task) is the latest state backup,
// the second (revision 5, two tasks) the state file the app reads.
void writeTwoVersions(const AppFixture& fixture) {
    PersistedState first = PersistedState::initial();
    first.revision = 4;
    first.tasks = {makeTask("Write report", LocalDay{2026, 12, 14}, AppFixture::start())};
    fixture.writeState(first);
    PersistedState second = first;
    second.revision = 5;
    second.tasks.push_back(makeTask("Plan the week", LocalDay{2026, 12, 14}, AppFixture::start()));
    fixture.writeState(second);
}

struct BrokenFile {
    const char* name;
    std::function<void(const fs::path& file)> spoil;
    Kind kind;
    std::string caption;
    // The note after the file's name.
    std::function<std::string(const fs::path& file)> noteAfterName;
};

const std::string nothingSaved = "Nothing is saved until you choose. ";

std::vector<BrokenFile> brokenFiles() {
    return {
        {"removed", [](const fs::path& file) { fs::remove(file); }, Kind::missing,
         "Data file missing", [](const fs::path&) { return " is gone. " + nothingSaved; }},
        {"garbage", [](const fs::path& file) { writeTextFile(file, "this is not JSON"); },
         Kind::unreadable, "Data file cannot be read",
         [](const fs::path&) {
             return ": The data is not valid JSON: Problem while parsing an atom starting with "
                    "the letter 't'. " +
                    nothingSaved;
         }},
        {"made unreadable", [](const fs::path& file) { ::chmod(file.c_str(), 0); },
         Kind::unreadable, "Data file cannot be read",
         [](const fs::path& file) {
             return ": Could not read \"" + file.string() + "\": Permission denied. " +
                    nothingSaved;
         }},
        {"a link to a drive not connected",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_symlink(file.parent_path() / "drive" / "state.json", file);
         },
         Kind::danglingLink, "Data file cannot be read", nullptr},
    };
}

// Before, a removed file showed an empty day with "Ready" (the next add
// wrote a new file at revision 1 over the lost data's place), and the other
// files kept the old tasks with "Ready" until an action failed, in the JSON
// reader's words.
TEST(DataFileProblemTests, TheHeartbeatNoticesAndActionsAreRefusedUntilTheUserChooses) {
    for (const BrokenFile& c : brokenFiles()) {
        SCOPED_TRACE(c.name);
        AppFixture fixture;
        writeTwoVersions(fixture);
        // Root reads a file of mode 0000 all the same; the app's threads may
        // not, as for any other account.
        const testing::FileModesHeld modes;
        const auto model = fixture.compose();
        await(model->heartbeat().recover());
        ASSERT_EQ(model->derived().tasks().size(), 2u);
        ASSERT_FALSE(model->published().dataFileProblem());
        const fs::path file = fixture.stateFile();

        c.spoil(file);
        const std::string place = placeOf(file);
        fixture.clock.advance(1);
        await(model->heartbeat().beat());

        ASSERT_TRUE(model->published().dataFileProblem());
        const DataFileProblem& problem = *model->published().dataFileProblem();
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_EQ(problem.file, file);
        const ProtectionStatusLine line = statusLineOf(*model);
        EXPECT_EQ(line.level, ProtectionLevel::dataFileProblem);
        EXPECT_EQ(line.caption.toStdString(), c.caption);
        EXPECT_EQ(model->derived().tasks().size(), 2u) << "the tasks last read stay in view";
        std::vector<QString> labels;
        for (const auto& action : line.actions) {
            labels.push_back(action.label);
        }
        if (c.noteAfterName) {
            ASSERT_TRUE(problem.latestStateBackup);
            EXPECT_EQ(problem.latestStateBackup->revision, 4);
            const std::string saved =
                model->derived().dateText().format(problem.latestStateBackup->savedAt, "MMMdjmm");
            EXPECT_EQ(line.note->toStdString(),
                      "\"" + file.string() + "\"" + c.noteAfterName(file) +
                          "Save the data shown, restore the latest state backup (saved " + saved +
                          ") or a backup file, or start afresh.");
            EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Save Shown Data"),
                                                    QStringLiteral("Restore State Backup"),
                                                    QStringLiteral("Restore Backup\u2026"),
                                                    QStringLiteral("Start Afresh\u2026")}));
        } else {
            EXPECT_EQ(line.note->toStdString(),
                      "Could not read \"" + file.string() + "\": It is a symbolic link to \"" +
                          (file.parent_path() / "drive" / "state.json").string() +
                          "\", which leads to no file. Connect the drive it leads to, or remove "
                          "the link; then restore a backup or start afresh. Nothing is saved "
                          "meanwhile.");
            EXPECT_TRUE(labels.empty());
        }

        // Whatever would save is refused, with the file and the way back;
        // the file stays as it is.
        model->setQuickTitle("Plan the week");
        await(model->tasks().addTask());
        ASSERT_TRUE(model->published().editorError());
        EXPECT_TRUE(model->published().editorError()->starts_with(
            "Nothing was saved: the Kestrelane data file"))
            << *model->published().editorError();
        EXPECT_NE(model->published().editorError()->find(file.string()), std::string::npos);
        model->dismissError();
        await(model->blocking().startSession());
        EXPECT_TRUE(model->published().editorError());
        EXPECT_FALSE(model->published().blockingSessions().activeSession);
        model->dismissError();
        // The window shown again recovers, and cannot read the file either.
        // (The day's backup was made before the file was spoilt: it is left
        // as it is, and the file is not read for it; a file gone is said
        // again.)
        await(model->heartbeat().recover());
        EXPECT_TRUE(model->published().dataFileProblem());
        model->dismissError();
        fixture.clock.advance(1);
        await(model->heartbeat().beat());
        EXPECT_EQ(placeOf(file), place);
        EXPECT_TRUE(model->published().dataFileProblem());
        EXPECT_EQ(statusLineOf(*model), line);

        if (!c.noteAfterName) {
            continue;
        }
        // The way back: the latest state backup, saved over the file (which
        // is kept among the state backups when there was one).
        const std::vector<std::string> backupsBefore =
            backupBytes(file.parent_path() / "State Backups");
        await(model->backups().restoreLatestStateBackup());
        EXPECT_FALSE(model->published().editorError()) << *model->published().editorError();
        EXPECT_FALSE(model->published().dataFileProblem());
        // What the failed reads left is history, not a protection failure.
        EXPECT_FALSE(model->published().protectionError()) << *model->published().protectionError();
        EXPECT_EQ(statusLineOf(*model).caption.toStdString(), "Ready");
        ASSERT_EQ(model->derived().tasks().size(), 1u);
        EXPECT_EQ(model->derived().tasks()[0].title, "Write report");
        EXPECT_EQ(fixture.readState().tasks.size(), 1u);
        // Above the revision 5 the app read, which no file may show any more.
        EXPECT_EQ(fixture.readState().revision, 6);
        std::vector<std::string> expectedBackups = backupsBefore;
        if (place != "nothing") {
            expectedBackups.push_back(place);
            std::sort(expectedBackups.begin(), expectedBackups.end());
        }
        EXPECT_EQ(backupBytes(file.parent_path() / "State Backups"), expectedBackups);
        await(model->tasks().addTask());
        EXPECT_EQ(fixture.readState().tasks.size(), 2u);
    }
}

// Starting afresh (once the user said so) makes a new, empty file whose
// revision is above any the app has seen, and keeps the unreadable file.
TEST(DataFileProblemTests, StartingAfreshKeepsWhatCouldNotBeRead) {
    AppFixture fixture;
    writeTwoVersions(fixture);
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    writeTextFile(fixture.stateFile(), "this is not JSON");
    await(model->heartbeat().beat());
    ASSERT_TRUE(model->published().dataFileProblem());

    await(model->backups().startAfresh());

    EXPECT_FALSE(model->published().editorError()) << *model->published().editorError();
    EXPECT_FALSE(model->published().dataFileProblem());
    EXPECT_TRUE(model->derived().tasks().empty());
    const PersistedState fresh = fixture.readState();
    EXPECT_TRUE(fresh.tasks.empty());
    EXPECT_EQ(fresh.revision, 6);
    const auto kept = backupBytes(fixture.stateFile().parent_path() / "State Backups");
    EXPECT_NE(std::find(kept.begin(), kept.end(), "this is not JSON"), kept.end());
    // Without a problem there is nothing to start afresh from.
    await(model->backups().startAfresh());
    EXPECT_EQ(fixture.readState(), fresh);
}

// The JSON reader's words never reach the user alone: the start-up alert for
// a spoilt file names it and says where the way back is.
TEST(DataFileProblemTests, TheStartUpAlertNamesTheFileAndTheWayBack) {
    AppFixture fixture;
    writeTwoVersions(fixture);
    writeTextFile(fixture.stateFile(), "this is not JSON");
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    ASSERT_TRUE(model->published().editorError());
    EXPECT_EQ(*model->published().editorError(),
              "Your Kestrelane data could not be opened. The original file was left untouched: "
              "The data is not valid JSON: Problem while parsing an atom starting with the "
              "letter 't'. The file is \"" +
                  fixture.stateFile().string() +
                  "\". Restore a backup, or start afresh. The choices are at the foot of the "
                  "sidebar.");
    EXPECT_EQ(model->published().dataFileProblem()->kind, Kind::unreadable);
}

// With XDG_DATA_HOME in a folder every account may use, another account made
// "Kestrelane" first and linked state.json to a file of its own. Before, the
// app showed that account's task and saved the user's next one into its
// world-readable file. Now it reads and writes nothing there, and its status
// line says why and what to do.
TEST(DataFileProblemTests, ADataFolderOfAnotherAccountIsNotUsed) {
    if (!testing::canActAsOtherAccount()) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded,
                                            "only root can act as another account");
    }
    AppFixture fixture;
    const fs::path shared = fixture.stateFile().parent_path().parent_path();
    ::chmod(fixture.folder.path().c_str(), 0755);
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path data = fixture.stateFile().parent_path();
    const fs::path planted = shared / "planted.json";
    const std::string plantedText = R"({"schemaVersion":2,"revision":7,"tasks":[]})";
    ASSERT_TRUE(testing::plantForeignDataFolder(data, planted, plantedText));
    const std::string refusal =
        "The Kestrelane data folder \"" + data.string() +
        "\" belongs to another account: it could read your tasks or put its own in their "
        "place, so Kestrelane did not use it. Ask an administrator to remove it, or set "
        "XDG_DATA_HOME to a folder of your own.";

    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    ASSERT_TRUE(model->published().dataFileProblem());
    EXPECT_EQ(model->published().dataFileProblem()->kind, Kind::notPrivate);
    const ProtectionStatusLine line = statusLineOf(*model);
    EXPECT_EQ(line.caption.toStdString(), "Data folder not private");
    EXPECT_EQ(line.note->toStdString(), refusal);
    EXPECT_TRUE(line.actions.empty());
    EXPECT_TRUE(model->derived().tasks().empty());
    model->dismissError();

    model->setQuickTitle("Mine");
    await(model->tasks().addTask());
    EXPECT_EQ(model->published().editorError(), "Nothing was saved. " + refusal);
    await(model->heartbeat().beat());
    EXPECT_EQ(readTextFile(planted), plantedText);
    EXPECT_EQ(fs::read_symlink(fixture.stateFile()), planted);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"state.json"});
}

// Before, a state file that no save had replaced yet (so "State Backups" held
// no copy of it) read as a first start once deleted: within a heartbeat the
// Today page read "Day cleared" and the sidebar "Ready", and a quick add
// wrote a new file at revision 1, the lost file's own revision. Now it is a
// loss: the pages keep the tasks last read, marked as not saved, and the ways
// back include those tasks; whichever is taken, no revision is used again.
TEST(DataFileProblemTests, AFileGoneBeforeItsFirstStateBackupIsALoss) {
    struct Case {
        const char* name;
        std::function<QFuture<void>(AppModel&)> wayBack;
        std::size_t tasksAfter;
    };
    const std::vector<Case> cases{
        {"the data shown", [](AppModel& m) { return m.backups().saveShownData(); }, 4},
        {"afresh", [](AppModel& m) { return m.backups().startAfresh(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture fixture;
        PersistedState copied = PersistedState::initial();
        copied.revision = 1;
        for (const char* title : {"Write report", "Plan the week", "Call Ana", "Read"}) {
            copied.tasks.push_back(makeTask(title, LocalDay{2026, 12, 14}, AppFixture::start()));
        }
        fixture.writeState(copied);
        const auto model = fixture.compose();
        await(model->heartbeat().recover());
        ASSERT_EQ(model->derived().tasks().size(), 4u);
        ASSERT_FALSE(fs::exists(fixture.stateFile().parent_path() / "State Backups"));

        fs::remove(fixture.stateFile());
        fixture.clock.advance(1);
        await(model->heartbeat().beat());

        ASSERT_TRUE(model->published().dataFileProblem());
        const DataFileProblem& problem = *model->published().dataFileProblem();
        EXPECT_EQ(problem.kind, Kind::missing);
        EXPECT_TRUE(problem.shownData);
        EXPECT_FALSE(problem.latestStateBackup);
        const ProtectionStatusLine line = statusLineOf(*model);
        EXPECT_EQ(line.caption.toStdString(), "Data file missing");
        EXPECT_EQ(line.note->toStdString(),
                  "\"" + fixture.stateFile().string() +
                      "\" is gone. Nothing is saved until you choose. Save the data shown, "
                      "restore a backup file, or start afresh.");
        std::vector<QString> labels;
        for (const auto& action : line.actions) {
            labels.push_back(action.label);
        }
        EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Save Shown Data"),
                                                QStringLiteral("Restore Backup\u2026"),
                                                QStringLiteral("Start Afresh\u2026")}));
        EXPECT_EQ(model->derived().tasks().size(), 4u) << "the tasks last read stay in view";
        const auto notice = dataNoticeOf(model->published().dataFileProblem());
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->kind, DataNotice::Kind::notSaved);
        EXPECT_FALSE(notice->replaces(Destination::today));

        model->setQuickTitle("Added after");
        await(model->tasks().addTask());
        EXPECT_TRUE(model->published().editorError());
        EXPECT_FALSE(fs::exists(fixture.stateFile())) << "a new file at revision 1";
        model->dismissError();

        await(c.wayBack(*model));
        EXPECT_FALSE(model->published().editorError()) << *model->published().editorError();
        EXPECT_FALSE(model->published().dataFileProblem());
        EXPECT_EQ(fixture.readState().revision, 2);
        EXPECT_EQ(fixture.readState().tasks.size(), c.tasksAfter);
        EXPECT_EQ(model->derived().tasks().size(), c.tasksAfter);
        await(model->tasks().addTask());
        EXPECT_FALSE(model->published().editorError()) << *model->published().editorError();
        EXPECT_EQ(fixture.readState().revision, 3);
        EXPECT_EQ(fixture.readState().tasks.size(), c.tasksAfter + 1);
    }
}

// A state file that could not be read at start left nothing to show: the
// pages of tasks say so instead of an empty day; other pages say it above
// them. Once the data reads, the notice goes.
TEST(DataFileProblemTests, DataNeverReadIsNotShownAsAnEmptyDay) {
    AppFixture fixture;
    writeTwoVersions(fixture);
    writeTextFile(fixture.stateFile(), "this is not JSON");
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    ASSERT_TRUE(model->published().dataFileProblem());
    EXPECT_FALSE(model->published().dataFileProblem()->shownData);
    const ProtectionStatusLine line = statusLineOf(*model);
    for (const auto& action : line.actions) {
        EXPECT_NE(action.action, DataFileAction::saveShownData);
    }
    const auto notice = dataNoticeOf(model->published().dataFileProblem());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->kind, DataNotice::Kind::cannotBeShown);
    EXPECT_EQ(notice->title.toStdString(), "Your tasks cannot be shown");
    for (const Destination::Case page : Destination::allCases) {
        EXPECT_EQ(notice->replaces(page), page == Destination::today || page == Destination::week ||
                                              page == Destination::review)
            << Destination(page).rawValue();
    }
    // Nothing to save from the window.
    await(model->backups().saveShownData());
    EXPECT_EQ(readTextFile(fixture.stateFile()), "this is not JSON");

    await(model->backups().restoreLatestStateBackup());
    EXPECT_FALSE(dataNoticeOf(model->published().dataFileProblem()));
}

// A first run, with no data folder at all, is no loss: it starts afresh.
TEST(DataFileProblemTests, AFirstRunIsNoProblem) {
    AppFixture fixture;
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    await(model->heartbeat().beat());
    EXPECT_FALSE(model->published().dataFileProblem());
    model->setQuickTitle("First");
    await(model->tasks().addTask());
    EXPECT_FALSE(model->published().editorError());
    EXPECT_EQ(fixture.readState().tasks.size(), 1u);
}

} // namespace
} // namespace kestrelane
