// kestrelanectl as an agent meets it: bytes in, one line and an exit status out.

#include "cli/AgentTool.h"
#include "core/model/FocusTask.h"
#include "core/store/LocalStore.h"
#include "core/support/CivilDate.h"
#include "core/support/Instant.h"
#include "core/support/JsonReader.h"
#include "tests/cli/AgentToolHarness.h"
#include "tests/testing/LockHolder.h"
#include "tests/testing/SystemClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace kestrelane {
namespace {

using testing::AgentToolHarness;
using testing::envelope;
using testing::errorCode;
using testing::refusalLine;

TEST(AgentToolEndToEndTests, ListOnAMissingStateFileAnswersTheEmptyInitialStateAndCreatesNothing) {
    AgentToolHarness tool;
    const auto run = tool.run(R"({"version":1,"command":"tasks.list"})");
    EXPECT_EQ(run.output, "{\"ok\":true,\"result\":[],\"revision\":0,\"version\":1}\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(std::filesystem::exists(tool.root() / "data"));
}

struct ExactLineCase {
    const char* name;
    const char* stateFile; // nullptr: no state file
    const char* input;
    std::string line;
    int exitCode;

    friend void PrintTo(const ExactLineCase& c, std::ostream* out) { *out << c.name; }
};

class ExactLineTests : public ::testing::TestWithParam<ExactLineCase> {};

TEST_P(ExactLineTests, AnswersTheDocumentedLineAndStatus) {
    const ExactLineCase& c = GetParam();
    AgentToolHarness tool;
    if (c.stateFile) {
        tool.writeState(c.stateFile);
    }
    const auto run = tool.run(c.input);
    EXPECT_EQ(run.output, c.line);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Silent, but for a state file the tool cannot use.
    EXPECT_EQ(run.errors, c.stateFile ? testing::stateFileRefusalErrors(tool) : "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ExactLineTests,
    ::testing::Values(
        ExactLineCase{"EmptyInput", nullptr, "", refusalLine(), 64},
        ExactLineCase{"EmptyArray", nullptr, "[]", refusalLine(), 64},
        ExactLineCase{"EmptyObject", nullptr, "{}", refusalLine(), 64},
        ExactLineCase{"StateFileThatIsNotJSON", "this is not JSON",
                      R"({"version":1,"command":"tasks.list"})", refusalLine(), 64},
        ExactLineCase{"UnsupportedVersion", nullptr, R"({"version":2,"command":"tasks.list"})",
                      R"({"error":{"code":"unsupported_version",)"
                      R"("message":"Only command version 1 is supported."},"ok":false,"version":1})"
                      "\n",
                      0},
        ExactLineCase{
            "UnknownCommandEchoedAsSent", nullptr, R"({"version":1,"command":"Tasks.list "})",
            R"({"error":{"code":"unknown_command","message":"Unknown command: Tasks.list "},)"
            R"("ok":false,"version":1})"
            "\n",
            0},
        ExactLineCase{"ApprovalIsTheUsersEvenWhenClaimed", nullptr,
                      R"({"version":1,"command":"proposals.approve","userApproval":true,)"
                      R"("expectedRevision":0,)"
                      R"("payload":{"proposal_id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"}})",
                      R"({"error":{"code":"user_approval_required","message":"Approve this )"
                      R"(recommendation in Wrenmoor before applying it."},"ok":false,"version":1})"
                      "\n",
                      0},
        ExactLineCase{
            "DismissalIsTheUsersToo", nullptr,
            R"({"version":1,"command":"proposals.dismiss","userApproval":true})",
            R"({"error":{"code":"user_approval_required",)"
            R"("message":"Dismiss this recommendation in Wrenmoor."},"ok":false,"version":1})"
            "\n",
            0},
        ExactLineCase{"MutationWithoutRevision", nullptr,
                      R"({"version":1,"command":"tasks.create","payload":{"title":"A"}})",
                      R"({"error":{"code":"expected_revision_required",)"
                      R"("message":"Mutating commands require expected_revision."},)"
                      R"("ok":false,"version":1})"
                      "\n",
                      0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Every object's keys, at every depth, in ascending byte order (as they
// appear in the text).
void expectKeysSorted(const json::Value& element, const std::string& where) {
    if (element.isObject()) {
        std::string_view previous;
        bool first = true;
        for (const auto& [key, value] : element.object()) {
            EXPECT_TRUE(first || previous < key) << where << ": " << previous << " before " << key;
            previous = key;
            first = false;
            expectKeysSorted(value, where + "." + std::string(key));
        }
    } else if (element.isArray()) {
        std::size_t index = 0;
        for (const json::Value item : element.array()) {
            expectKeysSorted(item, where + "[" + std::to_string(index++) + "]");
        }
    }
}

TEST(AgentToolEndToEndTests, ListWritesOneCompactLineWithKeysSortedAtEveryLevel) {
    AgentToolHarness tool;
    // A stored task with every optional field, so that every nested record
    // appears in the result.
    tool.writeState(R"({"schemaVersion":2,"revision":3,"tasks":[{
        "title":"Write report","id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","notes":"Draft",
        "status":"paused","priority":"high","manualPosition":3,
        "plannedDay":{"year":2026,"month":3,"day":9},"scheduledStart":794736000,
        "estimatedMinutes":45,
        "reminder":{"remindWhenOverdue":true,"isEnabled":false,"remindTenMinutesBefore":true},
        "blockingGroupID":"5A1E0B9C-7D2F-4E3A-9B8C-1D2E3F4A5B6C","createdAt":794700000.5,
        "updatedAt":794736100,"startedAt":794736000,"lastSkippedAt":794735000,"skipCount":1,
        "accumulatedFocusSeconds":90.5}]})");
    const auto run = tool.run(envelope("tasks.list"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(run.output.ends_with('\n'));
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1);

    const json::Document document =
        json::Document::parse(run.output.substr(0, run.output.size() - 1));
    expectKeysSorted(document.root(), "response");

    // Dates as whole-second UTC texts, whole numbers without a fraction,
    // booleans as booleans.
    const auto response = AgentResponseEnvelope::parse(run.output);
    ASSERT_TRUE(response.result && response.result->array());
    const auto& task = *response.result->array()->front().object();
    EXPECT_EQ(task.at("createdAt"), JSONValue("2026-03-08T22:00:00Z"));
    EXPECT_EQ(task.at("scheduledStart"), JSONValue("2026-03-09T08:00:00Z"));
    EXPECT_EQ(task.at("reminder").object()->at("isEnabled"), JSONValue(false));
    EXPECT_EQ(task.at("accumulatedFocusSeconds"), JSONValue(90.5));
    EXPECT_NE(run.output.find(R"("manualPosition":3,)"), std::string::npos) << run.output;
}

