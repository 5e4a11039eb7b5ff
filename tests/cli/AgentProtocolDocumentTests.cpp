// The examples of docs/agent-protocol.md, run against the real program: every
// transcript in a "console" block, in document order, on one fresh data
// folder; every "json" block must at least be JSON.

#include "core/agent/JSONValue.h"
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

} // namespace
} // namespace kestrelane
