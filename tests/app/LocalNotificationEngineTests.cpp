/*
 * Exercises LocalNotificationEngine, which keeps planned reminders in a pending JSON file in the
 * data folder. It sends each reminder to the notification service on a private session bus once
 * its fire time passes, then drops it from the list and the file. EngineFixture gives each test a
 * bus, a temporary folder and a settable clock, and engines made from one fixture share the same
 * file, as one app run after another would. The tests cover how text is cleaned and escaped,
 * reminders already passed when planned, failures while scheduling, cancelling, authorization,
 * restarts, time slept through, and damaged or odd pending files.
 */
#include "app/LocalNotificationEngine.h"
#include "core/model/FocusTask.h"
#include "core/planning/ReminderPlanner.h"
#include "tests/app/AppTesting.h"
#include "tests/app/NotificationServiceStandIn.h"
#include "tests/app/PrivateSessionBus.h"
#include "tests/testing/Failure.h"
#include "tests/testing/OddFiles.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::AppFixture;
using testing::NotificationServiceStandIn;
using testing::PrivateSessionBus;
using testing::TemporaryDirectory;
using testing::TestClock;
using testing::waitUntil;

// The id comes from ReminderPlanner::identifier(taskID, kind), so two requests for the same task
// and kind share an id. A fresh random task is used unless one is given.
ReminderRequest request(const std::string& title, Instant fireDate, Uuid taskID = Uuid::random(),
                        ReminderKind kind = ReminderKind::start) {
    return {.id = ReminderPlanner::identifier(taskID, kind),
            .taskID = taskID,
            .kind = kind,
            .fireDate = fireDate,
            .title = title,
            .body = "Ready to begin"};
}

// Turns the expected titles into QStrings, for comparing with service.summaries().
std::vector<QString> texts(std::initializer_list<const char*> values) {
    std::vector<QString> result;
    for (const char* value : values) {
        result.push_back(QString::fromUtf8(value));
    }
    return result;
}

std::vector<std::string> titles(const std::vector<ReminderRequest>& requests) {
    std::vector<std::string> result;
    for (const ReminderRequest& r : requests) {
        result.push_back(r.title);
    }
    return result;
}

// A private bus, a data folder and a settable clock; engines made over them
// share the pending file, as the app's runs do.
struct EngineFixture {
    PrivateSessionBus bus;
    TemporaryDirectory folder;
    // The pending file lies in a Kestrelane subfolder of the temporary folder; that subfolder is
    // what the unwritable case blocks with a plain file.
    fs::path file = folder / "Kestrelane" / std::string(LocalNotificationEngine::pendingFileName);
    TestClock clock{AppFixture::start()};

    // recheck is the engine's re-check period. The short default lets jumps of the test clock be
    // noticed within the waits the tests use.
    std::unique_ptr<LocalNotificationEngine> engine(std::chrono::milliseconds recheck = 20ms) {
        return std::make_unique<LocalNotificationEngine>(bus.connect(), file, clock.clock(),
                                                         recheck);
    }
    // Instants measured from the fixture's start, whatever the clock has advanced to since.
    Instant at(double seconds) const { return AppFixture::start().advanced(seconds); }
};

TEST(LocalNotificationEngine, ADueReminderArrivesWithItsTitleAndAPlainTextBody) {
    EngineFixture fixture;
    NotificationServiceStandIn service(fixture.bus.connect());
    const auto engine = fixture.engine();
    // Both title and body carry ampersands and angle brackets. The summary arrives exactly as
    // given, while the body arrives with those characters escaped as markup entities.
    ReminderRequest reminder = request("Tom & Jerry <draft>", fixture.at(60));
    reminder.body = "Fish & <b>chips</b>";

    // As the app does: from a thread without an event loop.
    std::thread core([&] { engine->schedule({reminder}); });
    core.join();

    // Before the fire time, deliverDue shows nothing, and the reminder is kept both in the engine
    // and in the file.
    engine->deliverDue();
    EXPECT_TRUE(service.calls().empty());
    EXPECT_EQ(engine->pendingRequests(), std::vector{reminder});
    EXPECT_NE(testing::readTextFile(fixture.file).find(reminder.id), std::string::npos);

    // Moving the clock past the fire time is enough: the test makes no call and only waits for the
    // engine to deliver on its own.
    fixture.clock.advance(61);
    ASSERT_TRUE(waitUntil([&] { return service.calls().size() == 1; }));
    const testing::NotifyCall call = service.calls()[0];
    EXPECT_EQ(call.appName, "Kestrelane");
    // The call asks to replace no earlier notification, and carries no icon, actions or hints,
    // with -1 as the expire timeout.
    EXPECT_EQ(call.replacesID, 0u);
    EXPECT_EQ(call.icon, "");
    EXPECT_EQ(call.summary, "Tom & Jerry <draft>");
    EXPECT_EQ(call.body, "Fish &amp; &lt;b&gt;chips&lt;/b&gt;");
    EXPECT_TRUE(call.actions.isEmpty());
    EXPECT_TRUE(call.hints.isEmpty());
    EXPECT_EQ(call.expireTimeout, -1);
    // Once shown, the reminder is gone from the engine's list and from the file.
    EXPECT_TRUE(engine->pendingRequests().empty());
    EXPECT_EQ(testing::readTextFile(fixture.file).find(reminder.id), std::string::npos);

    // An empty list does nothing.
    engine->schedule({});
    EXPECT_EQ(service.summaries(), texts({"Tom & Jerry <draft>"}));
    EXPECT_TRUE(engine->pendingRequests().empty());
}