TEST(AgentToolEndToEndTests, TaskChangesThreadTheRevisionAndRefuseAStaleOne) {
    AgentToolHarness tool;
    const auto created = tool.command(
        envelope("tasks.create", 0,
                 R"({"title":"  Write report\n","estimated_minutes":25.0,"priority":"high",)"
                 R"("planned_day":"2026-03-09"})"));
    ASSERT_TRUE(created.ok) << errorCode(created);
    EXPECT_EQ(created.revision, 1);
    ASSERT_TRUE(created.result && created.result->object());
    const auto& task = *created.result->object();
    const std::string id(*task.at("id").string());
    EXPECT_EQ(task.at("title"), JSONValue("Write report"));
    EXPECT_EQ(task.at("estimatedMinutes"), JSONValue(25));
    EXPECT_EQ(task.at("priority"), JSONValue("high"));

    const auto updated = tool.command(
        envelope("tasks.update", 1, R"({"task_id":")" + id + R"(","title":"Send report"})"));
    EXPECT_TRUE(updated.ok) << errorCode(updated);
    EXPECT_EQ(updated.revision, 2);
    EXPECT_FALSE(updated.result);

    const auto stale = tool.command(envelope("tasks.create", 1, R"({"title":"Late"})"));
    EXPECT_EQ(errorCode(stale), "revision_conflict");
    EXPECT_EQ(stale.revision, 2);
    EXPECT_EQ(stale.result, JSONValue("Expected 1, current 2."));

    const auto listed = tool.command(envelope("tasks.list"));
    EXPECT_EQ(listed.revision, 2);
    ASSERT_TRUE(listed.result && listed.result->array());
    ASSERT_EQ(listed.result->array()->size(), 1u);
    EXPECT_EQ(listed.result->array()->front().object()->at("title"), JSONValue("Send report"));

    const PersistedState stored = tool.load();
    ASSERT_EQ(stored.auditEvents.size(), 2u);
    EXPECT_EQ(stored.auditEvents[0].action, "task.create");
    EXPECT_EQ(stored.auditEvents[1].action, "task.update");
    for (const auto& event : stored.auditEvents) {
        EXPECT_EQ(event.source, MutationSource::agent);
        EXPECT_EQ(event.taskID, Uuid::parse(id));
    }
}

