#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/BlockingPage.h"
#include "app/BlockingPageModel.h"
#include "app/DerivedValues.h"
#include "app/DomainEditorModel.h"
#include "app/DomainEditorPage.h"
#include "app/FocusTimeText.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/ProtectionStatusLine.h"
#include "app/PublishedState.h"
#include "app/ReviewPageModel.h"
#include "app/TaskActions.h"
#include "app/TodayPage.h"
#include "app/TodayPageModel.h"
#include "app/TrayMenuModel.h"
#include "app/WeekPage.h"
#include "app/WeekPageModel.h"
#include "cli/AgentTool.h"
#include "core/agent/AgentResponseEnvelope.h"
#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsDocument.h"
#include "core/blocking/SessionEngine.h"
#include "core/planning/PlannerEngine.h"
#include "core/planning/WeekPlan.h"
#include "core/store/LocalStore.h"
#include "core/support/Files.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"
#include "tests/cli/AgentToolHarness.h"
#include "tests/testing/FileChanges.h"
#include "tests/testing/LockHolder.h"
#include "tests/testing/NotRunHere.h"
#include "tests/testing/OddFiles.h"
#include "tests/testing/OtherAccount.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kestrelane {
namespace {

// What the tray's protection line says while the session's block is not in
// force; none while it is, or without a session.
std::optional<QString> trayNotBlocked(const TrayPresentation& tray) {
    const std::optional<TrayMenuState::Session>& session = tray.menu.session;
    if (!session || session->protectionLevel == ProtectionLevel::active) {
        return std::nullopt;
    }
    return session->protection;
}

namespace fs = std::filesystem;
using testing::AppFixture;
using testing::await;
using testing::makeTask;
using testing::readTextFile;
using testing::waitUntil;
using testing::writeTextFile;

const std::string recoveryPrefix =
    "Your Kestrelane data could not be opened. The original file was left untouched: ";

LocalDay day(std::int64_t y, std::int64_t m, std::int64_t d) {
    return LocalDay{y, m, d};
}

// ---- Start-up -------------------------------------------------------------

TEST(AppModelStartUp, ANewModelHoldsTheInitialValues) {
    AppFixture fixture;
    const auto model = fixture.compose();

    EXPECT_EQ(model->published().taskSnapshot().revision, 0);
    EXPECT_TRUE(model->derived().tasks().empty());
    EXPECT_EQ(model->published().destination(), Destination::today);
    EXPECT_EQ(model->published().selectedDay(), day(2026, 12, 14));
    EXPECT_EQ(model->published().quickTitle(), "");
    EXPECT_FALSE(model->published().selectedTask());
    EXPECT_EQ(model->published().durationChoice(), DurationChoice::twentyFive);
    EXPECT_EQ(model->published().customMinutes(), 90);
    EXPECT_EQ(model->published().selectedMode(), SessionMode::flexible);
    EXPECT_EQ(model->published().selectedGroupID(), DomainGroup::socialDistractions().id);
    EXPECT_EQ(model->published().domainInput(), "");
    EXPECT_FALSE(model->published().editorError());
    EXPECT_FALSE(model->published().reminderWarning());
    EXPECT_EQ(model->published().reviewWeekInstant(), AppFixture::start());
    EXPECT_EQ(model->published().now(), AppFixture::start());
    EXPECT_FALSE(model->published().protectionError());
    EXPECT_EQ(model->published().backupStatus().text, "Preparing backup\xE2\x80\xA6");
    // Composition reads the state file but writes nothing.
    EXPECT_FALSE(fs::exists(fixture.stateFile()));
    EXPECT_FALSE(fs::exists(fixture.dailyBackupFolder()));
}

// Before, the day's backup that recovery makes failed on the same file a
// moment later, and its error took the place of the start-up message: "This
// backup uses legacy schema 3 ..." though nothing was restored, or the JSON
// reader's words alone.
TEST(AppModelStartUp, AnUnreadableStateFileFallsBackToTheInitialStateAndIsLeftAlone) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string errorSuffix;
    };
    const std::vector<Case> cases{
        {"newer schema", R"({"schemaVersion": 3, "revision": 7})",
         "This data was created by unsupported schema version 3."},
        {"not JSON", "this is not JSON", "The data is not valid JSON: "},
        {"a key written twice", R"({"schemaVersion":2,"tasks":[],"revision":7,"tasks":[]})",
         "Duplicate key \"tasks\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture fixture;
        writeTextFile(fixture.stateFile(), c.bytes);
        const auto model = fixture.compose();

        // Said once the core thread has tried to read the file.
        ASSERT_TRUE(waitUntil([&] { return model->published().editorError().has_value(); }));
        const std::string problem = *model->published().editorError();
        EXPECT_TRUE(problem.starts_with(recoveryPrefix + c.errorSuffix)) << problem;
        EXPECT_EQ(model->published().taskSnapshot().revision, 0);

        // The window's recovery cannot back the file up either; the alert
        // still says why, also after it was dismissed and the window shown
        // again.
        await(model->heartbeat().recover());
        EXPECT_EQ(model->published().backupStatus().text, "Backup needs attention");
        EXPECT_EQ(model->published().editorError(), problem);
        model->dismissError();
        await(model->heartbeat().recover());
        EXPECT_EQ(model->published().editorError(), problem);
        EXPECT_EQ(readTextFile(fixture.stateFile()), c.bytes);
        EXPECT_FALSE(fs::exists(fixture.dailyBackupFolder() / "Kestrelane-2026-12-14.json"));
    }
}

// A state file that is a link to a drive not mounted is data that cannot be
// read, not a first run: the day's backup does not say "Nothing to back up
// yet", and the start-up message stays.
TEST(AppModelStartUp, ALinkToNoFileIsUnreadableDataNotAFirstRun) {
    AppFixture fixture;
    fs::create_directories(fixture.stateFile().parent_path());
    const fs::path missing = fixture.folder / "unmounted" / "state.json";
    fs::create_symlink(missing, fixture.stateFile());
    const auto model = fixture.compose();
    ASSERT_TRUE(waitUntil([&] { return model->published().editorError().has_value(); }));
    const std::string problem = *model->published().editorError();
    EXPECT_TRUE(problem.starts_with(recoveryPrefix)) << problem;

    await(model->heartbeat().recover());
    EXPECT_EQ(model->published().backupStatus().text, "Backup needs attention");
    EXPECT_EQ(model->published().editorError(), problem);
    EXPECT_TRUE(fs::is_symlink(fixture.stateFile()));
    EXPECT_EQ(fs::read_symlink(fixture.stateFile()), missing);
}

// Another file put in the place of the one that could not be opened is that
// file's own matter: its backup's error is told as it is.
TEST(AppModelStartUp, TheBackupOfAnotherUnreadableFileSaysItsOwnError) {
    AppFixture fixture;
    writeTextFile(fixture.stateFile(), "this is not JSON");
    const auto model = fixture.compose();
    ASSERT_TRUE(waitUntil([&] { return model->published().editorError().has_value(); }));
    const auto replacement = fixture.stateFile().string() + ".new";
    writeTextFile(replacement, R"({"schemaVersion":1})");
    fs::rename(replacement, fixture.stateFile());

    await(model->heartbeat().recover());
    EXPECT_EQ(model->published().editorError(),
              "This backup uses legacy schema 1 and cannot safely restore task history.");
}

// Before, a named pipe in the state file's place kept the app from starting:
// its core thread waited in open for ever.
TEST(AppModelStartUp, AStateFileThatCannotBeReadIsRefusedAtOnce) {
    for (const auto& c : testing::unreadableFileCases()) {
        SCOPED_TRACE(c.name);
        AppFixture fixture;
        c.make(fixture.stateFile());
        const testing::FifoWaitBreaker breaker(c.fifo ? fixture.stateFile() : fs::path());
        const auto model = fixture.compose();
        ASSERT_TRUE(waitUntil([&] { return model->published().editorError().has_value(); }));
        const std::string error = *model->published().editorError();
        EXPECT_TRUE(error.starts_with(recoveryPrefix + "Could not read \"" +
                                      fixture.stateFile().string() + "\": "))
            << error;
        EXPECT_TRUE(error.ends_with(c.reason)) << error;

        // The window's loop goes on; the daily backup cannot be made, and the
        // alert still says why.
        await(model->heartbeat().recover());
        await(model->heartbeat().beat());
        EXPECT_EQ(model->published().backupStatus().text, "Backup needs attention");
        EXPECT_EQ(model->published().editorError(), error);
        EXPECT_EQ(model->published().taskSnapshot().revision, 0);
        EXPECT_FALSE(breaker.broke()) << "the app waited on the state file";
    }
}

// The window is built while the core thread reads the state file: composing
// the model does not wait for the read (here held up by another program's
// lock on the file), and the tasks come with the recovery.
TEST(AppModelStartUp, ComposingDoesNotWaitForTheStateFile) {
    AppFixture fixture;
    PersistedState stored = PersistedState::initial();
    stored.tasks.push_back(makeTask("Write report", LocalDay{2026, 12, 14}, AppFixture::start()));
    fixture.writeState(stored);
    const int lock = ::open(LocalStore(fixture.stateFile()).lockURL().c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    const auto model = fixture.compose();
    EXPECT_FALSE(model->published().tasksLoaded());
    EXPECT_TRUE(model->derived().tasks().empty());

    ::flock(lock, LOCK_UN);
    ::close(lock);
    await(model->heartbeat().recover());
    EXPECT_TRUE(model->published().tasksLoaded());
    ASSERT_EQ(model->derived().tasks().size(), 1u);
    EXPECT_EQ(model->derived().tasks()[0].title, "Write report");
    EXPECT_FALSE(model->published().editorError());
}

TEST(AppModelStartUp, WithoutADataFolderTheModelStartsAndTouchesNothing) {
    AppFixture fixture;
    AppEnvironment environment = fixture.environment();
    environment.locations.reset();
    environment.locationsError = "HOME is not set.";
    const auto model = AppModel::compose(std::move(environment));

    EXPECT_EQ(model->published().editorError(),
              "Kestrelane cannot find your data folder: HOME is not set.");
    await(model->heartbeat().recover());
    await(model->heartbeat().beat());
    await(model->tasks().addTask());
    EXPECT_EQ(model->published().editorError(),
              "Kestrelane cannot find your data folder: HOME is not set.");
    EXPECT_FALSE(fs::exists(fixture.folder / "data"));
    EXPECT_FALSE(fs::exists(fixture.dailyBackupFolder()));
    EXPECT_EQ(fixture.runner->calls(), 0);
}

TEST(AppModelStartUp, EnumerationsRoundTripTheirRawValues) {
    EXPECT_EQ(Destination::fromRawValue("Data Safety"), Destination::dataSafety);
    for (const char* text : {"data safety", "DataSafety", ""}) {
        EXPECT_FALSE(Destination::fromRawValue(text)) << text;
    }
    EXPECT_EQ(Destination(Destination::devices).icon(), "iphone.and.arrow.forward");
    EXPECT_EQ(DurationChoice::fromRawValue(0), DurationChoice::custom);
    EXPECT_FALSE(DurationChoice::fromRawValue(30));
    EXPECT_EQ(DurationChoice(DurationChoice::fourHours).title(), "4 hours");
}

// ---- Publication -------------------------------------------------------------

// What each publication told, in order.
struct Publications {
    explicit Publications(AppModel& model) {
        QObject::connect(&model, &AppModel::changed, &receiver,
                         [this](PublishedValues values) { heard.push_back(values); });
    }
    std::size_t count(PublishedValue value) const {
        return static_cast<std::size_t>(std::ranges::count_if(
            heard, [value](PublishedValues values) { return values.contains(value); }));
    }

    QObject receiver;
    std::vector<PublishedValues> heard;
};

TEST(AppModelPublication, NotifiesTheValueAnAssignmentChangedAndNothingForAnEqualOne) {
    AppFixture fixture;
    const auto model = fixture.compose();
    Publications publications(*model);

    model->setQuickTitle("Write");
    model->setQuickTitle("Write");
    model->setSelectedDay(model->published().selectedDay());
    testing::published(*model).setNow(model->published().now());
    testing::published(*model).setNow(model->published().now().advanced(1));
    model->setQuickTitle("");

    const std::vector<PublishedValues> expected{PublishedValue::quickTitle, PublishedValue::now,
                                                PublishedValue::quickTitle};
    EXPECT_EQ(publications.heard, expected);
}

TEST(AppModelPublication, ATaskSnapshotIsNewWhenItsDocumentOrRevisionIs) {
    AppFixture fixture;
    const auto model = fixture.compose();
    const TaskStoreSnapshot shown = model->published().taskSnapshot();
    Publications publications(*model);

    testing::published(*model).setTaskSnapshot(shown);
    EXPECT_EQ(publications.count(PublishedValue::taskSnapshot), 0u) << "the same document";

    TaskStoreSnapshot nextRevision = shown;
    nextRevision.revision += 1;
    testing::published(*model).setTaskSnapshot(nextRevision);
    EXPECT_EQ(publications.count(PublishedValue::taskSnapshot), 1u) << "another revision";

    // Equal contents in another document count as new: contents are never compared.
    TaskStoreSnapshot copy(*nextRevision.state);
    copy.revision = nextRevision.revision;
    testing::published(*model).setTaskSnapshot(copy);
    EXPECT_EQ(publications.count(PublishedValue::taskSnapshot), 2u) << "another document";
}

// ---- Recovery and heartbeat -------------------------------------------------------

TEST(AppModelRecovery, PublishesGroupsTasksAndTheDailyBackup) {
    AppFixture fixture;
    PersistedState stored = PersistedState::initial();
    DomainGroup work{.name = "Work", .rules = {DomainRule{.domain = "news.example"}}};
    stored.groups = {work, DomainGroup::socialDistractions()};
    stored.tasks = {makeTask("Write report", day(2026, 12, 14), AppFixture::start())};
    stored.revision = 4;
    fixture.writeState(stored);
    const auto model = fixture.compose();
    fixture.clock.advance(30);

    await(model->heartbeat().recover());

    EXPECT_EQ(model->published().now(), AppFixture::start().advanced(30));
    EXPECT_EQ(model->published().selectedGroupID(), work.id);
    EXPECT_EQ(model->derived().selectedGroup(), work);
    EXPECT_EQ(model->published().blockingSessions().groups.size(), 2u);
    EXPECT_EQ(model->published().taskSnapshot().revision, 4);
    ASSERT_EQ(model->derived().tasks().size(), 1u);
    EXPECT_EQ(model->published().backupStatus().text,
              "Protected today \xC2\xB7 Kestrelane-2026-12-14.json");
    EXPECT_TRUE(fs::exists(fixture.dailyBackupFolder() / "Kestrelane-2026-12-14.json"));
    EXPECT_FALSE(model->published().editorError());
    EXPECT_FALSE(model->published().protectionError());
}

TEST(AppModelRecovery, AFailedBackupNeedsAttentionAndShowsItsError) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    // A file where the backup folder should be.
    writeTextFile(fixture.dailyBackupFolder(), "in the way");
    const auto model = fixture.compose();

    await(model->heartbeat().recover());

    EXPECT_EQ(model->published().backupStatus().text, "Backup needs attention");
    EXPECT_TRUE(model->published().editorError());
}