TEST(LocalNotificationEngine, AReminderWhoseMomentPassedBeforeItWasPlannedIsNeverShown) {
    EngineFixture fixture;
    NotificationServiceStandIn service(fixture.bus.connect());
    const auto engine = fixture.engine();
    const Instant now = fixture.at(0);
    struct Case {
        const char* name;
        FocusTask task;
        std::vector<std::string> pendingKinds;
    };
    // Each task starts startIn seconds from now and runs 30 minutes. It asks for the start and
    // overdue reminders, plus, if tenMinutesBefore is set, a pre-start reminder ten minutes
    // earlier.
    const auto task = [&](double startIn, bool tenMinutesBefore) {
        FocusTask t = testing::makeTask("Review", std::nullopt, now);
        t.scheduledStart = now.advanced(startIn);
        t.estimatedMinutes = 30;
        t.reminder = TaskReminder{.isEnabled = true,
                                  .remindTenMinutesBefore = tenMinutesBefore,
                                  .remindWhenOverdue = true};
        return t;
    };
    const std::vector<Case> cases{
        // "Starts in 10 minutes" would come five minutes late.
        {"start five minutes away, ten minutes before on", task(300, true), {"start", "overdue"}},
        // "Ready to begin" for a start that has already passed.
        {"start a few seconds ago", task(-5, false), {"overdue"}},
        {"the whole plan passed", task(-3600, true), {}},
        {"the start this very second", task(0, false), {"overdue"}},
    };
    // Cancelling before and after each case keeps its reminders out of the next one. kinds lists
    // what the engine kept after dropping every reminder whose moment had already passed when
    // planned. For task(300, true), the pre-start reminder would fall 300 seconds in the past, so
    // only start and overdue remain. A start at exactly now counts as passed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->cancel(c.task.id);
        engine->schedule(ReminderPlanner::requests(c.task));
        std::vector<std::string> kinds;
        for (const ReminderRequest& r : engine->pendingRequests()) {
            kinds.emplace_back(rawValue(r.kind));
        }
        EXPECT_EQ(kinds, c.pendingKinds);
        // Nothing kept is due yet.
        engine->deliverDue();
        EXPECT_TRUE(service.calls().empty());
        engine->cancel(c.task.id);
    }

    // A later plan that finds its moment passed also drops what an earlier
    // plan left under the same identifier.
    const FocusTask moved = task(60, false);
    engine->schedule(ReminderPlanner::requests(moved));
    FocusTask earlier = moved;
    earlier.scheduledStart = now.advanced(-60);
    engine->schedule(ReminderPlanner::requests(earlier));
    ASSERT_EQ(engine->pendingRequests().size(), 1u);
    EXPECT_EQ(engine->pendingRequests()[0].kind, ReminderKind::overdue);
    // Two minutes on, the first plan's start reminder would have been due; nothing is shown, so it
    // really was removed.
    fixture.clock.advance(120);
    engine->deliverDue();
    EXPECT_TRUE(service.calls().empty());
}