TEST(AgentToolEndToEndTests, ATaskIsWorkedOnFromCreationToCompletionWithTheRevisionsThreaded) {
    AgentToolHarness tool;
    const auto created = tool.command(envelope("tasks.create", 0, R"({"title":"Write report"})"));
    ASSERT_TRUE(created.ok) << errorCode(created);
    const std::string id(*created.result->object()->at("id").string());
    std::int64_t revision = *created.revision;
    EXPECT_EQ(revision, 1);

    // Each step carries the revision the previous answer gave, and answers the
    // next one; a stale revision is refused and names the current one.
    const auto step = [&](const std::string& input) {
        const auto response = tool.command(input);
        EXPECT_TRUE(response.ok) << input << " answered " << errorCode(response);
        EXPECT_EQ(response.revision, revision + 1) << input;
        EXPECT_FALSE(response.result) << input;
        revision = response.revision.value_or(revision);
    };
    step(envelope("tasks.start", revision, R"({"task_id":")" + id + R"("})"));
    step(envelope("tasks.pause", revision));

    const auto stale = tool.command(envelope("tasks.resume", revision - 1));
    EXPECT_EQ(errorCode(stale), "revision_conflict");
    EXPECT_EQ(stale.revision, revision);

    step(envelope("tasks.resume", revision));
    step(envelope("tasks.complete", revision));
    EXPECT_EQ(revision, 5);

    // Nothing is active any more.
    const auto again = tool.command(envelope("tasks.complete", revision));
    EXPECT_EQ(errorCode(again), "operation_failed");
    EXPECT_FALSE(again.revision);

    const PersistedState stored = tool.load();
    EXPECT_EQ(stored.revision, 5);
    ASSERT_EQ(stored.tasks.size(), 1u);
    const FocusTask& task = stored.tasks.front();
    EXPECT_EQ(task.status, TaskStatus::completed);
    EXPECT_TRUE(task.startedAt && task.completedAt);
    EXPECT_FALSE(task.activeSegmentStartedAt);
    EXPECT_GE(task.accumulatedFocusSeconds, 0);
    // Task changes are the agent's; focus changes are recorded as the app's.
    std::vector<std::pair<std::string, MutationSource>> history;
    for (const auto& event : stored.auditEvents) {
        history.emplace_back(event.action, event.source);
        EXPECT_EQ(event.taskID, task.id);
    }
    EXPECT_EQ(history, (std::vector<std::pair<std::string, MutationSource>>{
                           {"task.create", MutationSource::agent},
                           {"task.start", MutationSource::app},
                           {"task.pause", MutationSource::app},
                           {"task.start", MutationSource::app},
                           {"task.complete", MutationSource::app},
                       }));
}

// What only the app can finish is refused with the revision the command read,
// also when the agent's revision is stale, and nothing changes.
struct AppOnlyCase {
    const char* name;
    const char* task; // the stored task's fields beyond the required ones
    std::string input;
    const char* code;
    const char* message;

    friend void PrintTo(const AppOnlyCase& c, std::ostream* out) { *out << c.name; }
};

class AppOnlyTests : public ::testing::TestWithParam<AppOnlyCase> {};