// Before, another account that could write in the documents folder made
// "Kestrelane Backups" (0777) and put today's backup in it, holding "{}": the
// Data Safety page said "Protected today" about that file, and no backup of
// the user's data was made.
TEST(AppModelRecovery, ABackupFolderOfAnotherAccountIsNotTakenForTodaysBackup) {
    if (!testing::canActAsOtherAccount()) {
        GTEST_SKIP() << testing::notRunHere(testing::NotRunCause::rootNeeded,
                                            "only root can act as another account");
    }
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const fs::path backups = fixture.dailyBackupFolder();
    const fs::path today = backups / "Kestrelane-2026-12-14.json";
    ::chmod(fixture.folder.path().c_str(), 0755);
    fs::create_directories(backups.parent_path());
    ::chmod(backups.parent_path().c_str(), 01777);
    ASSERT_TRUE(testing::asOtherAccount([&] {
        int fd = -1;
        return ::mkdir(backups.c_str(), 0777) == 0 && ::chmod(backups.c_str(), 0777) == 0 &&
               (fd = ::open(today.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666)) >= 0 &&
               ::write(fd, "{}", 2) == 2 && ::close(fd) == 0;
    }));
    const auto model = fixture.compose();

    await(model->heartbeat().recover());

    EXPECT_EQ(model->published().backupStatus().text, "Backup needs attention");
    ASSERT_TRUE(model->published().editorError());
    EXPECT_TRUE(model->published().editorError()->starts_with(
        "The Kestrelane backup folder \"" + backups.string() + "\" belongs to another account"))
        << *model->published().editorError();
    // Asked for now, it is refused alike.
    model->dismissError();
    await(model->backups().createDailyBackup());
    EXPECT_EQ(model->published().backupStatus().text, "Backup needs attention");
    EXPECT_TRUE(model->published().editorError());
    EXPECT_EQ(readTextFile(today), "{}");
}

TEST(AppModelRecovery, RecoveryUsesTheCurrentTimeNotTheLastHeartbeats) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const auto model = fixture.compose();
    await(model->heartbeat().beat());
    // The window stays closed overnight.
    fixture.clock.advance(24 * 3600);

    await(model->heartbeat().recover());

    EXPECT_EQ(model->published().backupStatus().text,
              "Protected today \xC2\xB7 Kestrelane-2026-12-15.json");
}

TEST(AppModelRecovery, AFirstRunBacksUpOnceThereIsDataAndNeverAlerts) {
    AppFixture fixture; // no state file yet
    const auto model = fixture.compose();
    const fs::path today = fixture.dailyBackupFolder() / "Kestrelane-2026-12-14.json";

    await(model->heartbeat().recover());
    EXPECT_FALSE(model->published().editorError());
    // Not "Preparing backup…" for good: there is nothing to prepare.
    EXPECT_EQ(model->published().backupStatus().text, "Nothing to back up yet");
    EXPECT_FALSE(fs::exists(fixture.dailyBackupFolder()));

    // Asked for before anything was saved: said plainly, without an alert,
    // by the day's backup and by an export alike.
    testing::published(*model).setBackupStatus(BackupStatus::preparing());
    await(model->backups().createDailyBackup());
    EXPECT_EQ(model->published().backupStatus().text, "Nothing to back up yet");
    EXPECT_FALSE(model->published().editorError());
    const fs::path exported = fixture.folder / "Exports" / "Kestrelane Backup.json";
    testing::published(*model).setBackupStatus(BackupStatus::preparing());
    await(model->backups().exportBackup(exported));
    EXPECT_EQ(model->published().backupStatus().text, "Nothing to back up yet");
    EXPECT_FALSE(model->published().editorError());
    EXPECT_FALSE(fs::exists(exported));
    await(model->heartbeat().beat());
    EXPECT_EQ(model->published().backupStatus().text, "Nothing to back up yet");
    EXPECT_FALSE(fs::exists(today));

    // The first task saves the file; the next heartbeat makes the day's backup.
    model->setQuickTitle("First task");
    await(model->tasks().addTask());
    ASSERT_TRUE(fs::exists(fixture.stateFile()));
    await(model->heartbeat().beat());
    EXPECT_EQ(model->published().backupStatus().text,
              "Protected today \xC2\xB7 Kestrelane-2026-12-14.json");
    ASSERT_TRUE(fs::exists(today));
    EXPECT_EQ(readFile(today), readFile(fixture.stateFile()));
    EXPECT_FALSE(model->published().editorError());

    // Made once: later heartbeats leave it, and the status, alone.
    model->setQuickTitle("Second task");
    await(model->tasks().addTask());
    BackupStatus shown = model->published().backupStatus();
    shown.lastTransfer = BackupStatus::exported("Kestrelane Backup.json");
    testing::published(*model).setBackupStatus(shown);
    await(model->heartbeat().beat());
    EXPECT_EQ(model->published().backupStatus(), shown);
    EXPECT_NE(readFile(today), readFile(fixture.stateFile()));
}

TEST(AppModelRecovery, TasksCountAsLoadedOnlyOnceTheFirstSnapshotIsRead) {
    AppFixture fixture;
    PersistedState stored = PersistedState::initial();
    stored.tasks = {makeTask("Write report", day(2026, 12, 14), AppFixture::start())};
    fixture.writeState(stored);
    const auto model = fixture.compose();
    // The initial state says nothing about the user's tasks yet.
    EXPECT_FALSE(model->published().tasksLoaded());
    EXPECT_TRUE(model->derived().tasks().empty());

    await(model->tasks().refreshTasks());
    EXPECT_TRUE(model->published().tasksLoaded());
    EXPECT_EQ(model->derived().tasks().size(), 1u);

    // Without a data folder nothing will be read: what it has is all there is.
    AppEnvironment nowhere = fixture.environment();
    nowhere.locations.reset();
    nowhere.locationsError = "no home";
    EXPECT_TRUE(AppModel::compose(std::move(nowhere))->published().tasksLoaded());
}

// Another program holds the state file's lock as the app starts (a writer
// stopped in its transaction): the model says it waits for the data file,
// shows no task list it has not read and refuses actions; once the lock is
// free, the next heartbeat opens the file and loads the tasks.
TEST(AppModelRecovery, ALockHeldElsewhereAtStartIsWaitedForVisibly) {
    AppFixture fixture;
    PersistedState stored = PersistedState::initial();
    stored.revision = 4;
    stored.tasks = {makeTask("Write report", day(2026, 12, 14), AppFixture::start())};
    fixture.writeState(stored);
    const std::string bytes = readFile(fixture.stateFile());
    testing::LockHolder holder(fixture.stateFile().string() + ".lock");

    AppEnvironment environment = fixture.environment();
    environment.dataFileWait = std::chrono::milliseconds(20);
    const auto model = AppModel::compose(std::move(environment));
    await(model->heartbeat().recover());
    for (const char* moment : {"after recovery", "after a heartbeat"}) {
        SCOPED_TRACE(moment);
        EXPECT_TRUE(model->published().waitingForDataFile());
        EXPECT_FALSE(model->published().tasksLoaded());
        EXPECT_FALSE(model->published().editorError()) << *model->published().editorError();
        await(model->heartbeat().beat());
    }

    model->setQuickTitle("Plan the week");
    await(model->tasks().addTask());
    EXPECT_EQ(model->published().editorError(),
              "The Kestrelane data file is in use by another Kestrelane "
              "program. Try again in a moment.");
    EXPECT_EQ(readFile(fixture.stateFile()), bytes);
    model->dismissError();

    holder.release();
    await(model->heartbeat().beat());
    EXPECT_FALSE(model->published().waitingForDataFile());
    EXPECT_TRUE(model->published().tasksLoaded());
    ASSERT_EQ(model->derived().tasks().size(), 1u);
    EXPECT_EQ(model->derived().tasks()[0].title, "Write report");
    await(model->tasks().addTask());
    EXPECT_FALSE(model->published().editorError());
    EXPECT_EQ(fixture.readState().tasks.size(), 2u);
}

// Quitting while the core thread waits for a lock that another program keeps
// ends the wait at once, however long the bound: the model goes, and the file
// is as it was.
TEST(AppModelLifetime, QuittingWhileWaitingForTheDataFileIsPrompt) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const std::string bytes = readFile(fixture.stateFile());
    testing::LockHolder holder(fixture.stateFile().string() + ".lock");
    AppEnvironment environment = fixture.environment();
    environment.dataFileWait = std::chrono::hours(24);
    auto model = AppModel::compose(std::move(environment));
    ASSERT_TRUE(waitUntil([&] { return model->published().waitingForDataFile(); }));
    model.reset();
    EXPECT_EQ(readFile(fixture.stateFile()), bytes);
}

TEST(AppModelLifetime, TheModelMayGoWhileItsWorkIsUnderWay) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    auto model = fixture.compose();
    await(model->heartbeat().recover());
    fixture.runner->setBlocking(true);
    auto started = model->blocking().startSession();
    auto beat = model->heartbeat().beat();
    auto added = model->tasks().addTask();
    ASSERT_TRUE(waitUntil([&] { return fixture.runner->waiting(); }));

    // Quitting lets the write in progress finish; what was asked after it
    // still runs, and nothing is published to the model that is gone.
    std::thread release([&, quitting = testing::AppModelTesting::quitting(*model)] {
        // Released once the model has begun to go: its core thread is asked
        // to stop first thing.
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        stopped.wait(lock, quitting, [] { return false; });
        fixture.runner->release();
    });
    model.reset();
    release.join();
    QCoreApplication::processEvents();

    EXPECT_TRUE(started.isFinished());
    EXPECT_TRUE(beat.isFinished());
    EXPECT_TRUE(added.isFinished());
    EXPECT_NE(fixture.hostsText().find("127.0.0.1 facebook.com"), std::string::npos);
    EXPECT_TRUE(fixture.readState().activeSession);
}

TEST(AppModelHeartbeat, FinishesAnExpiredSessionAndReloadsTasks) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    model->setDurationChoice(DurationChoice::custom);
    model->setCustomMinutes(1);
    await(model->blocking().startSession());
    ASSERT_TRUE(model->published().blockingSessions().activeSession);
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
    EXPECT_NE(fixture.hostsText().find("127.0.0.1 facebook.com"), std::string::npos);
    EXPECT_EQ(model->derived().countdown(), "01:00");

    // Another program adds a task meanwhile.
    LocalStore(fixture.stateFile()).updateAtomically([](PersistedState& state) {
        state.tasks.push_back(makeTask("From elsewhere", std::nullopt, AppFixture::start()));
        state.revision += 1;
    });
    fixture.clock.advance(61);
    await(model->heartbeat().beat());

    EXPECT_FALSE(model->published().blockingSessions().activeSession);
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::off);
    EXPECT_EQ(fixture.hostsText().find("facebook.com"), std::string::npos);
    EXPECT_EQ(model->derived().countdown(), "00:00");
    ASSERT_EQ(model->derived().tasks().size(), 1u);
    EXPECT_EQ(model->derived().tasks()[0].title, "From elsewhere");
    EXPECT_EQ(model->published().now(), AppFixture::start().advanced(61));
}

