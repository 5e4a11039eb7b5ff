// Several kestrelanectl processes changing one state file at the same time:
// the file lock and the revision check together lose no change.

#include "core/model/FocusTask.h"
#include "tests/cli/AgentToolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <thread>

namespace kestrelane {
namespace {

using testing::AgentToolHarness;
using testing::envelope;
using testing::errorCode;

TEST(ConcurrentWritersTests, EightProcessesRetryingOnConflictsLoseNoTask) {
    AgentToolHarness tool;
    constexpr int writers = 8;
    // Each run of the tool is a process start, which is what costs: ten tasks
    // each give 80 changes and some 400 runs, most of them meeting a conflict
    // or a held lock (50 tasks each took a minute and proved no more).
    constexpr int tasksPerWriter = 10;
    // Far more than contention needs; only a broken retry loop reaches it.
    constexpr int attemptLimit = 100 * tasksPerWriter;

    // One list of problems per writer, reported once all have finished, and
    // how many of its runs met a conflict.
    std::vector<std::vector<std::string>> problems(writers);
    std::vector<int> conflicts(writers, 0);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        threads.emplace_back([&, writer] {
            auto& mine = problems[writer];
            std::int64_t revision = 0;
            int attempts = 0;
            for (int n = 0; n < tasksPerWriter && mine.empty(); ++n) {
                const std::string title = std::to_string(writer) + "-" + std::to_string(n);
                for (;;) {
                    if (++attempts > attemptLimit) {
                        mine.push_back("gave up after " + std::to_string(attemptLimit));
                        return;
                    }
                    const auto run = tool.run(
                        envelope("tasks.create", revision, R"({"title":")" + title + "\"}"));
                    if (run.exitCode != 0 || !run.errors.empty()) {
                        mine.push_back("exit " + std::to_string(run.exitCode.value_or(-1)) + ": " +
                                       run.output + run.errors);
                        return;
                    }
                    const auto response = AgentResponseEnvelope::parse(run.output);
                    if (!response.revision) {
                        mine.push_back("no revision: " + run.output);
                        return;
                    }
                    // A conflict carries the stored revision: retry with it.
                    revision = *response.revision;
                    if (response.ok) {
                        break;
                    }
                    if (errorCode(response) != "revision_conflict") {
                        mine.push_back(run.output);
                        return;
                    }
                    ++conflicts[writer];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int writer = 0; writer < writers; ++writer) {
        EXPECT_TRUE(problems[writer].empty()) << "writer " << writer << ": " << problems[writer][0];
    }
    EXPECT_GT(std::accumulate(conflicts.begin(), conflicts.end(), 0), 0)
        << "no writer met another's change: the test proved nothing";

    const PersistedState stored = tool.load();
    EXPECT_EQ(stored.revision, writers * tasksPerWriter);
    EXPECT_EQ(stored.tasks.size(), static_cast<std::size_t>(writers * tasksPerWriter));
    std::set<std::string> titles;
    for (const auto& task : stored.tasks) {
        titles.insert(task.title);
    }
    EXPECT_EQ(titles.size(), static_cast<std::size_t>(writers * tasksPerWriter));
    EXPECT_EQ(std::count_if(stored.auditEvents.begin(), stored.auditEvents.end(),
                            [](const TaskAuditEvent& event) {
                                return event.action == "task.create" &&
                                       event.source == MutationSource::agent;
                            }),
              writers * tasksPerWriter);

    const auto listed = tool.command(envelope("tasks.list"));
    EXPECT_EQ(listed.revision, writers * tasksPerWriter);
    ASSERT_TRUE(listed.result && listed.result->array());
    EXPECT_EQ(listed.result->array()->size(), static_cast<std::size_t>(writers * tasksPerWriter));
}

} // namespace
} // namespace kestrelane
