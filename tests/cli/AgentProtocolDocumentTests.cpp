// The examples of docs/agent-protocol.md, run against the real program: every
// transcript in a "console" block, in document order, on one fresh data
// folder; every "json" block must at least be JSON, and the weekly review's
// example is what the tool answers for the week the document describes.

#include "cli/AgentTool.h"
#include "core/agent/JSONValue.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/support/Calendar.h"
#include "tests/cli/AgentToolHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace kestrelane {
namespace {

using testing::AgentToolHarness;
using testing::readTextFile;

// One "$ ..." line of a transcript and the line that follows it.
struct Step {
    enum class Kind { run, exitStatus };
    Kind kind = Kind::run;
    std::string input; // for a run: what the shell line pipes in
    std::optional<std::string> expected;
    int line = 0;
};

struct Document {
    std::vector<Step> steps;
    std::vector<std::pair<int, std::string>> jsonLines;
};

// The shell lines a transcript may hold. Anything else would be an example
// the test cannot check, so it fails.
std::optional<Step> parseCommand(std::string_view command, int line) {
    constexpr std::string_view echoPrefix = "echo '";
    constexpr std::string_view pipeSuffix = "' | kestrelanectl";
    if (command.starts_with(echoPrefix) && command.ends_with(pipeSuffix) &&
        command.size() >= echoPrefix.size() + pipeSuffix.size()) {
        const auto body = command.substr(echoPrefix.size(),
                                         command.size() - echoPrefix.size() - pipeSuffix.size());
        if (body.find('\'') == std::string_view::npos) {
            return Step{Step::Kind::run, std::string(body) + "\n", std::nullopt, line};
        }
    }
    if (command == "kestrelanectl < /dev/null") {
        return Step{Step::Kind::run, "", std::nullopt, line};
    }
    if (command == "echo $?") {
        return Step{Step::Kind::exitStatus, "", std::nullopt, line};
    }
    return std::nullopt;
}

Document readDocument(const std::string& text) {
    Document document;
    std::istringstream lines(text);
    std::string line;
    std::optional<std::string> fence; // the info string of the open block
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.starts_with("```")) {
            fence = fence ? std::nullopt : std::optional(line.substr(3));
            continue;
        }
        if (fence == "json" && !line.empty()) {
            document.jsonLines.emplace_back(number, line);
        }
        if (fence != "console" || line.empty()) {
            continue;
        }
        if (line.starts_with("$ ")) {
            auto step = parseCommand(std::string_view(line).substr(2), number);
            if (!step) {
                ADD_FAILURE() << "line " << number << ": a command the test cannot run: " << line;
                continue;
            }
            document.steps.push_back(std::move(*step));
        } else if (document.steps.empty() || document.steps.back().expected) {
            ADD_FAILURE() << "line " << number << ": output that belongs to no command: " << line;
        } else {
            document.steps.back().expected = line;
        }
    }
    EXPECT_FALSE(fence) << "a code block is never closed";
    return document;
}

const std::regex
    uuidPattern("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
const std::regex timePattern(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");

std::vector<std::string> uuidsIn(const std::string& text) {
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), uuidPattern), end; it != end; ++it) {
        found.push_back(it->str());
    }
    return found;
}

std::string replacedAll(std::string text, const std::map<std::string, std::string>& names) {
    for (const auto& [from, to] : names) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            text.replace(at, from.size(), to);
            at += to.size();
        }
    }
    return text;
}