TEST(AppModelHeartbeat, ADismissedPromptIsNotAskedAgainForAMinute) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    model->setDurationChoice(DurationChoice::custom);
    model->setCustomMinutes(1);
    await(model->blocking().startSession());
    ASSERT_EQ(fixture.runner->calls(), 1);

    fixture.runner->setDismissing(true);
    fixture.clock.advance(61);
    await(model->heartbeat().beat()); // asks to remove the expired block; dismissed
    const int afterDismissal = fixture.runner->calls();
    EXPECT_GT(afterDismissal, 1);
    EXPECT_TRUE(model->published().protectionError());

    for (int second = 10; second < 60; second += 10) {
        fixture.clock.advance(10);
        await(model->heartbeat().beat());
    }
    EXPECT_EQ(fixture.runner->calls(), afterDismissal);

    // "Reapply protection" still asks at once (here the block went missing,
    // so the re-application has to write).
    writeTextFile(fixture.hostsFile, "127.0.0.1 localhost\n");
    await(model->blocking().retryProtection());
    const int afterRetry = fixture.runner->calls();
    EXPECT_GT(afterRetry, afterDismissal);

    fixture.runner->setDismissing(false);
    fixture.clock.advance(61);
    await(model->heartbeat().beat());
    EXPECT_FALSE(model->published().blockingSessions().activeSession);
    EXPECT_FALSE(model->published().protectionError());
}

TEST(AppModelHeartbeat, RetryProtectionReappliesAndClearsTheStatusLine) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    fixture.runner->setFailure("disk full");
    await(model->blocking().startSession());
    EXPECT_TRUE(model->published().editorError());
    fixture.runner->setFailure(std::nullopt);
    await(model->blocking().startSession());
    ASSERT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);

    // Someone removes the block behind the app's back, and a re-apply fails.
    writeTextFile(fixture.hostsFile, "127.0.0.1 localhost\n");
    fixture.runner->setFailure("disk full");
    await(model->blocking().retryProtection());
    EXPECT_EQ(model->published().blockingSessions().protectionStatus,
              ProtectionStatus::attentionRequired);
    ASSERT_TRUE(model->published().protectionError());

    fixture.runner->setFailure(std::nullopt);
    await(model->blocking().retryProtection());
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
    EXPECT_FALSE(model->published().protectionError());
}

TEST(AppModelHeartbeat, AReapplyThatWorksAfterAFailedRecoveryStaysClear) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    {
        const auto first = fixture.compose();
        await(first->heartbeat().recover());
        await(first->blocking().startSession());
        ASSERT_EQ(first->published().blockingSessions().protectionStatus, ProtectionStatus::active);
    }
    // The app starts again; the block went missing and the hosts file cannot
    // be written (read-only) when the recovery re-applies it.
    writeTextFile(fixture.hostsFile, "127.0.0.1 localhost\n");
    fixture.runner->setFailure("Read-only file system");
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    ASSERT_TRUE(model->published().protectionError());
    EXPECT_EQ(model->published().blockingSessions().protectionStatus,
              ProtectionStatus::attentionRequired);
    await(model->heartbeat().beat());
    ASSERT_TRUE(model->published().protectionError());

    // The file is writable again and "Reapply protection" works: the status
    // line clears, and the heartbeats after it keep it clear.
    fixture.runner->setFailure(std::nullopt);
    await(model->blocking().retryProtection());
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
    EXPECT_FALSE(model->published().protectionError());
    for (int beat = 0; beat < 3; ++beat) {
        fixture.clock.advance(1);
        await(model->heartbeat().beat());
        EXPECT_FALSE(model->published().protectionError()) << *model->published().protectionError();
    }
    EXPECT_NE(fixture.hostsText().find("127.0.0.1 facebook.com"), std::string::npos);
}

// Opens of the files in one folder, counted through inotify: a stat does not
// count, a read does.
class OpenCounter {
public:
    explicit OpenCounter(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;
    ~OpenCounter() { ::close(fd_); }

    // The opens of `name` since the last call.
    int opens(const std::string& name) {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += event->len > 0 && name == event->name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int fd_;
};

// The block taken out of the hosts file by hand while a session runs: the
// status line says so (and offers to reapply) instead of "Blocking active".
TEST(AppModelHeartbeat, ABlockRemovedByHandNeedsAttentionWithinTwoHeartbeats) {
    testing::ActionScene scene;
    AppFixture& fixture = scene.fixture;
    const auto& model = scene.model;
    const std::string before = fixture.hostsText();
    await(model->blocking().startSession());
    const std::string blocked = fixture.hostsText();
    ASSERT_NE(blocked, before);

    // While the file stays as written, a heartbeat looks at it without
    // reading it.
    OpenCounter files(fixture.hostsFile.parent_path());
    testing::waitUntilChangesShow(fixture.hostsFile);
    await(model->heartbeat().beat());
    files.opens("hosts");
    int opens = 0;
    for (int beat = 0; beat < 3; ++beat) {
        fixture.clock.advance(1);
        await(model->heartbeat().beat());
        // Read one by one: inotify joins like events that wait to be read.
        opens += files.opens("hosts");
    }
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(model->published().protectionError());
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);

    writeTextFile(fixture.hostsFile, before);
    const int prompts = fixture.runner->calls();
    for (int beat = 0; beat < 2 && !model->published().protectionError(); ++beat) {
        fixture.clock.advance(1);
        await(model->heartbeat().beat());
    }
    EXPECT_EQ(model->published().protectionError(), SessionEngine::blockMissingMessage);
    EXPECT_EQ(model->published().blockingSessions().protectionStatus,
              ProtectionStatus::attentionRequired);
    EXPECT_TRUE(model->published().blockingSessions().activeSession);
    // Noticing asks for nothing and writes nothing.
    EXPECT_EQ(fixture.runner->calls(), prompts);
    EXPECT_EQ(fixture.hostsText(), before);

    await(model->blocking().retryProtection());
    EXPECT_EQ(fixture.hostsText(), blocked);
    EXPECT_FALSE(model->published().protectionError());
    fixture.clock.advance(1);
    await(model->heartbeat().beat());
    EXPECT_FALSE(model->published().protectionError());
}

// ---- The end of a session ------------------------------------------------------

// Wakes the model's expiry timer as its clock would, moving the test's clock
// by the wait it was armed for, and lets the heartbeat it starts finish.
// Returns false when the timer was not armed.
bool wakeExpiryTimer(AppFixture& fixture, AppModel& model) {
    testing::ManualSleeper::Log& timer = *fixture.expiryTimer;
    if (!timer.woke) {
        return false;
    }
    fixture.clock.advance(static_cast<double>(timer.sleeps.back().count()) / 1000);
    testing::ManualSleeper::wake(timer);
    // The heartbeat the wake started, joined.
    await(model.heartbeat().beat());
    testing::settle();
    return true;
}

// No main window, so no heartbeat loop: the session still ends at its end
// time, woken by a timer that is not a per-second loop.
TEST(AppModelExpiry, ASessionEndsOnTimeWithTheWindowClosed) {
    testing::ActionScene scene;
    AppFixture& fixture = scene.fixture;
    const auto& model = scene.model;
    const std::string before = fixture.hostsText();
    await(model->blocking().startSession());
    const Instant endsAt = model->published().blockingSessions().activeSession->endsAt;

    int wakes = 0;
    Instant endedAt;
    while (model->published().blockingSessions().activeSession) {
        ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        ASSERT_LT(++wakes, 100);
        endedAt = fixture.clock.now();
    }
    EXPECT_EQ(endedAt, endsAt);
    EXPECT_EQ(wakes, 25); // a 25-minute session, looked at once a minute
    EXPECT_EQ(fixture.hostsText(), before);
    EXPECT_FALSE(fixture.readState().activeSession);
    EXPECT_EQ(model->derived().countdown(), "00:00");
    EXPECT_EQ(model->published().now(), endsAt);
    // Without a session, the state file is still looked at once a minute.
    EXPECT_EQ(fixture.expiryTimer->sleeps.back(), std::chrono::seconds(60));
}

// A finish the helper keeps refusing at the end of a session is tried again
// less and less often, and never before the prompt's back-off allows.
TEST(AppModelExpiry, AFailingFinishIsTriedLessOftenAndNeverBeforeThePromptBackOff) {
    testing::ActionScene scene;
    AppFixture& fixture = scene.fixture;
    const auto& model = scene.model;
    model->setDurationChoice(DurationChoice::custom);
    model->setCustomMinutes(1);
    await(model->blocking().startSession());
    const Instant endsAt = model->published().blockingSessions().activeSession->endsAt;
    ASSERT_EQ(fixture.runner->calls(), 1);

    // The prompt is dismissed at the end: a minute before it is put up again.
    fixture.runner->setDismissing(true);
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    ASSERT_EQ(fixture.clock.now(), endsAt);
    EXPECT_EQ(fixture.runner->calls(), 2);
    EXPECT_TRUE(model->published().protectionError());
    EXPECT_EQ(fixture.expiryTimer->sleeps.back(), std::chrono::seconds(60));

    // Then the helper refuses the file (each try asks twice: the change and
    // its rollback): the waits go on doubling from the one second after the
    // dismissal, and the timer looks at least once a minute.
    fixture.runner->setDismissing(false);
    fixture.runner->setFailure("too large");
    std::vector<double> tries;
    for (int wake = 0; wake < 8; ++wake) {
        const int calls = fixture.runner->calls();
        ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        if (fixture.runner->calls() > calls) {
            tries.push_back(fixture.clock.now().secondsSince(endsAt));
        }
    }
    EXPECT_EQ(tries, (std::vector<double>{60, 62, 66, 74, 90, 122, 186}));
    EXPECT_EQ(fixture.expiryTimer->sleeps.back(), std::chrono::seconds(60));
    EXPECT_TRUE(model->published().blockingSessions().activeSession);
}

// Where no polkit agent can ask (a server, a container), pkexec exits 127.
// That is no dismissal: the status line says approval is not available here
// and what to do, and the next try comes on the engine's own schedule, not
// after the minute's wait a dismissed prompt earns.
TEST(AppModelExpiry, ApprovalThatCannotBeAskedForIsNoDismissal) {
    testing::ActionScene scene;
    AppFixture& fixture = scene.fixture;
    const auto& model = scene.model;
    model->setDurationChoice(DurationChoice::custom);
    model->setCustomMinutes(1);
    await(model->blocking().startSession());
    ASSERT_EQ(fixture.runner->calls(), 1);

    const auto unavailable = BlockingError::authorizationUnavailable(
        "Error getting authority: Error initializing authority: Could not connect: No such file "
        "or directory");
    fixture.runner->setError(unavailable);
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    EXPECT_EQ(fixture.runner->calls(), 2); // nothing written, so no rollback asked for
    EXPECT_EQ(model->published().protectionError(), unavailable.message());
    EXPECT_EQ(fixture.expiryTimer->sleeps.back(), std::chrono::seconds(1));

    fixture.runner->setError(std::nullopt);
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    EXPECT_EQ(fixture.runner->calls(), 3);
    EXPECT_FALSE(model->published().blockingSessions().activeSession);
    // The session's end is published before the heartbeat's status line.
    EXPECT_TRUE(waitUntil([&] { return !model->published().protectionError(); }));
}

// ---- The calendar day -------------------------------------------------------

// A wall-clock time on the fixture's UTC calendar.
Instant at(std::int64_t month, std::int64_t dayOfMonth, int hour, int minute, int second = 0) {
    return *AppFixture::utc().instant({2026, month, dayOfMonth}, hour, minute, second);
}

// A model made at `started`, recovered as when the window first shows.
std::unique_ptr<AppModel> composedAt(AppFixture& fixture, Instant started) {
    fixture.clock.set(started);
    fixture.writeState(PersistedState::initial());
    auto model = fixture.compose();
    await(model->heartbeat().recover());
    return model;
}

// Left open across midnight, the app stayed on the day it started: the Today
// page on yesterday, the Week and Review pages on last week. A day or week
// that was the current one follows the clock; one the user chose stays. The
// clock moves with the window's heartbeat and, with the window closed, with
// the timer that wakes the model at least once a minute.
TEST(AppModelCalendarDay, ADayOrWeekThatWasCurrentFollowsTheClock) {
    struct Case {
        const char* name;
        Instant started;
        std::function<void(AppModel&)> choose;
        Instant later;
        LocalDay selected;
        LocalDay reviewWeekStart;
    };
    const std::vector<Case> cases{
        {"midnight within a week",
         at(12, 15, 23, 59, 30),
         {},
         at(12, 16, 0, 0, 55),
         day(2026, 12, 16),
         day(2026, 12, 14)},
        {"midnight at the week's end",
         at(12, 20, 23, 59),
         {},
         at(12, 21, 0, 1, 25),
         day(2026, 12, 21),
         day(2026, 12, 21)},
        {"a suspend of many days",
         at(12, 14, 9, 0),
         {},
         at(12, 31, 8, 0),
         day(2026, 12, 31),
         day(2026, 12, 28)},
        {"a day the user chose stays, the week that was current follows", at(12, 20, 23, 59),
         [](AppModel& model) { model.setSelectedDay(day(2026, 12, 18)); }, at(12, 21, 0, 1, 25),
         day(2026, 12, 18), day(2026, 12, 21)},
        {"a week the user chose stays, the day that was current follows", at(12, 20, 23, 59),
         [](AppModel& model) { model.tasks().changeReviewWeek(-1); }, at(12, 21, 0, 1, 25),
         day(2026, 12, 21), day(2026, 12, 7)},
        {"the current day chosen again is the current day", at(12, 16, 23, 59),
         [](AppModel& model) {
             model.setSelectedDay(day(2026, 12, 17));
             model.setSelectedDay(day(2026, 12, 16));
         },
         at(12, 17, 0, 0, 30), day(2026, 12, 17), day(2026, 12, 14)},
    };
    for (const bool windowOpen : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (windowOpen ? ", window open" : ", window closed"));
            AppFixture fixture;
            const auto model = composedAt(fixture, c.started);
            if (c.choose) {
                c.choose(*model);
            }
            fixture.clock.set(c.later);
            if (windowOpen) {
                await(model->heartbeat().beat());
            } else {
                ASSERT_TRUE(fixture.expiryTimer->woke);
                testing::ManualSleeper::wake(*fixture.expiryTimer);
                ASSERT_TRUE(waitUntil([&] { return model->published().now() == c.later; }));
                await(model->heartbeat().beat());
            }
            EXPECT_EQ(model->published().selectedDay(), c.selected);
            EXPECT_EQ(model->derived().reviewWeekDays().front(), c.reviewWeekStart);
        }
    }
}