// Measured before: ESC, BEL, U+202E and a newline in a title reached the
// summary as they were. Control and direction characters never reach the
// service; everything else does, unchanged.
TEST(LocalNotificationEngine, ControlAndDirectionCharactersNeverReachTheService) {
    struct Case {
        const char* name;
        std::string text;
        const char* shown;
    };
    // Each case gives a raw text and what the service should show for it. Line breaks and tabs
    // collapse into single spaces, so Call\r\nthe\tbank\n\nnow becomes Call the bank now. The last
    // case shows that marks and other scripts pass through unchanged.
    const std::vector<Case> cases{
        {"escape sequence and bell", "Tea\x1B[31m time\x07", "Tea[31m time"},
        {"line breaks and tabs become one space", "Call\r\nthe\tbank\n\nnow", "Call the bank now"},
        {"direction override",
         "Pay \xE2\x80\xAE"
         "gnp.exe",
         "Pay gnp.exe"},
        {"every override and isolate",
         "a\xE2\x80\xAA"
         "b\xE2\x80\xAB"
         "c\xE2\x80\xAC"
         "d\xE2\x80\xAD"
         "e\xE2\x81\xA6"
         "f\xE2\x81\xA7"
         "g\xE2\x81\xA8"
         "h\xE2\x81\xA9",
         "abcdefgh"},
        {"C1 controls and DEL", "x\xC2\x80y\xC2\x9Fz\x7F", "xyz"},
        {"marks and other scripts stay",
         "Caf\xC3\xA9 \xE2\x80\x8F\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x8E\x89 \xE2\x80\x94 "
         "ok",
         "Caf\xC3\xA9 \xE2\x80\x8F\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x8E\x89 \xE2\x80\x94 "
         "ok"},
    };
    EngineFixture fixture;
    NotificationServiceStandIn service(fixture.bus.connect());
    const auto engine = fixture.engine();
    // The same text goes into summary and body, so both are checked. None of the expected texts
    // contains markup characters, so the body's escaping leaves them as they are.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planned while still ahead, shown when its time comes.
        ReminderRequest reminder = request(c.text, fixture.clock.now().advanced(1));
        reminder.body = c.text;
        const auto before = service.calls().size();
        engine->schedule({reminder});
        fixture.clock.advance(2);
        ASSERT_TRUE(waitUntil([&] { return service.calls().size() == before + 1; }));
        const testing::NotifyCall call = service.calls().back();
        EXPECT_EQ(call.summary, QString::fromUtf8(c.shown));
        EXPECT_EQ(call.body, QString::fromUtf8(c.shown));
    }
}

TEST(LocalNotificationEngine, ScheduleStopsAtTheFirstRequestThatCannotBeAdded) {
    struct Case {
        const char* name;
        // Fire times of A, B and C in seconds from now; B fails.
        std::array<double, 3> fireTimes;
        bool fileUnwritable;
        std::string message;
        std::vector<QString> shown;
        std::vector<std::string> pending;
    };
    // Scheduling shows nothing: what is due when planned is dropped, what is
    // ahead waits in the file.
    const std::vector<Case> cases{
        {"the pending file cannot be written", {0, 60, 60}, true, "", {}, {}},
        {"passed ones dropped, the later one written",
         {60, -5, 0},
         false,
         "(nothing thrown)",
         {},
         {"A"}},
    };
    // In the first case A is due at the moment of planning and dropped, and the file write fails,
    // so something is thrown and nothing is shown or pending. In the second, A is 60 seconds
    // ahead, B passed 5 seconds ago and C is due now. B and C are dropped without reaching the
    // service, so B's refusal never comes into play, nothing is thrown, and only A is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture fixture;
        NotificationServiceStandIn service(fixture.bus.connect());
        // The service refuses any call whose summary is B.
        service.refuseWhen([](const testing::NotifyCall& call) { return call.summary == "B"; });
        if (c.fileUnwritable) {
            // A file where the data folder should be.
            testing::writeTextFile(fixture.file.parent_path(), "in the way");
        }
        const auto engine = fixture.engine(1h);

        // failure runs the block and returns the thrown message, or the text (nothing thrown) if
        // the block returns normally. An empty expected message only requires that something was
        // thrown.
        const std::string message = testing::failure([&] {
            engine->schedule({request("A", fixture.at(c.fireTimes[0])),
                              request("B", fixture.at(c.fireTimes[1])),
                              request("C", fixture.at(c.fireTimes[2]))});
        });

        if (c.message.empty()) {
            EXPECT_NE(message, "(nothing thrown)");
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(service.summaries(), c.shown);
        EXPECT_EQ(titles(engine->pendingRequests()), c.pending);
    }
}

