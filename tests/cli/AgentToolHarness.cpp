/*
 * Runs the real kestrelanectl as a child process whose environment points XDG_DATA_HOME and HOME
 * into a temporary folder, and captures what it writes. `run` and the public `runThrough` both go
 * through the private three-argument `runThrough`, and `command` wraps `run` with checks on exit
 * status and standard error before parsing the answer. `load` and `writeState` use `LocalStore` on
 * the same state file the tool uses. The constructor records the system hosts text and the
 * destructor checks that it has not changed. Free helpers build envelope text and expected refusal
 * text.
 */
#include "tests/cli/AgentToolHarness.h"

#include "core/store/LocalStore.h"
#include "core/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kestrelane::testing {

namespace fs = std::filesystem;

namespace {

const fs::path systemHosts = "/etc/hosts";

// Returns nullopt when the file is absent, so a missing hosts file still compares equal before and
// after; the error code keeps `exists` from throwing.
std::optional<std::string> systemHostsText() {
    std::error_code missing;
    if (!fs::exists(systemHosts, missing)) {
        return std::nullopt;
    }
    return readTextFile(systemHosts);
}

// No run of the tool takes this long; a hang fails the test instead of
// blocking it until ctest gives up.
constexpr std::chrono::milliseconds hangLimit{60'000};

} // namespace

// The snapshot is taken here, before any test can run the tool.
AgentToolHarness::AgentToolHarness() : systemHostsBefore_(systemHostsText()) {
    // Only `home` is created; the data folder is left for the tool or for `writeState`.
    fs::create_directories(dir_ / "home");
    environment_ = {
        "XDG_DATA_HOME=" + (dir_ / "data").string(),
        "HOME=" + (dir_ / "home").string(),
        "TZ=UTC",
        "LANG=C.UTF-8",
    };
    // The children run under the same sanitizer settings as the tests.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        // Only variables set in this process are passed on; unset ones are left out rather than
        // passed empty.
        if (const char* value = std::getenv(name)) {
            environment_.push_back(std::string(name) + "=" + value);
        }
    }
}

AgentToolHarness::~AgentToolHarness() {
    EXPECT_EQ(systemHostsText(), systemHostsBefore_) << "a test changed " << systemHosts;
}

void AgentToolHarness::setEnvironment(std::string_view name, std::string_view value) {
    // The prefix includes "=", so setting "TZ" cannot erase a "TZX=" entry. For example, ("TZ",
    // "Europe/Paris") removes "TZ=UTC" and appends "TZ=Europe/Paris" at the end.
    const std::string prefix = std::string(name) + "=";
    std::erase_if(environment_,
                  [&](const std::string& entry) { return entry.starts_with(prefix); });
    environment_.push_back(prefix + std::string(value));
}

fs::path AgentToolHarness::dataFolder() const {
    // Follows the XDG_DATA_HOME set in the constructor.
    return dir_ / "data" / "Kestrelane";
}

fs::path AgentToolHarness::stateFile() const {
    return dataFolder() / "state.json";
}

fs::path AgentToolHarness::stateBackupsFolder() const {
    return dataFolder() / "State Backups";
}

ToolRun AgentToolHarness::run(std::string_view input,
                              std::optional<std::chrono::milliseconds> timeLimit) const {
    // An empty launcher means the tool itself is the program.
    return runThrough({}, input, timeLimit);
}

ToolRun AgentToolHarness::runThrough(const std::vector<std::string>& launcher,
                                     std::string_view input) const {
    // With no limit given, `hangLimit` applies and a timeout is reported as a test failure.
    return runThrough(launcher, input, std::nullopt);
}

ToolRun AgentToolHarness::runThrough(const std::vector<std::string>& launcher,
                                     std::string_view input,
                                     std::optional<std::chrono::milliseconds> timeLimit) const {
    std::vector<std::string> arguments;
    if (!launcher.empty()) {
        // The launcher's first element becomes the program, and the tool's path comes after its
        // arguments. For example, {"/usr/bin/prlimit", "--as=100"} gives the arguments
        // ["--as=100", tool].
        arguments.assign(launcher.begin() + 1, launcher.end());
        arguments.emplace_back(KESTRELANECTL_PROGRAM);
    }
    const ProcessResult result = runProcess({
        .program = launcher.empty() ? fs::path(KESTRELANECTL_PROGRAM) : fs::path(launcher.front()),
        .arguments = arguments,
        .environment = environment_,
        .standardInput = std::string(input),
        .standardOutput = ProcessRequest::Output::capture,
        .standardError = ProcessRequest::Output::capture,
        .timeLimit = timeLimit.value_or(hangLimit),
    });
    // A caller that sets a limit expects the run may be killed and checks `timedOut` itself.
    if (!timeLimit) {
        EXPECT_FALSE(result.timedOut) << "kestrelanectl did not finish";
    }
    return {result.standardOutput, result.standardError, result.exitCode, result.terminatingSignal,
            result.timedOut};
}

AgentResponseEnvelope AgentToolHarness::command(std::string_view input) const {
    const ToolRun result = run(input);
    // These checks do not stop the test, so the output is still parsed after a failure.
    EXPECT_EQ(result.exitCode, 0) << input << "\n" << result.output;
    EXPECT_EQ(result.errors, "") << input;
    EXPECT_TRUE(result.output.ends_with('\n')) << result.output;
    return AgentResponseEnvelope::parse(result.output);
}

PersistedState AgentToolHarness::load() const {
    return LocalStore(stateFile()).load();
}

// Writes raw bytes and, unlike the other overload, does not create the data folder first.
void AgentToolHarness::writeState(std::string_view bytes) const {
    writeTextFile(stateFile(), bytes);
}

void AgentToolHarness::writeState(const PersistedState& state) const {
    fs::create_directories(dataFolder());
    LocalStore(stateFile()).save(state);
}

std::string stateFileRefusalErrors(const AgentToolHarness& tool) {
    try {
        // The expected text is built by loading the file here in the test process. The store's own
        // `Error` message supplies the reason.
        LocalStore(tool.stateFile()).load();
    } catch (const Error& error) {
        return "kestrelanectl: the command was not run because the state file \"" +
               tool.stateFile().string() + "\" cannot be used: " + error.message() + "\n";
    }
    return "";
}

std::string envelope(std::string_view command, std::optional<std::int64_t> expectedRevision,
                     std::string_view payload) {
    // The command is inserted unescaped and the payload as raw JSON text. For example,
    // ("tasks.pause", 7) gives {"version":1,"command":"tasks.pause","expectedRevision":7}.
    std::string text = R"({"version":1,"command":")" + std::string(command) + '"';
    if (expectedRevision) {
        text += ",\"expectedRevision\":" + std::to_string(*expectedRevision);
    }
    if (!payload.empty()) {
        text += ",\"payload\":" + std::string(payload);
    }
    return text + "}";
}

std::string refusalLine() {
    return R"({"version":1,"ok":false,"error":{"code":"invalid_envelope",)"
           R"("message":"Input must be a valid versioned JSON command."}})"
           "\n";
}

std::string errorCode(const AgentResponseEnvelope& response) {
    return response.error ? response.error->code : std::string();
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    // The error-code form makes a missing folder yield no entries instead of throwing. Sorting
    // gives a fixed order to compare against.
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kestrelane::testing