TEST_P(AppOnlyTests, IsRefusedWithTheCurrentRevision) {
    const AppOnlyCase& c = GetParam();
    AgentToolHarness tool;
    tool.writeState(std::string(R"({"schemaVersion":2,"revision":9,"tasks":[{)") + c.task +
                    R"("id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","title":"Write report",)"
                    R"("notes":"","priority":"normal","manualPosition":0,"createdAt":794700000,)"
                    R"("updatedAt":794700000,"skipCount":0,"accumulatedFocusSeconds":0}]})");
    const std::string before = testing::readTextFile(tool.stateFile());

    const auto response = tool.command(c.input);
    EXPECT_EQ(errorCode(response), c.code);
    EXPECT_EQ(response.error ? response.error->message : "", c.message);
    EXPECT_EQ(response.revision, 9);
    EXPECT_EQ(testing::readTextFile(tool.stateFile()), before);
    EXPECT_FALSE(std::filesystem::exists(tool.dataFolder() / "Backups"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AppOnlyTests,
    ::testing::Values(
        AppOnlyCase{"CompletingATaskWithALiveReminder",
                    R"("status":"active","activeSegmentStartedAt":794700000,"startedAt":794700000,)"
                    R"("reminder":{"isEnabled":true,"remindTenMinutesBefore":false,)"
                    R"("remindWhenOverdue":false},)",
                    envelope("tasks.complete", 3), "reminder_requires_app",
                    "Complete this task in Wrenmoor so its pending reminder is cancelled."},
        AppOnlyCase{
            "StartingATaskWhoseBlockingGroupIsUnknown",
            R"("status":"pending","blockingGroupID":"5A1E0B9C-7D2F-4E3A-9B8C-1D2E3F4A5B6C",)",
            envelope("tasks.start", 3,
                     R"({"task_id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","mode":"strict"})"),
            "blocking_requires_app",
            "Start this blocked task through Wrenmoor so protection is applied."},
        AppOnlyCase{"ResumingATaskWhoseBlockingGroupIsUnknown",
                    R"("status":"paused","blockingGroupID":"5A1E0B9C-7D2F-4E3A-9B8C-1D2E3F4A5B6C",)"
                    R"("startedAt":794700000,)",
                    envelope("tasks.resume", 9), "blocking_requires_app",
                    "Resume this blocked task through Wrenmoor so protection is applied."}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The day a system clock reading ("2026-03-09 08:15:02 +0500") falls on.
CivilDate dayOfReading(const std::string& reading) {
    long long y = 0, m = 0, d = 0;
    EXPECT_EQ(std::sscanf(reading.c_str(), "%lld-%lld-%lld", &y, &m, &d), 3) << reading;
    return {y, m, d};
}

JSONValue dayJSON(CivilDate day) {
    return JSONValue(JSONValue::Object{{"day", day.day}, {"month", day.month}, {"year", day.year}});
}

// The agent's week is the user's: the zone from TZ, as the C library reads it,
// and the first weekday from LC_TIME, whatever LANG and LC_MESSAGES say.
TEST(AgentToolEndToEndTests, TheReviewWeekFollowsTzAndLcTime) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> environment;
        int firstWeekday; // 0 = Sunday, as date(1) counts
    };
    const Case cases[] = {
        {{{"TZ", "Asia/Almaty"}, {"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}}, 1},
        {{{"TZ", "Pacific/Kiritimati"}, {"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}},
         1},
        {{{"TZ", "Pacific/Pago_Pago"}, {"LANG", "de_DE.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}}, 0},
    };
    for (const auto& c : cases) {
        const std::string tz = c.environment.front().second;
        SCOPED_TRACE(tz);
        AgentToolHarness tool;
        for (const auto& [name, value] : c.environment) {
            tool.setEnvironment(name, value);
        }
        // The local day before and after the run; a run across midnight is repeated.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto now = [&] {
                const auto seconds = static_cast<std::int64_t>(Instant::now().unixSeconds());
                return dayOfReading(testing::systemClockReadings(tz, {seconds}).at(0));
            };
            const CivilDate before = now();
            const auto response = tool.command(envelope("review.get"));
            if (now() != before) {
                continue;
            }
            ASSERT_TRUE(response.ok && response.result && response.result->object());
            const std::int64_t today = daysFromCivil(before.year, before.month, before.day);
            const std::int64_t start = today - (weekdayFromDays(today) - c.firstWeekday + 7) % 7;
            const JSONValue::Object& review = *response.result->object();
            EXPECT_EQ(review.at("weekStart"), dayJSON(civilFromDays(start)));
            EXPECT_EQ(review.at("weekEnd"), dayJSON(civilFromDays(start + 6)));
            break;
        }
    }
}

TEST(AgentToolEndToEndTests, InputIsBoundedWithoutReadingItAll) {
    AgentToolHarness tool;
    // A valid envelope padded with blanks to the limit is read; one byte more,
    // or a stream far beyond it, is refused.
    const std::string command = envelope("tasks.list");
    const std::string atLimit = command + std::string(maximumAgentInputBytes - command.size(), ' ');
    const auto accepted = tool.run(atLimit);
    EXPECT_EQ(accepted.exitCode, 0);
    EXPECT_EQ(accepted.output, "{\"ok\":true,\"result\":[],\"revision\":0,\"version\":1}\n");

    for (const std::size_t size : {maximumAgentInputBytes + 1, 16 * maximumAgentInputBytes}) {
        const auto refused = tool.run(command + std::string(size - command.size(), ' '));
        EXPECT_EQ(refused.exitCode, 64) << size;
        EXPECT_EQ(refused.output, refusalLine()) << size;
        EXPECT_EQ(refused.errors, "") << size;
    }
}

// A tasks.list stopped (SIGSTOP) in the middle of reading a large state file,
// while another program cuts the file short in place (`cat small.json >
// state.json`) and then a tasks.create of the real tool saves it atomically:
// continued, the list reads the file again and answers with it as it now
// stands. Before, it answered invalid_envelope for the start of the old file.
// The reader is the whole tool in a child process, stopped by its own read
// after the first piece; the cut shortens that read as it would a read under
// way.
TEST(AgentToolEndToEndTests, AListStoppedWhileTheFileIsReplacedReadsItAgain) {
    AgentToolHarness tool;
    PersistedState large = PersistedState::initial();
    large.revision = 3;
    for (int n = 0; n < 2000; ++n) {
        large.tasks.push_back(FocusTask::create({.title = "Seeded task " + std::to_string(n),
                                                 .manualPosition = n,
                                                 .createdAt = Instant(794700000 + n)}));
    }
    tool.writeState(large);
    constexpr std::size_t piece = 64 * 1024;
    ASSERT_GT(std::filesystem::file_size(tool.stateFile()), 4 * piece);
    const LocalStore small(tool.root() / "small" / "state.json");
    PersistedState smallState = PersistedState::initial();
    smallState.revision = 7;
    smallState.tasks.push_back(FocusTask::create({.title = "Small", .createdAt = Instant(0)}));
    small.save(smallState);
    const std::string smallBytes = readFile(small.url());

    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::close(answer[0]);
        bool stopped = false;
        const AgentToolRun run = runAgentTool(
            envelope("tasks.list"),
            AgentToolSetup{.dataFolder = tool.dataFolder(),
                           .hostsFile = tool.root() / "hosts",
                           .runner = nullptr,
                           .calendar = [] { return Calendar::fixed("UTC", Calendar::monday); },
                           .now = Instant(794700000),
                           .stateReadWatch = std::make_shared<const ReadWatch>(
                               ReadWatch{.pieceBytes = piece, .afterPiece = [&](std::uint64_t) {
                                             if (!std::exchange(stopped, true)) {
                                                 ::raise(SIGSTOP);
                                             }
                                         }})});
        const std::string line = run.output + std::to_string(run.exitStatus);
        const auto written = ::write(answer[1], line.data(), line.size());
        ::_exit(written == static_cast<ssize_t>(line.size()) ? 0 : 1);
    }
    ::close(answer[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, WUNTRACED), reader);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the reader ended before its read";

    {
        const int fd = ::open(tool.stateFile().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, smallBytes.data(), smallBytes.size()),
                  static_cast<ssize_t>(smallBytes.size()));
        ::close(fd);
    }
    const auto created = tool.command(envelope("tasks.create", 7, R"({"title":"Meanwhile"})"));
    ASSERT_TRUE(created.ok) << errorCode(created);
    ::kill(reader, SIGCONT);

    std::string line;
    char buffer[4096];
    for (ssize_t count; (count = ::read(answer[0], buffer, sizeof buffer)) > 0;) {
        line.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(answer[0]);
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The file as it stands: the small file's task and the one created since,
    // as the tool lists it now; exit status 0.
    EXPECT_EQ(line, tool.run(envelope("tasks.list")).output + "0");
    EXPECT_NE(line.find("\"revision\":8"), std::string::npos) << line;
}

// While another process keeps the state file's lock (a writer stopped in the
// middle of its transaction), a change waits the tool's five seconds and is
// answered as a failed operation that says why, and the file stays as it was;
// a command that only reads takes no lock and is answered at once.
TEST(AgentToolEndToEndTests, AChangeGivesUpOnALockHeldElsewhere) {
    AgentToolHarness tool;
    const auto created = tool.command(envelope("tasks.create", 0, R"({"title":"Kept"})"));
    ASSERT_TRUE(created.ok) << errorCode(created);
    const std::string bytes = readFile(tool.stateFile());
    const std::vector<std::string> backups = testing::folderEntries(tool.stateBackupsFolder());

    testing::LockHolder holder(tool.dataFolder() / "state.json.lock");
    const auto listed = tool.command(envelope("tasks.list"));
    EXPECT_TRUE(listed.ok) << errorCode(listed);
    EXPECT_EQ(listed.revision, 1);

    const auto run =
        tool.run(envelope("tasks.create", 1, R"({"title":"Waits"})"), std::chrono::seconds(60));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, "{\"error\":{\"code\":\"operation_failed\",\"message\":\"The Kestrelane "
                          "data file is in use by another Kestrelane program. Try again in a "
                          "moment.\"},\"ok\":false,\"version\":1}\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(readFile(tool.stateFile()), bytes);
    EXPECT_EQ(testing::folderEntries(tool.stateBackupsFolder()), backups);

    holder.release();
    const auto retried = tool.command(envelope("tasks.create", 1, R"({"title":"Waits"})"));
    EXPECT_TRUE(retried.ok) << errorCode(retried);
}

// An answer that cannot be written is lost, and the agent must be told: the
// command may have been carried out, so a blind retry could repeat it. Each
// way here starts the tool with its standard output already unable to take
// the answer (through /bin/sh, which runs it with SIGPIPE at its default).
// The task is stored, the tool is not killed, and it exits with the status
// of its own; standard error says why.
TEST(AgentToolEndToEndTests, AnAnswerThatCannotBeWrittenExitsWithItsOwnStatus) {
    struct Case {
        std::string name;
        std::string script; // $0 is a scratch folder, $1 the tool
        std::string reason;
    };
    const Case cases[] = {
        {"a full disk", R"(exec "$1" >/dev/full)", "No space left on device"},
        {"closed", R"(exec "$1" >&-)", "Bad file descriptor"},
        // A FIFO opened for reading and writing, then for writing, then its
        // only reader closed: a pipe whose reader has gone before the tool runs.
        {"a pipe whose reader has gone",
         R"(mkfifo "$0/answers" && exec 5<>"$0/answers" 6>"$0/answers" 5<&- && exec "$1" >&6 6>&-)",
         "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentToolHarness tool;
        const auto run = tool.runThrough({"/bin/sh", "-c", c.script, tool.root().string()},
                                         envelope("tasks.create", 0, R"({"title":"Kept"})"));
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, answerLostExitStatus);
        EXPECT_EQ(run.errors,
                  "kestrelanectl: the answer could not be written to standard output (" + c.reason +
                      "). The command may have been carried out: read the data again before "
                      "repeating it.\n");
        const auto list = tool.command(envelope("tasks.list"));
        EXPECT_EQ(list.revision, 1);
        ASSERT_TRUE(list.result && list.result->array());
        EXPECT_EQ(list.result->array()->size(), 1u);
    }
    // Refused input too: the agent cannot tell a lost refusal from a lost answer.
    AgentToolHarness tool;
    const auto refused = tool.runThrough({"/bin/sh", "-c", R"(exec "$1" >/dev/full)", "-"}, "{");
    EXPECT_EQ(refused.exitCode, answerLostExitStatus);
}

// Some line splitters (JavaScript's, Python's str.splitlines) end a line at
// U+2028, U+2029 and U+0085, which JSON allows raw: an answer escapes them,
// so it stays one line for every reader. The stored title is the text as
// given, and the state file keeps the characters as they are.
TEST(AgentToolEndToEndTests, AnswersStayOneLineWhateverTitlesHold) {
    AgentToolHarness tool;
    const std::string title = "a\u2028b\u2029c\u0085d";
    const auto created = tool.run(envelope("tasks.create", 0, R"({"title":")" + title + R"("})"));
    const auto listed = tool.run(envelope("tasks.list"));
    for (const auto* run : {&created, &listed}) {
        ASSERT_EQ(run->exitCode, 0) << run->output;
        for (const char* separator : {"\u2028", "\u2029", "\u0085"}) {
            EXPECT_EQ(run->output.find(separator), std::string::npos) << run->output;
        }
        EXPECT_NE(run->output.find(R"("a\u2028b\u2029c\u0085d")"), std::string::npos)
            << run->output;
    }
    const auto response = AgentResponseEnvelope::parse(listed.output);
    ASSERT_TRUE(response.result && response.result->array());
    EXPECT_EQ(response.result->array()->front().object()->at("title"), JSONValue(title));
    EXPECT_NE(testing::readTextFile(tool.stateFile()).find("\"title\" : \"" + title + "\""),
              std::string::npos);
}

} // namespace
} // namespace kestrelane