TEST(LocalNotificationEngine, CancelRemovesTheTasksThreeReminders) {
    EngineFixture fixture;
    NotificationServiceStandIn service(fixture.bus.connect());
    const Uuid task = Uuid::random();
    const Uuid other = Uuid::random();
    {
        const auto engine = fixture.engine();
        // task has a reminder of each of the three kinds and other has one; cancel must remove all
        // three of task's, whatever their kind.
        engine->schedule({request("pre", fixture.at(50), task, ReminderKind::preStart),
                          request("start", fixture.at(60), task, ReminderKind::start),
                          request("other", fixture.at(70), other, ReminderKind::start),
                          request("overdue", fixture.at(90), task, ReminderKind::overdue)});

        engine->cancel(task);
        engine->cancel(task); // nothing left to cancel
        // Cancelling a task that has no reminders changes nothing.
        engine->cancel(Uuid::random());

        EXPECT_EQ(titles(engine->pendingRequests()), std::vector<std::string>{"other"});
    }
    // The file says so too: the next run has only the other task's reminder.
    const auto engine = fixture.engine();
    // A fresh engine over the same file finds only other's reminder. Once the clock passes every
    // fire time, only that one is shown.
    EXPECT_EQ(titles(engine->pendingRequests()), std::vector<std::string>{"other"});
    fixture.clock.advance(100);
    ASSERT_TRUE(waitUntil([&] { return !service.calls().empty(); }));
    EXPECT_EQ(service.summaries(), texts({"other"}));
}

TEST(LocalNotificationEngine, AuthorizationFollowsTheServiceOnTheBus) {
    EngineFixture fixture;
    const auto engine = fixture.engine();
    // With no service on the bus, the status is denied and a request is refused. Once the service
    // joins, both report authorized, and when it leaves the status is denied again. So the answer
    // follows the bus each time it is asked, not only at construction.
    EXPECT_EQ(engine->authorizationStatus(), ReminderAuthorization::denied);
    EXPECT_FALSE(engine->requestAuthorization());

    NotificationServiceStandIn service(fixture.bus.connect());
    EXPECT_EQ(engine->authorizationStatus(), ReminderAuthorization::authorized);
    EXPECT_TRUE(engine->requestAuthorization());

    service.leave();
    EXPECT_EQ(engine->authorizationStatus(), ReminderAuthorization::denied);
}

TEST(LocalNotificationEngine, AServiceTheBusWouldStartCountsAsAuthorized) {
    // The bus is set up with the notifications name as one it would start. The engine counts that
    // as authorized, though no service has connected.
    PrivateSessionBus bus({"org.freedesktop.Notifications"});
    TemporaryDirectory folder;
    TestClock clock(AppFixture::start());
    LocalNotificationEngine engine(bus.connect(), folder / "Pending Reminders.json", clock.clock());
    EXPECT_EQ(engine.authorizationStatus(), ReminderAuthorization::authorized);
}

TEST(LocalNotificationEngine, WithoutASessionBusNothingIsAuthorizedOrShown) {
    TemporaryDirectory folder;
    TestClock clock(AppFixture::start());
    const QString name = "kestrelane-test-no-bus";
    {
        // The connection points to a socket path where no bus is running. The engine then denies
        // authorization, but it still keeps scheduled reminders and writes them to the file.
        LocalNotificationEngine engine(
            QDBusConnection::connectToBus(
                "unix:path=" + QString::fromStdString((folder / "no-bus").string()), name),
            folder / "Pending Reminders.json", clock.clock());

        EXPECT_EQ(engine.authorizationStatus(), ReminderAuthorization::denied);
        EXPECT_FALSE(engine.requestAuthorization());
        // Later ones wait in the file for a run that has a bus.
        engine.schedule({request("Later", AppFixture::start().advanced(60))});
        EXPECT_EQ(titles(engine.pendingRequests()), std::vector<std::string>{"Later"});
    }
    // The named connection is released only after the engine that holds it has been destroyed.
    QDBusConnection::disconnectFromBus(name);
}

TEST(LocalNotificationEngine, PendingRemindersSurviveARestartAndPassedOnesAreShownOnceAtStart) {
    EngineFixture fixture;
    NotificationServiceStandIn service(fixture.bus.connect());
    // This engine is destroyed at once, leaving Early and Late in the file. The clock then moves
    // 120 seconds, past Early only.
    fixture.engine()->schedule(
        {request("Early", fixture.at(60)), request("Late", fixture.at(3600))});

    // The app was not running when "Early" was due.
    fixture.clock.advance(120);
    {
        // A new engine shows the passed Early at start-up and keeps Late pending.
        const auto engine = fixture.engine();
        ASSERT_TRUE(waitUntil([&] { return service.calls().size() == 1; }));
        EXPECT_EQ(service.summaries(), texts({"Early"}));
        EXPECT_EQ(titles(engine->pendingRequests()), std::vector<std::string>{"Late"});
    }
    const auto engine = fixture.engine();
    // Answered after the start-up delivery has run: nothing is shown twice.
    EXPECT_EQ(titles(engine->pendingRequests()), std::vector<std::string>{"Late"});
    EXPECT_EQ(service.summaries(), texts({"Early"}));

    // One more hour takes the clock past Late, so the running engine shows it.
    fixture.clock.advance(3600);
    ASSERT_TRUE(waitUntil([&] { return service.calls().size() == 2; }));
    EXPECT_EQ(service.summaries(), texts({"Early", "Late"}));
}