// The pages say so: the Today page's date, the Week page's columns and the
// Review page's range are the new week's.
TEST(AppModelCalendarDay, ThePagesShowTheNewDayAfterAWeeksEnd) {
    AppFixture fixture;
    const auto model = composedAt(fixture, at(11, 1, 23, 59)); // Sunday, November 1
    TodayPageModel today(*model);
    WeekPageModel week(*model);
    ReviewPageModel review(*model);
    EXPECT_EQ(today.page().date, QStringLiteral("Sunday, November 1"));

    fixture.clock.set(at(11, 2, 0, 1, 25));
    await(model->heartbeat().beat());
    EXPECT_EQ(today.page().date, QStringLiteral("Monday, November 2"));
    EXPECT_EQ(week.days().front().day, day(2026, 11, 2));
    EXPECT_EQ(review.page(Qt::LeftToRight).range, QStringLiteral("Nov 2 \u2013 Nov 8"));
}

// A task added after midnight was planned on yesterday. It is planned on the
// day the page shows, also when the first heartbeat of the day has not come
// yet: the add reads the clock itself.
TEST(AppModelCalendarDay, QuickAddAfterMidnightPlansOnTheNewDay) {
    for (const bool heartbeatFirst : {true, false}) {
        SCOPED_TRACE(heartbeatFirst ? "after the day's first heartbeat" : "before it");
        AppFixture fixture;
        const auto model = composedAt(fixture, at(11, 1, 23, 59, 59));
        fixture.clock.set(at(11, 2, 0, 1));
        if (heartbeatFirst) {
            await(model->heartbeat().beat());
        }
        model->setQuickTitle("Call the bank");
        await(model->tasks().addTask());
        ASSERT_FALSE(model->published().editorError());
        const PersistedState stored = fixture.readState();
        ASSERT_EQ(stored.tasks.size(), 1u);
        EXPECT_EQ(stored.tasks[0].plannedDay, day(2026, 11, 2));
        EXPECT_EQ(model->published().selectedDay(), day(2026, 11, 2));
    }
}

// ---- The daily backup of a run that lasts for days ------------------------------

// 09:00 UTC on the Monday of AppFixture::start(), moved by whole days and to
// the given time of day.
Instant onDay(int daysLater, int hour, int minute, int second = 0) {
    return AppFixture::start().advanced(daysLater * 86400.0 + (hour - 9) * 3600.0 + minute * 60.0 +
                                        second);
}

// Left running with the window closed (only the expiry timer wakes the
// model), the app backs up each new day at its first beat, and the status
// names the day it holds: "Protected today" only for a backup of today.
TEST(AppModelDailyBackup, EachNewDayIsBackedUpByItsFirstBeatWithTheWindowClosed) {
    AppFixture fixture;
    PersistedState stored = PersistedState::initial();
    stored.tasks = {makeTask("Monday's task", day(2026, 12, 14), AppFixture::start())};
    fixture.writeState(stored);
    const auto model = fixture.compose();
    const auto copyOf = [&](const char* date) {
        return fixture.dailyBackupFolder() / ("Kestrelane-" + std::string(date) + ".json");
    };
    await(model->heartbeat().recover()); // the window shows on Monday, then closes
    EXPECT_EQ(model->published().backupStatus().text,
              "Protected today \u00b7 Kestrelane-2026-12-14.json");
    EXPECT_EQ(model->published().backupStatus().level, BackupStatus::Level::ok);
    const std::string monday = readFile(copyOf("2026-12-14"));

    // A change in the evening, then the timer's beats across midnight.
    model->setQuickTitle("Evening task");
    await(model->tasks().addTask());
    fixture.clock.set(onDay(0, 23, 58, 30));
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    EXPECT_EQ(model->published().backupStatus().text,
              "Protected today \u00b7 Kestrelane-2026-12-14.json");
    EXPECT_FALSE(fs::exists(copyOf("2026-12-15")));
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    ASSERT_EQ(model->published().now(), onDay(1, 0, 0, 30));
    EXPECT_EQ(model->published().backupStatus().text,
              "Protected today \u00b7 Kestrelane-2026-12-15.json");
    ASSERT_TRUE(fs::exists(copyOf("2026-12-15")));
    EXPECT_EQ(readFile(copyOf("2026-12-15")), readFile(fixture.stateFile()));
    EXPECT_EQ(readFile(copyOf("2026-12-14")), monday) << "a day's copy stays as it was";
    EXPECT_FALSE(model->published().editorError());

    // Wednesday, after a night asleep: the first beat's status already says
    // that today has no backup yet; the beat then makes it.
    fixture.clock.set(onDay(2, 7, 30));
    QFuture<void> beat = model->heartbeat().beat();
    EXPECT_EQ(model->published().backupStatus().text,
              "No backup yet today \u00b7 last: Kestrelane-2026-12-15.json");
    EXPECT_EQ(model->published().backupStatus().level, BackupStatus::Level::needsAttention);
    await(beat);
    EXPECT_EQ(model->published().backupStatus().text,
              "Protected today \u00b7 Kestrelane-2026-12-16.json");
    EXPECT_EQ(model->published().backupStatus().level, BackupStatus::Level::ok);

    // Thursday's backup fails: said once, by the status and an alert, and
    // not asked again at every beat of the day.
    const fs::path folder = fixture.dailyBackupFolder();
    fs::rename(folder, fixture.folder / "Moved Backups");
    writeTextFile(folder, "in the way");
    fixture.clock.set(onDay(3, 0, 0, 10));
    await(model->heartbeat().beat());
    EXPECT_EQ(model->published().backupStatus().text, "Backup needs attention");
    EXPECT_EQ(model->published().backupStatus().level, BackupStatus::Level::needsAttention);
    EXPECT_TRUE(model->published().editorError());
    testing::published(*model).setEditorError(std::nullopt);
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    EXPECT_FALSE(model->published().editorError());

    // Friday, with the folder back: backed up again.
    fs::remove(folder);
    fs::rename(fixture.folder / "Moved Backups", folder);
    fixture.clock.set(onDay(4, 0, 0, 10));
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    EXPECT_EQ(model->published().backupStatus().text,
              "Protected today \u00b7 Kestrelane-2026-12-18.json");
    EXPECT_FALSE(fs::exists(copyOf("2026-12-17")));
}

// "Back Up Now" writes the current data over the day's copy and says when;
// the automatic backup of the day leaves that copy as it is.
TEST(AppModelDailyBackup, BackUpNowWritesTheCurrentDataAndSaysWhen) {
    PersistedState stored = PersistedState::initial();
    stored.tasks = {makeTask("Morning task", day(2026, 12, 14), AppFixture::start())};
    testing::ActionScene scene(stored);
    AppFixture& fixture = scene.fixture;
    AppModel& model = *scene.model;
    const fs::path today = fixture.dailyBackupFolder() / "Kestrelane-2026-12-14.json";
    const std::string morning = readFile(today);
    await(model.tasks().completeTask(model.derived().tasks().front()));
    ASSERT_EQ(model.derived().tasks().front().status, TaskStatus::completed);

    fixture.clock.set(onDay(0, 14, 32));
    await(model.backups().createDailyBackup());

    EXPECT_FALSE(model.published().editorError());
    EXPECT_EQ(readFile(today), readFile(fixture.stateFile()));
    EXPECT_NE(readFile(today), morning);
    const std::string backedUp =
        "Backed up today at 2:32\u202fPM \u00b7 Kestrelane-2026-12-14.json";
    EXPECT_EQ(model.published().backupStatus().text, backedUp);
    EXPECT_EQ(model.published().backupStatus().level, BackupStatus::Level::ok);

    // A later change is not copied by the day's automatic backup, nor by a
    // new recovery: the copy is the one made at 14:32, as the status says.
    const std::string copy = readFile(today);
    model.setQuickTitle("Afternoon task");
    await(model.tasks().addTask());
    fixture.clock.set(onDay(0, 15, 0));
    await(model.heartbeat().beat());
    await(model.heartbeat().recover());
    EXPECT_EQ(readFile(today), copy);
    EXPECT_EQ(model.published().backupStatus().text, backedUp);
}

// ---- Threading ---------------------------------------------------------------

TEST(AppModelThreading, TheGuiThreadRunsWhileAPrivilegedWriteWaits) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const auto model = fixture.compose();
    await(model->heartbeat().recover());
    fixture.runner->setBlocking(true);

    auto started = model->blocking().startSession();
    ASSERT_TRUE(waitUntil([&] { return fixture.runner->waiting(); }));
    // The engine published its session before it asked for approval.
    ASSERT_TRUE(
        waitUntil([&] { return model->published().blockingSessions().activeSession.has_value(); }));

    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    auto beat = model->heartbeat().beat(); // waits its turn behind the write
    EXPECT_TRUE(waitUntil([&] { return timerFired; }));
    EXPECT_FALSE(started.isFinished());
    EXPECT_FALSE(beat.isFinished());

    fixture.runner->release();
    await(started);
    await(beat);
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
    EXPECT_NE(fixture.hostsText().find("127.0.0.1 www.reddit.com"), std::string::npos);
    EXPECT_FALSE(model->published().editorError());
}

TEST(AppModelThreading, AHeartbeatAskedWhileOneRunsJoinsIt) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const auto model = fixture.compose();
    // Both are asked while a prompt holds the core thread: a heartbeat whose
    // job ran before its continuation was attached would finish at once.
    fixture.runner->setBlocking(true);
    auto started = model->blocking().startSession();
    ASSERT_TRUE(waitUntil([&] { return fixture.runner->waiting(); }));
    Publications publications(*model);

    // Each heartbeat publishes the clock it starts at: a second one that ran
    // would publish the later time.
    fixture.clock.advance(1);
    auto first = model->heartbeat().beat();
    fixture.clock.advance(1);
    auto second = model->heartbeat().beat();
    fixture.runner->release();
    await(started);
    await(first);
    await(second);

    EXPECT_EQ(publications.count(PublishedValue::now), 1u);
}

// ---- Derived values ----------------------------------------------------------------

TEST(AppModelDerived, FormatsClockTexts) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "00:00"},
        {-5, "00:00"},
        {std::nan(""), "00:00"},
        {59.9, "00:59"},
        {60, "01:00"},
        {3599.99, "59:59"},
        {3600, "01:00:00"},
        {25 * 3600 + 61, "25:01:01"},
        {360000, "100:00:00"},
        {1e300, "2562047788015215:30:07"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(elapsedClockText(seconds), text) << seconds;
    }
}