TEST(AgentProtocolDocumentTests, EveryTranscriptAnswersAsShown) {
    const Document document = readDocument(readTextFile(KESTRELANE_AGENT_PROTOCOL_DOCUMENT));
    ASSERT_FALSE(document.steps.empty()) << "the document shows no transcript";

    AgentToolHarness tool;
    // The ids the document shows, and the ids this run produced in their place.
    std::map<std::string, std::string> ids;
    std::optional<int> lastExitCode;
    for (const Step& step : document.steps) {
        SCOPED_TRACE("docs/agent-protocol.md line " + std::to_string(step.line));
        ASSERT_TRUE(step.expected) << "a command without its output";
        if (step.kind == Step::Kind::exitStatus) {
            ASSERT_TRUE(lastExitCode) << "no command ran before";
            EXPECT_EQ(std::to_string(*lastExitCode), *step.expected);
            continue;
        }
        const auto run = tool.run(replacedAll(step.input, ids));
        EXPECT_EQ(run.errors, "");
        ASSERT_TRUE(run.exitCode);
        lastExitCode = run.exitCode;
        ASSERT_TRUE(run.output.ends_with('\n')) << run.output;
        const std::string actual = run.output.substr(0, run.output.size() - 1);

        // Ids and times differ on every run: ids shown are matched up with
        // the ones produced, in order of appearance, and times are compared
        // only by their form.
        const auto shownIDs = uuidsIn(*step.expected);
        const auto producedIDs = uuidsIn(actual);
        ASSERT_EQ(shownIDs.size(), producedIDs.size()) << actual;
        for (std::size_t i = 0; i < shownIDs.size(); ++i) {
            const auto [known, added] = ids.emplace(shownIDs[i], producedIDs[i]);
            EXPECT_EQ(known->second, producedIDs[i]) << shownIDs[i] << " stands for two ids";
        }
        EXPECT_EQ(std::regex_replace(replacedAll(*step.expected, ids), timePattern, "<time>"),
                  std::regex_replace(actual, timePattern, "<time>"));
    }
}

TEST(AgentProtocolDocumentTests, EveryJSONSampleIsJSON) {
    const Document document = readDocument(readTextFile(KESTRELANE_AGENT_PROTOCOL_DOCUMENT));
    for (const auto& [line, text] : document.jsonLines) {
        EXPECT_NO_THROW(JSONValue::parse(text)) << "docs/agent-protocol.md line " << line;
    }
}

// The first line of the first "json" block after the line `heading`.
std::string jsonExampleAfter(const std::string& text, std::string_view heading) {
    const auto at = text.find("\n" + std::string(heading) + "\n");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no heading " << heading;
        return {};
    }
    constexpr std::string_view fence = "\n```json\n";
    const auto block = text.find(fence, at);
    if (block == std::string::npos) {
        ADD_FAILURE() << "no json block after " << heading;
        return {};
    }
    const auto start = block + fence.size();
    return text.substr(start, text.find('\n', start) - start);
}

// The review.get example shows the week the document describes beside it: on
// Monday 9 March 2026, "Write report" (60 minutes, high) completed after 50
// focused minutes, and "Plan the week" (45 minutes) still open. Only open
// tasks count towards the daily workload; the example used to show the
// completed task's minutes there.
TEST(AgentProtocolDocumentTests, TheReviewExampleIsWhatTheToolAnswers) {
    const std::string example =
        jsonExampleAfter(readTextFile(KESTRELANE_AGENT_PROTOCOL_DOCUMENT), "### `review.get`");
    const Instant monday(794707200); // 2026-03-09T00:00:00Z
    PersistedState state = PersistedState::initial();
    state.revision = 9;
    state.tasks = {
        FocusTask::create({.id = *Uuid::parse("0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"),
                           .title = "Write report",
                           .plannedDay = LocalDay{2026, 3, 9},
                           .estimatedMinutes = 60,
                           .priority = TaskPriority::high,
                           .status = TaskStatus::completed,
                           .createdAt = monday.advanced(8 * 3600),
                           .startedAt = monday.advanced(9 * 3600),
                           .completedAt = monday.advanced(10 * 3600),
                           .accumulatedFocusSeconds = 50 * 60}),
        FocusTask::create({.id = *Uuid::parse("5A1E0B9C-7D2F-4E3A-9B8C-1D2E3F4A5B6C"),
                           .title = "Plan the week",
                           .plannedDay = LocalDay{2026, 3, 9},
                           .estimatedMinutes = 45,
                           .manualPosition = 1,
                           .createdAt = monday.advanced(8 * 3600)}),
    };
    AgentToolHarness tool;
    tool.writeState(state);

    const AgentToolRun run = runAgentTool(
        testing::envelope("review.get"),
        AgentToolSetup{.dataFolder = tool.dataFolder(),
                       .hostsFile = tool.root() / "hosts",
                       .runner = nullptr,
                       .calendar = [] { return Calendar::fixed("UTC", Calendar::monday); },
                       .now = monday.advanced(12 * 3600)});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const JSONValue answer = JSONValue::parse(run.output);
    ASSERT_TRUE(answer.object() && answer.object()->contains("result")) << run.output;
    EXPECT_EQ(answer.object()->at("result"), JSONValue::parse(example))
        << "the document shows " << example << "\nthe tool answers " << run.output;
}

} // namespace
} // namespace kestrelane