TEST(LocalNotificationEngine, DueRemindersAreFoundByTheWallClockAndTheTimer) {
    EngineFixture fixture;
    NotificationServiceStandIn service(fixture.bus.connect());

    // The computer sleeps through the fire time: the timer has counted almost
    // nothing, the wall clock a whole day.
    {
        // The wall clock jumps a whole day while the engine's timer measures almost nothing. The
        // 50 ms re-check is what finds the reminder due.
        const auto engine = fixture.engine(50ms);
        engine->schedule({request("After the night", fixture.at(86'400))});
        fixture.clock.advance(86'400);
        EXPECT_TRUE(waitUntil([&] { return service.calls().size() == 1; }));
    }
    // Awake, the timer itself fires at the time, long before a re-check.
    {
        // A real clock and a one-hour re-check: delivery within the wait shows that the engine's
        // own timer fired at the fire time.
        const auto engine = std::make_unique<LocalNotificationEngine>(
            fixture.bus.connect(), fixture.file, [] { return Instant::now(); }, 1h);
        engine->schedule({request("In a moment", Instant::now().advanced(0.3))});
        EXPECT_TRUE(waitUntil([&] { return service.calls().size() == 2; }));
    }
    EXPECT_EQ(service.summaries(), texts({"After the night", "In a moment"}));
}

TEST(LocalNotificationEngine, DueRemindersWaitWhileTheServiceIsAway) {
    EngineFixture fixture;
    NotificationServiceStandIn service(fixture.bus.connect());
    // The service leaves before anything is scheduled. The due reminder stays pending, and is
    // shown and removed only once the service rejoins.
    service.leave();
    const auto engine = fixture.engine();
    engine->schedule({request("Waiting", fixture.at(60))});
    fixture.clock.advance(61);
    engine->deliverDue();
    EXPECT_TRUE(service.calls().empty());
    EXPECT_EQ(titles(engine->pendingRequests()), std::vector<std::string>{"Waiting"});

    service.rejoin();
    ASSERT_TRUE(waitUntil([&] { return service.calls().size() == 1; }));
    EXPECT_TRUE(engine->pendingRequests().empty());
}

TEST(LocalNotificationEngine, ADamagedPendingFileCountsAsEmptyAndIsReplaced) {
    EngineFixture fixture;
    // Unparsable JSON is read as no reminders. The next schedule rewrites the file, so a second
    // engine reads back just the new reminder.
    testing::writeTextFile(fixture.file, "{\"requests\": [ not json");
    const auto engine = fixture.engine();
    EXPECT_TRUE(engine->pendingRequests().empty());

    const ReminderRequest later = request("Later", fixture.at(60));
    engine->schedule({later});
    EXPECT_EQ(fixture.engine()->pendingRequests(), std::vector{later});
}

// Before, a named pipe there stopped the reminder thread for good, and the
// app could not even end (it waits for that thread).
TEST(LocalNotificationEngine, APendingFileThatIsNotARegularFileCountsAsEmptyAtOnce) {
    // Each odd kind of file takes the pending file's place. breaker gets the path only for a FIFO
    // and an empty path otherwise; broke() reporting true would mean the engine waited on the
    // file.
    for (const auto& odd : testing::oddFileCases()) {
        SCOPED_TRACE(odd.name);
        EngineFixture fixture;
        testing::makeOddFile(odd.kind, fixture.file);
        const testing::FifoWaitBreaker breaker(odd.kind == testing::OddFileKind::fifo ? fixture.file
                                                                                      : fs::path());
        {
            const auto engine = fixture.engine();
            EXPECT_TRUE(engine->pendingRequests().empty());
            const ReminderRequest later = request("Later", fixture.at(60));
            engine->schedule({later});
            // A second engine reads the reminder back, so scheduling replaced the odd file with a
            // readable pending file.
            EXPECT_EQ(fixture.engine()->pendingRequests(), std::vector{later});
        }
        EXPECT_FALSE(breaker.broke()) << "the engine waited on the file";
    }
}

} // namespace
} // namespace kestrelane