TEST(AppModelDerived, FormatsFocusedDurations) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "Less than 1m focused"},
        {59.9, "Less than 1m focused"},
        {60, "1m focused"},
        {59 * 60 + 59, "59m focused"},
        {3600, "1h 0m focused"},
        {90 * 60, "1h 30m focused"},
        {std::nan(""), "Less than 1m focused"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(focusedDurationText(seconds), text) << seconds;
    }
}

TEST(AppModelDerived, ElapsedTextCountsTheRunningSegmentUpToNow) {
    AppFixture fixture;
    const auto model = fixture.compose();
    FocusTask task = makeTask("Read", std::nullopt, AppFixture::start());
    task.accumulatedFocusSeconds = 120;
    task.activeSegmentStartedAt = AppFixture::start().advanced(-30.5);
    EXPECT_EQ(model->derived().elapsedText(task), "02:30");
    EXPECT_EQ(model->derived().focusedDurationText(task), "2m focused");
    task.activeSegmentStartedAt = AppFixture::start().advanced(5);
    EXPECT_EQ(model->derived().elapsedText(task), "02:00");
}

TEST(AppModelDerived, WeekDaysRunMondayToSunday) {
    AppFixture fixture;
    const auto model = fixture.compose();
    const std::vector<LocalDay> week{day(2026, 12, 14), day(2026, 12, 15), day(2026, 12, 16),
                                     day(2026, 12, 17), day(2026, 12, 18), day(2026, 12, 19),
                                     day(2026, 12, 20)};
    model->setSelectedDay(day(2026, 12, 20)); // a Sunday
    EXPECT_EQ(model->derived().weekDays(), week);
    model->setSelectedDay(day(2026, 12, 14)); // a Monday
    EXPECT_EQ(model->derived().weekDays(), week);
    EXPECT_EQ(model->derived().reviewWeekDays(), week);
    // A day the calendar cannot form falls back to the week of now.
    model->setSelectedDay(day(9'000'000'000, 1, 1));
    EXPECT_EQ(model->derived().weekDays(), week);
    EXPECT_EQ(model->derived().dayLabel(day(9'000'000'000, 1, 1)), "");
}

TEST(AppModelDerived, TheTaskInFocusIsTheFirstActiveOrPausedInStoredOrder) {
    AppFixture fixture;
    PersistedState stored = PersistedState::initial();
    FocusTask paused = makeTask("A", day(2026, 12, 14), AppFixture::start());
    paused.status = TaskStatus::paused;
    FocusTask active = makeTask("B", day(2026, 12, 14), AppFixture::start());
    active.status = TaskStatus::active;
    active.startedAt = AppFixture::start();
    active.activeSegmentStartedAt = AppFixture::start();
    stored.tasks = {paused, active};
    fixture.writeState(stored);
    const auto model = fixture.compose();
    await(model->tasks().refreshTasks());

    ASSERT_TRUE(model->derived().taskInFocus());
    EXPECT_EQ(model->derived().taskInFocus()->title, "A");
}

// What the Today page's card and the tray show is worked out by the model.
TEST(AppModelDerived, TheCardAndTheTrayShowTheTaskInFocusElseTheDaysNextTask) {
    AppFixture fixture;
    PersistedState stored = PersistedState::initial();
    const FocusTask next = makeTask("Next", day(2026, 12, 14), AppFixture::start());
    // In focus on another day than the one selected.
    FocusTask paused = makeTask("Paused", day(2026, 12, 16), AppFixture::start());
    paused.status = TaskStatus::paused;
    paused.accumulatedFocusSeconds = 75;
    stored.tasks = {next, paused};
    fixture.writeState(stored);
    const auto model = fixture.compose();
    await(model->tasks().refreshTasks());

    ASSERT_TRUE(model->derived().focusCardTask());
    EXPECT_EQ(model->derived().focusCardTask()->title, "Paused");
    // A paused task's time stands still.
    TrayMenuModel tray(*model);
    EXPECT_EQ(tray.at(AppFixture::start().advanced(600)).label,
              (TrayLabel{false, "01:15", "Kestrelane\nPaused (paused): 01:15 focused"}));

    stored.tasks[1].status = TaskStatus::completed;
    stored.revision += 1;
    fixture.writeState(stored);
    await(model->tasks().refreshTasks());
    ASSERT_TRUE(model->derived().focusCardTask());
    EXPECT_EQ(model->derived().focusCardTask()->title, "Next");
    EXPECT_EQ(tray.at(AppFixture::start()).label, (TrayLabel{false, ""}));
}

TEST(AppModelDerived, ADayIsOverloadedOnlyBeyondTheStoredCapacity) {
    AppFixture fixture;
    PersistedState stored = PersistedState::initial();
    stored.preferences.dailyCapacityMinutes = 60;
    fixture.writeState(stored);
    const auto model = fixture.compose();
    await(model->tasks().refreshTasks());
    EXPECT_FALSE(model->derived().isOverloaded({1, 60}));
    EXPECT_TRUE(model->derived().isOverloaded({1, 61}));
}

TEST(AppModelDerived, WorkloadsAndTheNextTaskFollowEachNewDocument) {
    AppFixture fixture;
    const Instant start = AppFixture::start();
    const auto task = [&](std::string title, LocalDay on, std::int64_t position,
                          std::optional<std::int64_t> minutes) {
        FocusTask t = makeTask(std::move(title), on, start.advanced(-3600));
        t.manualPosition = position;
        t.estimatedMinutes = minutes;
        return t;
    };
    PersistedState stored = PersistedState::initial();
    FocusTask later = task("Later", day(2026, 12, 14), 0, 30);
    later.scheduledStart = start.advanced(600);
    FocusTask done = task("Done", day(2026, 12, 14), 1, 45);
    done.status = TaskStatus::completed;
    FocusTask archived = task("Archived", day(2026, 12, 14), 2, 60);
    archived.status = TaskStatus::archived;
    stored.tasks = {later, done, archived, task("Next", day(2026, 12, 14), 3, 25),
                    task("Tomorrow", day(2026, 12, 15), 0, std::nullopt)};
    fixture.writeState(stored);
    const auto model = fixture.compose();
    await(model->tasks().refreshTasks());

    struct Expected {
        LocalDay on;
        WorkloadSummary workload;
    };
    const Expected days[] = {
        {day(2026, 12, 14), {2, 55}}, {day(2026, 12, 15), {1, 0}}, {day(2026, 12, 16), {0, 0}}};
    for (const Expected& e : days) {
        EXPECT_EQ(model->derived().workload(e.on), e.workload);
        EXPECT_EQ(model->derived().workload(e.on),
                  PlannerEngine::workload(model->derived().tasks(), e.on));
    }
    // The task that starts later waits: the next is the one after it.
    ASSERT_TRUE(model->derived().nextTask());
    EXPECT_EQ(model->derived().nextTask()->title, "Next");
    testing::published(*model).setNow(start.advanced(600));
    EXPECT_EQ(model->derived().nextTask()->title, "Later");
    model->setSelectedDay(day(2026, 12, 15));
    EXPECT_EQ(model->derived().nextTask()->title, "Tomorrow");

    // Another program changes the file: the next reload brings new figures.
    stored.tasks.push_back(task("Added", day(2026, 12, 15), 1, 90));
    stored.revision += 1;
    fixture.writeState(stored);
    await(model->tasks().refreshTasks());
    EXPECT_EQ(model->derived().workload(day(2026, 12, 15)), (WorkloadSummary{2, 90}));
    EXPECT_EQ(model->derived().workload(day(2026, 12, 14)), (WorkloadSummary{2, 55}));
}

TEST(AppModelDerived, TheWeekPlanIsMadeOncePerDocumentAndWeek) {
    AppFixture fixture;
    const Instant start = AppFixture::start();
    PersistedState stored = PersistedState::initial();
    stored.tasks = {makeTask("Monday", day(2026, 12, 14), start.advanced(-3600)),
                    makeTask("Someday", std::nullopt, start.advanced(-3600))};
    fixture.writeState(stored);
    const auto model = fixture.compose();
    await(model->tasks().refreshTasks());

    const std::shared_ptr<const WeekPlan> plan = model->derived().weekPlan();
    EXPECT_EQ(*plan, WeekPlan::of(model->derived().tasks(), model->derived().weekDays()));
    // An unchanged file publishes the same document: the plan is kept.
    await(model->tasks().refreshTasks());
    EXPECT_EQ(model->derived().weekPlan(), plan);

    // Another week of the same document.
    model->setSelectedDay(day(2026, 12, 22));
    const std::shared_ptr<const WeekPlan> nextWeek = model->derived().weekPlan();
    EXPECT_NE(nextWeek, plan);
    EXPECT_EQ(*nextWeek, WeekPlan::of(model->derived().tasks(), model->derived().weekDays()));
    EXPECT_EQ(nextWeek->days.front().day, day(2026, 12, 21));

    // Another document for the same week.
    stored.tasks.push_back(makeTask("Tuesday", day(2026, 12, 22), start.advanced(-60)));
    stored.revision += 1;
    fixture.writeState(stored);
    await(model->tasks().refreshTasks());
    const std::shared_ptr<const WeekPlan> reloaded = model->derived().weekPlan();
    EXPECT_NE(reloaded, nextWeek);
    ASSERT_EQ(reloaded->days.size(), 7u);
    ASSERT_EQ(reloaded->days[1].queue.size(), 1u);
    EXPECT_EQ(reloaded->days[1].queue.front().title, "Tuesday");
    EXPECT_EQ(reloaded->unscheduled.size(), 1u);
}

TEST(AppModelDerived, DurationFollowsTheChoice) {
    AppFixture fixture;
    const auto model = fixture.compose();
    const std::vector<std::pair<DurationChoice, double>> cases{
        {DurationChoice::twentyFive, 1500},
        {DurationChoice::oneHour, 3600},
        {DurationChoice::fourHours, 14400},
        {DurationChoice::custom, 5400},
    };
    for (const auto& [choice, seconds] : cases) {
        model->setDurationChoice(choice);
        EXPECT_EQ(model->derived().sessionSeconds(), seconds);
    }
}

TEST(AppModelDerived, SelectedGroupFallsBackToTheFirstGroup) {
    AppFixture fixture;
    const auto model = fixture.compose();
    const DomainGroup seeded = DomainGroup::socialDistractions();
    testing::published(*model).setSelectedGroupID(std::nullopt);
    EXPECT_EQ(model->derived().selectedGroup().id, seeded.id);
    testing::published(*model).setSelectedGroupID(Uuid::random());
    EXPECT_EQ(model->derived().selectedGroup().id, seeded.id);
}

TEST(AppModelDerived, DayLabelsUseTheLocale) {
    AppFixture fixture;
    const auto model = fixture.compose();
    const std::string label = model->derived().dayLabel(day(2026, 12, 14));
    EXPECT_NE(label.find("Mon"), std::string::npos) << label;
    EXPECT_NE(label.find("14"), std::string::npos) << label;
}

TEST(AppModelDerived, ChangeReviewWeekMovesByWholeWeeks) {
    AppFixture fixture;
    const auto model = fixture.compose();
    model->tasks().changeReviewWeek(-1);
    EXPECT_EQ(model->published().reviewWeekInstant(), AppFixture::start().advanced(-7 * 86400));
    model->tasks().changeReviewWeek(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(model->published().reviewWeekInstant(), AppFixture::start().advanced(-7 * 86400));
}

// ---- Two programs over one file -------------------------------------------------------------

TEST(AppModelTwoPrograms, TasksAndSessionsOfTheToolReachTheApp) {
    testing::AgentToolHarness tool;
    AppFixture fixture;
    AppEnvironment environment = fixture.environment();
    const fs::path data = tool.dataFolder();
    environment.locations = DataLocations{.dataFolder = data,
                                          .stateFile = data / "state.json",
                                          .hostsBackupsFolder = data / "Backups",
                                          .dailyBackupFolder = fixture.dailyBackupFolder()};
    const auto model = AppModel::compose(std::move(environment));
    await(model->heartbeat().recover());

    const auto created =
        tool.command(testing::envelope("tasks.create", model->published().taskSnapshot().revision,
                                       R"({"title":"From the agent"})"));
    ASSERT_TRUE(created.ok);
    await(model->heartbeat().beat());
    ASSERT_EQ(model->derived().tasks().size(), 1u);
    EXPECT_EQ(model->derived().tasks()[0].title, "From the agent");

    // A session another program stored is seen at the next heartbeat. Its
    // block is not in the hosts file yet (that program's prompt is still
    // open): the app shows the session, asks for nothing, and shows it in
    // force once the block is there.
    LocalStore(data / "state.json").updateAtomically([](PersistedState& state) {
        state.activeSession = BlockSession{.group = DomainGroup::socialDistractions(),
                                           .startedAt = AppFixture::start(),
                                           .endsAt = AppFixture::start().advanced(3600)};
    });
    const std::string before = fixture.hostsText();
    await(model->heartbeat().beat());
    ASSERT_TRUE(model->published().blockingSessions().activeSession);
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::off);
    EXPECT_FALSE(model->published().protectionError());
    EXPECT_EQ(fixture.runner->calls(), 0);
    EXPECT_EQ(fixture.hostsText(), before);

    const auto& group = DomainGroup::socialDistractions();
    std::vector<std::string> domains;
    for (const DomainRule& rule : group.rules) {
        domains.push_back(rule.domain);
    }
    writeTextFile(fixture.hostsFile,
                  HostsDocument(before).applying(DomainRules::expandedHosts(domains)));
    fixture.clock.advance(1);
    await(model->heartbeat().beat());
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
    EXPECT_FALSE(model->published().protectionError());
    EXPECT_EQ(fixture.runner->calls(), 0);
}

// The agent's tool on the app's own state file and hosts file, run in this
// process at the test clock's time, as kestrelanectl would run beside the
// app (the real program would ask the real administrator prompt).
class AgentBesideTheApp {
public:
    explicit AgentBesideTheApp(AppFixture& fixture) : fixture_(fixture) {}

    AgentResponseEnvelope run(std::string_view command, const AppModel& model,
                              std::string_view payload = {}) const {
        const AgentToolRun run = runAgentTool(
            testing::envelope(command, model.published().taskSnapshot().revision, payload),
            AgentToolSetup{.dataFolder = fixture_.stateFile().parent_path(),
                           .hostsFile = fixture_.hostsFile,
                           .runner = fixture_.runner,
                           .calendar = [calendar = fixture_.calendar] { return calendar; },
                           .now = fixture_.clock.now()});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        return AgentResponseEnvelope::parse(run.output);
    }

private:
    AppFixture& fixture_;
};

// A document with one task for today that blocks the seeded group for as long
// as its estimate.
PersistedState withBlockingTask(std::int64_t estimatedMinutes) {
    PersistedState state = PersistedState::initial();
    FocusTask task = makeTask("Write the report", day(2026, 12, 14), AppFixture::start());
    task.blockingGroupID = state.groups.front().id;
    task.estimatedMinutes = estimatedMinutes;
    state.tasks.push_back(task);
    return state;
}

std::string taskPayload(const FocusTask& task) {
    return R"({"task_id":")" + task.id.text() + R"("})";
}

bool blocks(const AppFixture& fixture) {
    return fixture.hostsText().find("127.0.0.1 facebook.com") != std::string::npos;
}

// Before, a change of the other program showed at the app's next heartbeat,
// up to a second later. With the data folder watched, the tool's change
// reaches the model with no heartbeat asked for, read without parsing the
// audit log the tool's save vouches for.
TEST(AppModelTwoPrograms, AChangeOfTheToolShowsWithoutWaitingForAHeartbeat) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    AppEnvironment environment = fixture.environment();
    environment.followDataFolder = true;
    const auto model = AppModel::compose(std::move(environment));
    await(model->heartbeat().recover());
    ASSERT_TRUE(model->derived().tasks().empty());

    for (const char* title : {"From the agent", "And another"}) {
        const auto created = AgentBesideTheApp(fixture).run(
            "tasks.create", *model, R"({"title":")" + std::string(title) + R"("})");
        ASSERT_TRUE(created.ok);
        EXPECT_TRUE(waitUntil([&] {
            const auto& tasks = model->derived().tasks();
            return !tasks.empty() && tasks.back().title == title;
        })) << title;
    }
    EXPECT_FALSE(model->published().taskSnapshot().state->storedAuditEvents.empty());
}

// The session a task of the agent started shows in the app at its next
// heartbeat and ends at its end time, with the main window's heartbeat and
// with only the expiry timer (the window closed): the block goes and the
// state file no longer holds the session.
TEST(AppModelTwoPrograms, ASessionTheAgentStartsIsShownAndEndsOnTime) {
    for (const bool windowOpen : {true, false}) {
        SCOPED_TRACE(windowOpen ? "window open" : "window closed");
        testing::ActionScene scene(withBlockingTask(25));
        AppFixture& fixture = scene.fixture;
        const auto& model = scene.model;
        const std::string before = fixture.hostsText();
        const AgentBesideTheApp agent(fixture);
        const Instant startedAt = scene.later(5);
        ASSERT_TRUE(agent.run("tasks.start", *model, taskPayload(model->derived().tasks()[0])).ok);
        ASSERT_TRUE(blocks(fixture));
        const Instant endsAt = startedAt.advanced(25 * 60);

        // One beat of the window, or the expiry timer's longest wait.
        const auto beat = [&] {
            if (windowOpen) {
                fixture.clock.advance(1);
                await(model->heartbeat().beat());
                return true;
            }
            return wakeExpiryTimer(fixture, *model);
        };
        ASSERT_TRUE(beat());
        const auto& session = model->published().blockingSessions().activeSession;
        ASSERT_TRUE(session);
        EXPECT_EQ(session->endsAt, endsAt);
        EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
        EXPECT_TRUE(model->published().blockingSessions().offersEnd());
        EXPECT_FALSE(model->published().protectionError());
        EXPECT_EQ(model->derived().tasks()[0].status, TaskStatus::active);
        EXPECT_EQ(TrayMenuModel(*model).at(model->published().now()).label.symbol(), "shield.fill");

        int beats = 0;
        while (model->published().blockingSessions().activeSession) {
            EXPECT_LT(fixture.clock.now(), endsAt);
            ASSERT_TRUE(beat());
            ASSERT_LT(++beats, 2000);
        }
        EXPECT_GE(fixture.clock.now(), endsAt);
        EXPECT_LT(fixture.clock.now(), endsAt.advanced(1.5));
        EXPECT_EQ(fixture.hostsText(), before);
        EXPECT_FALSE(fixture.readState().activeSession);
        EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::off);
        EXPECT_FALSE(model->published().protectionError());
    }
}

// With the window closed, the state file is looked at once a minute, also
// when no session runs (no session is shorter, so each is seen before its
// end); a session started in between is then followed to its end.
TEST(AppModelTwoPrograms, TheExpiryTimerLooksForSessionsWhileNoneRuns) {
    testing::ActionScene scene(withBlockingTask(2));
    AppFixture& fixture = scene.fixture;
    const auto& model = scene.model;
    ASSERT_TRUE(fixture.expiryTimer->woke);
    EXPECT_EQ(fixture.expiryTimer->sleeps.back(), std::chrono::seconds(60));
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    EXPECT_EQ(fixture.expiryTimer->sleeps.back(), std::chrono::seconds(60));

    // A session started just after a look is seen by the next one, and then
    // followed to its end.
    ASSERT_TRUE(AgentBesideTheApp(fixture)
                    .run("tasks.start", *model, taskPayload(model->derived().tasks()[0]))
                    .ok);
    const Instant endsAt = fixture.readState().activeSession->endsAt;
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    ASSERT_TRUE(model->published().blockingSessions().activeSession);
    EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
    ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
    EXPECT_EQ(fixture.clock.now(), endsAt);
    EXPECT_FALSE(model->published().blockingSessions().activeSession);
    EXPECT_FALSE(blocks(fixture));
    EXPECT_FALSE(fixture.readState().activeSession);
    EXPECT_EQ(fixture.expiryTimer->sleeps.back(), std::chrono::seconds(60));
}

// Another writer moves the end of a running session: the app shows the new
// end and ends the session then, not at the old end.
TEST(AppModelTwoPrograms, AChangedEndTimeIsFollowed) {
    for (const double moved : {-20.0 * 60, 10.0 * 60}) {
        SCOPED_TRACE(moved);
        testing::ActionScene scene(withBlockingTask(25));
        AppFixture& fixture = scene.fixture;
        const auto& model = scene.model;
        ASSERT_TRUE(AgentBesideTheApp(fixture)
                        .run("tasks.start", *model, taskPayload(model->derived().tasks()[0]))
                        .ok);
        ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        ASSERT_TRUE(model->published().blockingSessions().activeSession);
        const Instant endsAt =
            model->published().blockingSessions().activeSession->endsAt.advanced(moved);
        LocalStore(fixture.stateFile()).updateAtomically([&](PersistedState& state) {
            state.activeSession->endsAt = endsAt;
        });

        ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        ASSERT_TRUE(model->published().blockingSessions().activeSession);
        EXPECT_EQ(model->published().blockingSessions().activeSession->endsAt, endsAt);
        EXPECT_EQ(model->derived().countdown(),
                  elapsedClockText(endsAt.secondsSince(fixture.clock.now())));
        // Woken at least once a minute: a timer that never reaches the end
        // fails here, not loops.
        int wakes = 0;
        while (model->published().blockingSessions().activeSession) {
            ASSERT_LT(fixture.clock.now(), endsAt);
            ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
            ASSERT_LT(++wakes, 100);
        }
        EXPECT_EQ(fixture.clock.now(), endsAt);
        EXPECT_FALSE(blocks(fixture));
        EXPECT_FALSE(fixture.readState().activeSession);
    }
}

// Everything the app tells of protection at one moment: the sidebar's status
// line, the blocking page's title and session card, the domain editor's
// caption and the tray.
struct ProtectionClaims {
    ProtectionStatusLine line;
    QString title;
    std::optional<QString> cardNotBlocked;
    QString domainCaption;
    std::string_view traySymbol;
    std::optional<QString> trayNotBlocked;

    // Whether any of them says that the websites are blocked.
    bool sayBlocked() const {
        return line.level == ProtectionLevel::active || title == QStringLiteral("Focus Active") ||
               domainCaption == QStringLiteral("Blocked on this computer") ||
               traySymbol == "shield.fill";
    }
};

ProtectionClaims claimsOf(AppModel& model) {
    const BlockingPage page = BlockingPageModel(model).page();
    const TrayPresentation tray = TrayMenuModel(model).at(model.published().now());
    ProtectionClaims claims{
        .line = protectionStatusLine(model.published().protectionError(),
                                     model.published().blockingSessions(),
                                     model.published().waitingForDataFile()),
        .title = page.title,
        .cardNotBlocked = page.session ? page.session->notBlocked : std::nullopt,
        .domainCaption = DomainEditorModel(model).page(page.domainsLocked).caption,
        .traySymbol = tray.label.symbol(),
        .trayNotBlocked = trayNotBlocked(tray)};
    return claims;
}

// Stands for the root helper as kestrelanectl starts it: says so through
// `started`, then waits to be killed.
class HelperStartWaitsForItsKill final : public PrivilegedCommandRunning {
public:
    explicit HelperStartWaitsForItsKill(int started) : started_(started) {}
    void replace(const fs::path&, const fs::path&) override {
        const char byte = 'h';
        if (::write(started_, &byte, 1) == 1) {
            for (;;) {
                ::pause();
            }
        }
    }
    void refreshDNS() override {}

private:
    int started_;
};

// Runs kestrelanectl's command, as the program does, in a child process on
// the fixture's state file and hosts file, and kills it with SIGKILL at the
// moment it starts the hosts helper. True when it was killed there.
bool runToolKilledAtHelperStart(AppFixture& fixture, const std::string& input) {
    int started[2];
    if (::pipe(started) != 0) {
        return false;
    }
    const pid_t tool = ::fork();
    if (tool == 0) {
        ::close(started[0]);
        try {
            runAgentTool(
                input,
                AgentToolSetup{.dataFolder = fixture.stateFile().parent_path(),
                               .hostsFile = fixture.hostsFile,
                               .runner = std::make_shared<HelperStartWaitsForItsKill>(started[1]),
                               .calendar = [calendar = fixture.calendar] { return calendar; },
                               .now = fixture.clock.now()});
        } catch (...) {
        }
        // The helper was never started.
        ::_exit(1);
    }
    ::close(started[1]);
    // A tool that never gets there is killed all the same after a while.
    pollfd ready{.fd = started[0], .events = POLLIN, .revents = 0};
    int polled = -1;
    while ((polled = ::poll(&ready, 1, 60'000)) < 0 && errno == EINTR) {
    }
    char byte = 0;
    const ssize_t read = polled == 1 ? ::read(started[0], &byte, 1) : -1;
    ::close(started[0]);
    ::kill(tool, SIGKILL);
    int status = 0;
    while (::waitpid(tool, &status, 0) < 0 && errno == EINTR) {
    }
    return read == 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// kestrelanectl starts a task that blocks and is killed as it starts the root
// helper: the state file holds its strict session, the hosts file no block.
// No page says the sites are blocked, nor "Ready", while the tool may still
// be writing; once it had its time (counted from the session's start) the
// app says protection needs attention, and its reapply writes the block.
// With the main window's heartbeat, and with only the expiry timer.
TEST(AppModelTwoPrograms, AToolKilledAsItStartsTheHelperLeavesNoClaimOfProtection) {
    for (const bool windowOpen : {true, false}) {
        SCOPED_TRACE(windowOpen ? "window open" : "window closed");
        testing::ActionScene scene(withBlockingTask(24 * 60));
        AppFixture& fixture = scene.fixture;
        const auto& model = scene.model;
        const std::string before = fixture.hostsText();
        const Instant startedAt = scene.later(30);
        ASSERT_TRUE(runToolKilledAtHelperStart(
            fixture, testing::envelope("tasks.start", model->published().taskSnapshot().revision,
                                       R"({"mode":"strict","task_id":")" +
                                           model->derived().tasks()[0].id.text() + R"("})")));
        const std::optional<BlockSession> stored = fixture.readState().activeSession;
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->mode, SessionMode::strict);
        EXPECT_EQ(stored->startedAt, startedAt);
        ASSERT_EQ(fixture.hostsText(), before);
        const Instant awaitedUntil = startedAt.advanced(SessionEngine::otherProgramBlockWait);

        // The expiry timer was last armed by the recovery, at the start.
        Instant armedAt = AppFixture::start();
        const auto beat = [&] {
            if (windowOpen) {
                fixture.clock.advance(1);
                await(model->heartbeat().beat());
                return true;
            }
            // The timer wakes when it is due, however late the tool ran.
            testing::ManualSleeper::Log& timer = *fixture.expiryTimer;
            if (!timer.woke) {
                return false;
            }
            armedAt = armedAt.advanced(static_cast<double>(timer.sleeps.back().count()) / 1000);
            fixture.clock.set(armedAt);
            testing::ManualSleeper::wake(timer);
            await(model->heartbeat().beat());
            testing::settle();
            return true;
        };
        int beats = 0;
        bool awaited = false;
        while (!model->published().protectionError()) {
            ASSERT_LT(fixture.clock.now(), awaitedUntil) << "no attention when the wait ended";
            ASSERT_TRUE(beat());
            ASSERT_LT(++beats, 100);
            if (model->published().blockingSessions().activeSession) {
                const ProtectionClaims claims = claimsOf(*model);
                EXPECT_FALSE(claims.sayBlocked());
                EXPECT_NE(claims.line.level, ProtectionLevel::ready);
                awaited = awaited ||
                          claims.line.caption == QStringLiteral("Waiting for protection\u2026");
            }
        }
        EXPECT_TRUE(awaited);
        EXPECT_LE(fixture.clock.now(), awaitedUntil);
        const std::string missing = "Another Kestrelane program started this session but did not "
                                    "write its website block to the hosts file.";
        EXPECT_EQ(model->published().protectionError(), missing);
        // Time passes: the claim stays what it is, and the app asks for nothing.
        ASSERT_TRUE(beat());
        ASSERT_TRUE(model->published().blockingSessions().activeSession);
        EXPECT_EQ(model->derived().countdown(),
                  elapsedClockText(stored->endsAt.secondsSince(fixture.clock.now())));
        ProtectionClaims claims = claimsOf(*model);
        EXPECT_FALSE(claims.sayBlocked());
        EXPECT_EQ(claims.line.caption, QStringLiteral("Protection needs attention"));
        EXPECT_EQ(claims.line.error, QString::fromStdString(missing)); // with "Reapply protection"
        EXPECT_EQ(claims.cardNotBlocked, QStringLiteral("Websites are not blocked."));
        EXPECT_EQ(claims.domainCaption, QStringLiteral("Not blocked: protection needs attention"));
        EXPECT_EQ(claims.trayNotBlocked, QStringLiteral("Protection needs attention"));
        EXPECT_EQ(fixture.runner->calls(), 0);
        EXPECT_EQ(fixture.hostsText(), before);

        await(model->blocking().retryProtection());
        EXPECT_TRUE(blocks(fixture));
        EXPECT_EQ(fixture.runner->calls(), 1);
        ASSERT_TRUE(beat());
        EXPECT_EQ(model->published().blockingSessions().protectionStatus, ProtectionStatus::active);
        EXPECT_FALSE(model->published().protectionError());
        claims = claimsOf(*model);
        EXPECT_EQ(claims.line.caption, QStringLiteral("Blocking active"));
        EXPECT_EQ(claims.title, QStringLiteral("Focus Active"));
        EXPECT_EQ(claims.cardNotBlocked, std::nullopt);
        EXPECT_EQ(claims.domainCaption, QStringLiteral("Blocked on this computer"));
        EXPECT_EQ(claims.traySymbol, "shield.fill");
        EXPECT_EQ(claims.trayNotBlocked, std::nullopt);
    }
}

// The root helper cannot write yet (another account holds what it locks)
// while the app starts beside a session the tool stored whose block is not
// written. The task list shows meanwhile, and the pages say that the block
// is being applied, never that the sites are blocked, also as time passes;
// once the block was written and found they say it is; once another program
// took it out of the hosts file, they no longer do, until it is back.
TEST(AppModelTwoPrograms, WhileTheHelperIsHeldTheTasksShowAndNoPageClaimsABlock) {
    PersistedState state = withBlockingTask(25);
    state.activeSession = BlockSession{.group = state.groups.front(),
                                       .mode = SessionMode::flexible,
                                       .startedAt = AppFixture::start().advanced(-11),
                                       .endsAt = AppFixture::start().advanced(3589)};
    AppFixture fixture;
    fixture.writeState(state);
    const std::string before = fixture.hostsText();
    fixture.runner->setBlocking(true);
    const auto model = fixture.compose();
    const QFuture<void> recovered = model->heartbeat().recover();
    ASSERT_TRUE(waitUntil([&] { return fixture.runner->waiting(); }));
    testing::settle();

    const auto applying = [&] {
        EXPECT_TRUE(model->published().tasksLoaded());
        ASSERT_EQ(model->derived().tasks().size(), 1u);
        EXPECT_EQ(model->derived().tasks()[0].title, "Write the report");
        const ProtectionClaims claims = claimsOf(*model);
        EXPECT_FALSE(claims.sayBlocked());
        EXPECT_EQ(claims.line.level, ProtectionLevel::waiting);
        EXPECT_EQ(claims.line.caption, QStringLiteral("Applying protection\u2026"));
        EXPECT_EQ(claims.line.error, std::nullopt);
        EXPECT_EQ(claims.title, QStringLiteral("Website Blocking"));
        EXPECT_EQ(claims.cardNotBlocked, QStringLiteral("Websites are not blocked yet."));
        EXPECT_EQ(claims.domainCaption,
                  QStringLiteral("Not blocked yet: protection is being applied"));
        EXPECT_EQ(claims.trayNotBlocked, QStringLiteral("Applying protection\u2026"));
    };
    applying();
    EXPECT_EQ(model->derived().countdown(), "59:49");
    // Two minutes on, the heartbeat the expiry timer asks for waits behind
    // the write, and nothing has changed what the pages say.
    ASSERT_TRUE(fixture.expiryTimer->woke);
    fixture.clock.advance(120);
    testing::ManualSleeper::wake(*fixture.expiryTimer);
    testing::settle();
    applying();
    EXPECT_EQ(fixture.hostsText(), before);

    fixture.runner->release();
    await(recovered);
    await(model->heartbeat().beat());
    ASSERT_TRUE(blocks(fixture));
    ProtectionClaims claims = claimsOf(*model);
    EXPECT_EQ(claims.line.caption, QStringLiteral("Blocking active"));
    EXPECT_EQ(claims.title, QStringLiteral("Focus Active"));
    EXPECT_EQ(claims.cardNotBlocked, std::nullopt);
    EXPECT_EQ(claims.domainCaption, QStringLiteral("Blocked on this computer"));
    EXPECT_EQ(claims.traySymbol, "shield.fill");

    const std::string blocked = fixture.hostsText();
    writeTextFile(fixture.hostsFile, before);
    fixture.clock.advance(1);
    await(model->heartbeat().beat());
    claims = claimsOf(*model);
    EXPECT_FALSE(claims.sayBlocked());
    EXPECT_EQ(claims.line.caption, QStringLiteral("Protection needs attention"));
    EXPECT_EQ(claims.line.error,
              QStringLiteral("The hosts file no longer holds this session's website block."));
    EXPECT_EQ(claims.cardNotBlocked, QStringLiteral("Websites are not blocked."));
    EXPECT_EQ(claims.domainCaption, QStringLiteral("Not blocked: protection needs attention"));
    EXPECT_EQ(claims.trayNotBlocked, QStringLiteral("Protection needs attention"));

    // And put back: the pages say it is in force again, nothing was asked.
    writeTextFile(fixture.hostsFile, blocked);
    fixture.clock.advance(1);
    await(model->heartbeat().beat());
    claims = claimsOf(*model);
    EXPECT_EQ(claims.line.caption, QStringLiteral("Blocking active"));
    EXPECT_EQ(claims.domainCaption, QStringLiteral("Blocked on this computer"));
    EXPECT_EQ(claims.traySymbol, "shield.fill");
    EXPECT_FALSE(model->published().protectionError());
    EXPECT_EQ(fixture.runner->calls(), 1);
}

// Focus changes of a blocking task, made by the app or by the agent while
// the app shows the task: after the next heartbeat the app shows the task's
// new status and the session (or none) that goes with it; a session the other
// program ended is no longer shown, whoever started it.
TEST(AppModelTwoPrograms, TheAgentsFocusChangesReachThePublishedTask) {
    testing::ActionScene scene(withBlockingTask(25));
    AppFixture& fixture = scene.fixture;
    const auto& model = scene.model;
    const AgentBesideTheApp agent(fixture);
    const FocusTask task = model->derived().tasks()[0];

    struct Step {
        const char* command;
        bool byTheApp;
        TaskStatus status;
        bool blocking;
        std::int64_t skips;
    };
    const Step steps[] = {
        {"tasks.start", true, TaskStatus::active, true, 0},
        {"tasks.pause", false, TaskStatus::paused, false, 0},
        {"tasks.resume", false, TaskStatus::active, true, 0},
        {"tasks.skip", false, TaskStatus::pending, false, 1},
        {"tasks.start", false, TaskStatus::active, true, 1},
        {"tasks.complete", false, TaskStatus::completed, false, 1},
    };
    std::optional<Uuid> lastSession;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + (step.byTheApp ? " (app)" : " (agent)"));
        scene.later(60);
        if (step.byTheApp) {
            await(model->tasks().startTask(model->derived().tasks()[0]));
            ASSERT_FALSE(model->published().editorError()) << *model->published().editorError();
        } else {
            const AgentResponseEnvelope answer =
                agent.run(step.command, *model,
                          std::string_view(step.command) == "tasks.start" ? taskPayload(task) : "");
            ASSERT_TRUE(answer.ok) << testing::errorCode(answer);
        }
        fixture.clock.advance(1);
        await(model->heartbeat().beat());

        ASSERT_EQ(model->derived().tasks().size(), 1u);
        const FocusTask& shown = model->derived().tasks()[0];
        EXPECT_EQ(shown.status, step.status);
        EXPECT_EQ(shown.skipCount, step.skips);
        const bool inFocus = step.status == TaskStatus::active || step.status == TaskStatus::paused;
        EXPECT_EQ(model->derived().taskInFocus().has_value(), inFocus);
        EXPECT_EQ(model->published().taskSnapshot().revision, fixture.readState().revision);

        const auto& session = model->published().blockingSessions().activeSession;
        EXPECT_EQ(session.has_value(), step.blocking);
        EXPECT_EQ(blocks(fixture), step.blocking);
        EXPECT_EQ(fixture.readState().activeSession.has_value(), step.blocking);
        EXPECT_EQ(model->published().blockingSessions().protectionStatus,
                  step.blocking ? ProtectionStatus::active : ProtectionStatus::off);
        EXPECT_FALSE(model->published().protectionError());
        if (session) {
            EXPECT_NE(session->id, lastSession);
            lastSession = session->id;
        }
    }
}

// ---- The hosts file and the stored session agree ------------------------------

// `text` with the block of `session`, as its program's helper writes it.
std::string withBlockOf(const std::string& text, const BlockSession& session) {
    std::vector<std::string> domains;
    for (const DomainRule& rule : session.group.rules) {
        if (rule.isEnabled) {
            domains.push_back(rule.domain);
        }
    }
    return HostsDocument(text).applying(DomainRules::expandedHosts(domains));
}

// What a block that no session holds looks like to the user, everywhere.
void expectLeftoverBlockShown(AppModel& model) {
    const ProtectionClaims claims = claimsOf(model);
    EXPECT_EQ(claims.line.level, ProtectionLevel::needsAttention);
    EXPECT_EQ(claims.line.caption, QStringLiteral("Websites still blocked"));
    EXPECT_EQ(claims.line.note, QStringLiteral("No session is running, but the hosts file still "
                                               "holds Kestrelane's website block."));
    EXPECT_EQ(claims.line.error, std::nullopt); // no "Reapply protection"
    EXPECT_EQ(claims.line.actions,
              (std::vector<StatusLineAction>{
                  {DataFileAction::removeBlock, QStringLiteral("Remove Block")}}));
    EXPECT_TRUE(BlockingPageModel(model).page().subtitle.startsWith(
        QStringLiteral("Websites are still blocked")));
    const TrayPresentation tray = TrayMenuModel(model).at(model.published().now());
    EXPECT_EQ(tray.menu.blockedWithoutSession, QStringLiteral("Websites still blocked"));
    if (!model.derived().taskInFocus()) {
        EXPECT_EQ(tray.label.text, "Websites still blocked");
        EXPECT_EQ(tray.label.tooltip, "Kestrelane\nWebsites still blocked");
    }
}

// The stored session goes while its block stays in the hosts file, whoever
// did it: two agents raced (one's start stored its session, the other ended
// it before the first one's helper wrote the block), the session was taken
// out of the state file by hand, or the data folder was moved away while the
// app was closed. The block's session is not one this app saw end, so the app
// never says "Ready" or "Protection Off": it says that websites are still
// blocked, also as time passes, asks for nothing, and "Remove Block" takes the
// block out through the helper.
TEST(AppModelHostsAgreement, ABlockNoSessionHoldsIsOfferedForRemovalNeverReady) {
    const auto storedSession = [](AppFixture& fixture, std::optional<BlockSession> session) {
        LocalStore(fixture.stateFile()).updateAtomically([&](PersistedState& state) {
            state.activeSession = session;
        });
    };
    const auto startStrict = [](AppFixture& fixture, AppModel& model) {
        model.setSelectedMode(SessionMode::strict);
        await(model.blocking().startSession());
        EXPECT_TRUE(blocks(fixture));
    };
    // Each leaves no stored session and the block in the hosts file, and
    // returns the model as it then runs.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<AppModel>(AppFixture&, std::unique_ptr<AppModel>)> leave;
    };
    const Case cases[] = {
        {"two agents raced, the app never saw the session",
         [&](AppFixture& fixture, std::unique_ptr<AppModel> model) {
             const PersistedState state = fixture.readState();
             const BlockSession session{.group = state.groups.front(),
                                        .mode = SessionMode::flexible,
                                        .startedAt = fixture.clock.now(),
                                        .endsAt = fixture.clock.now().advanced(1500)};
             storedSession(fixture, session);      // agent A's start
             storedSession(fixture, std::nullopt); // agent B's pause
             writeTextFile(fixture.hostsFile, withBlockOf(fixture.hostsText(), session));
             fixture.clock.advance(1);
             await(model->heartbeat().beat());
             return model;
         }},
        {"a strict session taken out of the state file by hand",
         [&](AppFixture& fixture, std::unique_ptr<AppModel> model) {
             startStrict(fixture, *model);
             fixture.clock.advance(60);
             await(model->heartbeat().beat());
             storedSession(fixture, std::nullopt);
             fixture.clock.advance(1);
             await(model->heartbeat().beat());
             return model;
         }},
        {"the data folder moved away while the app was closed during a strict session",
         [&](AppFixture& fixture, std::unique_ptr<AppModel> model) {
             startStrict(fixture, *model);
             model.reset();
             const fs::path data = fixture.stateFile().parent_path();
             fs::rename(data, data.parent_path() / "Kestrelane moved");
             fixture.clock.advance(60);
             model = fixture.compose();
             await(model->heartbeat().recover());
             return model;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ActionScene scene(withBlockingTask(25));
        AppFixture& fixture = scene.fixture;
        const std::string before = fixture.hostsText();
        const std::unique_ptr<AppModel> model = c.leave(fixture, std::move(scene.model));
        ASSERT_TRUE(blocks(fixture));
        ASSERT_FALSE(model->published().blockingSessions().activeSession);
        const int prompts = fixture.runner->calls();

        expectLeftoverBlockShown(*model);
        for (int beat = 0; beat < 3; ++beat) {
            fixture.clock.advance(1);
            await(model->heartbeat().beat());
        }
        ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        expectLeftoverBlockShown(*model);
        EXPECT_EQ(fixture.runner->calls(), prompts);
        EXPECT_TRUE(blocks(fixture));

        await(model->blocking().removeLeftoverBlock());
        EXPECT_EQ(fixture.runner->calls(), prompts + 1);
        EXPECT_EQ(fixture.hostsText(), before);
        const ProtectionClaims claims = claimsOf(*model);
        EXPECT_EQ(claims.line.caption, QStringLiteral("Ready"));
        EXPECT_TRUE(claims.line.actions.empty());
        const TrayPresentation tray = TrayMenuModel(*model).at(model->published().now());
        EXPECT_EQ(tray.menu.blockedWithoutSession, std::nullopt);
        EXPECT_EQ(BlockingPageModel(*model).page().subtitle,
                  QStringLiteral("Protect a task or start a standalone blocking session."));
    }
}

// The block of a session that this app ran or followed, and that has ended,
// is removed as an ended session's block is: at once when the session was
// flexible (another program, or a hand edit, ended it), at its end when it
// was strict. Until then the app says that websites are still blocked.
TEST(AppModelHostsAgreement, AnEndedSessionsBlockThatStayedIsRemovedLikeAtItsEnd) {
    struct Case {
        const char* name;
        SessionMode mode;
        bool startedByTheApp;
    };
    const Case cases[] = {
        {"another program's flexible session, ended before its block came", SessionMode::flexible,
         false},
        {"a flexible session taken out of the state file by hand", SessionMode::flexible, true},
        {"a strict session taken out of the state file by hand", SessionMode::strict, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ActionScene scene(withBlockingTask(25));
        AppFixture& fixture = scene.fixture;
        const auto& model = scene.model;
        const std::string before = fixture.hostsText();
        LocalStore store(fixture.stateFile());
        if (c.startedByTheApp) {
            model->setSelectedMode(c.mode);
            await(model->blocking().startSession());
        } else {
            store.updateAtomically([&](PersistedState& state) {
                state.activeSession = BlockSession{.group = state.groups.front(),
                                                   .mode = c.mode,
                                                   .startedAt = fixture.clock.now(),
                                                   .endsAt = fixture.clock.now().advanced(1500)};
            });
        }
        ASSERT_TRUE(wakeExpiryTimer(fixture, *model)); // the window closed
        ASSERT_TRUE(model->published().blockingSessions().activeSession);
        const BlockSession session = *model->published().blockingSessions().activeSession;
        store.updateAtomically([](PersistedState& state) { state.activeSession.reset(); });
        ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        ASSERT_FALSE(model->published().blockingSessions().activeSession);
        if (!c.startedByTheApp) {
            // Its helper was still waiting for approval: the block comes now.
            EXPECT_FALSE(blocks(fixture));
            writeTextFile(fixture.hostsFile, withBlockOf(fixture.hostsText(), session));
            ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        }

        if (c.mode == SessionMode::strict) {
            ASSERT_TRUE(blocks(fixture));
            expectLeftoverBlockShown(*model);
            // Woken at its end, not a minute later.
            int wakes = 0;
            while (blocks(fixture)) {
                ASSERT_LT(fixture.clock.now(), session.endsAt);
                expectLeftoverBlockShown(*model);
                ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
                ASSERT_LT(++wakes, 100);
            }
            EXPECT_EQ(fixture.clock.now(), session.endsAt);
        }
        EXPECT_EQ(fixture.hostsText(), before);
        EXPECT_EQ(claimsOf(*model).line.caption, QStringLiteral("Ready"));
        EXPECT_FALSE(fixture.readState().activeSession);
    }
}

// A strict session whose end is moved earlier in the state file (by hand, or
// by a program that should not) runs to its own end here: the app neither
// shows the earlier end nor ends the session or removes its block at it.
TEST(AppModelHostsAgreement, AnEarlierStoredEndOfAStrictSessionIsNotFollowed) {
    testing::ActionScene scene;
    AppFixture& fixture = scene.fixture;
    const auto& model = scene.model;
    model->setSelectedMode(SessionMode::strict);
    await(model->blocking().startSession());
    const BlockSession session = *model->published().blockingSessions().activeSession;
    const Instant edited = fixture.clock.now().advanced(120);
    LocalStore(fixture.stateFile()).updateAtomically([&](PersistedState& state) {
        state.activeSession->endsAt = edited;
    });

    int wakes = 0;
    while (fixture.clock.now() < edited.advanced(60)) {
        ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        ASSERT_LT(++wakes, 100);
        const auto& shown = model->published().blockingSessions().activeSession;
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->endsAt, session.endsAt);
        EXPECT_EQ(model->derived().countdown(),
                  elapsedClockText(session.endsAt.secondsSince(fixture.clock.now())));
        EXPECT_TRUE(blocks(fixture));
        EXPECT_EQ(claimsOf(*model).line.caption, QStringLiteral("Blocking active"));
    }
    while (model->published().blockingSessions().activeSession) {
        ASSERT_LT(fixture.clock.now(), session.endsAt);
        ASSERT_TRUE(wakeExpiryTimer(fixture, *model));
        ASSERT_LT(++wakes, 200);
    }
    EXPECT_EQ(fixture.clock.now(), session.endsAt);
    EXPECT_FALSE(blocks(fixture));
}

// The same data reads alike before and after a restart, and a status that
// offers "Reapply protection" has something to apply: a task with a blocking
// group stays in focus after its session was ended from the blocking page, or
// after a start of its blocking failed.
TEST(AppModelHostsAgreement, ATaskInFocusWithoutItsSessionReadsAlikeAfterARestart) {
    struct Case {
        const char* name;
        bool enabledDomains;
        std::function<void(AppModel&)> then;
    };
    const Case cases[] = {
        {"its session ended from the blocking page", true,
         [](AppModel& model) { await(model.blocking().endFlexible()); }},
        {"its session ended at its time", true, [](AppModel&) {}},
        {"the start of its blocking failed", false, [](AppModel&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PersistedState state = withBlockingTask(1);
        if (!c.enabledDomains) {
            for (DomainRule& rule : state.groups.front().rules) {
                rule.isEnabled = false;
            }
        }
        AppFixture fixture;
        fixture.writeState(state);
        ProtectionStatusLine running;
        {
            const auto model = fixture.compose();
            await(model->heartbeat().recover());
            await(model->tasks().startTask(model->derived().tasks()[0]));
            c.then(*model);
            fixture.clock.advance(90);
            await(model->heartbeat().beat());
            model->dismissError();
            running = statusLineOf(*model);
        }
        const auto model = fixture.compose();
        await(model->heartbeat().recover());
        await(model->heartbeat().beat());
        EXPECT_EQ(statusLineOf(*model), running);
        EXPECT_EQ(running.caption, QStringLiteral("Ready"));
        EXPECT_EQ(running.error, std::nullopt);
        EXPECT_FALSE(blocks(fixture));
    }
}

// ---- Privacy and tidiness of the data -------------------------------------------

// Measured before: the daily backups were 0644 in a 0755 folder under the
// usual umask. The app's backups and exports are private; a folder the user
// chose keeps its mode.
TEST(AppModelData, BackupsAndExportsArePrivateUnderTheUsualUmask) {
    const testing::ScopedUmask umask(022);
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const auto model = fixture.compose();

    await(model->heartbeat().recover());
    model->setQuickTitle("Saved");
    await(model->tasks().addTask());
    const fs::path chosen = fixture.folder / "Chosen";
    fs::create_directories(chosen);
    ::chmod(chosen.c_str(), 0755);
    await(model->backups().exportBackup(chosen / "Kestrelane Backup.json"));

    ASSERT_FALSE(model->published().editorError());
    EXPECT_EQ(testing::permissions(fixture.dailyBackupFolder()), 0700u);
    EXPECT_EQ(testing::permissions(fixture.dailyBackupFolder() / "Kestrelane-2026-12-14.json"),
              0600u);
    EXPECT_EQ(testing::permissions(chosen / "Kestrelane Backup.json"), 0600u);
    EXPECT_EQ(testing::permissions(chosen), 0755u);
    EXPECT_EQ(testing::permissions(fixture.stateFile()), 0600u);
    EXPECT_EQ(testing::permissions(fixture.stateFile().parent_path()), 0700u);
}

// Measured before: apps killed while saving left their temporary files for
// good. The app's next locked save sweeps them, as the tool's does.
TEST(AppModelData, TheNextSaveSweepsWhatKilledWritersLeft) {
    AppFixture fixture;
    fixture.writeState(PersistedState::initial());
    const fs::path data = fixture.stateFile().parent_path();
    fs::create_directories(data / "State Backups");
    testing::leaveKilledWritersDebris(fixture.stateFile());
    testing::leaveKilledWritersDebris(data / "State Backups" /
                                      ("state-" + Uuid::random().text() + ".json"));
    const auto debris = [&] {
        int count = 0;
        for (const auto& folder : {data, data / "State Backups"}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                count +=
                    AtomicFileWriter::destinationNameOf(entry.path().filename().string()) ? 1 : 0;
            }
        }
        return count;
    };
    ASSERT_EQ(debris(), 2);
    const auto model = fixture.compose();

    model->setQuickTitle("Saved");
    await(model->tasks().addTask());

    ASSERT_FALSE(model->published().editorError());
    EXPECT_EQ(debris(), 0);
    EXPECT_EQ(fixture.readState().tasks.size(), 1u);
}

} // namespace
} // namespace kestrelane
