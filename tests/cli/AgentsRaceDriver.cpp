// Runs as root inside the private mount namespace of TwoAgentsRaceTests, where
// /etc is a copy and /run the namespace's own: two real kestrelanectl runs race
// as two agents would, each writing the copy's /etc/hosts through the real root
// helper. Agent A starts a task that blocks websites while the helpers' lock
// is held (as by a helper whose turn lasts, or an administrator prompt left
// open); once A has stored its session, agent B pauses that task and starts a
// plain one; then the lock is let go and A's helper writes its block. The
// driver prints what each run answered and what the files hold afterwards.

#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/store/LocalStore.h"
#include "core/support/Files.h"
#include "core/support/Process.h"
#include "tests/testing/HostsNamespace.h"
#include "tests/testing/LockHolder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace kestrelane;
namespace fs = std::filesystem;
using std::chrono::steady_clock;

const fs::path helperLockFolder = "/run/kestrelane";

std::vector<std::string> ownEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

// One run of the tool with `input`, as an agent runs it.
ProcessResult runTool(const fs::path& tool, const std::string& input) {
    return runProcess({.program = tool,
                       .environment = ownEnvironment(),
                       .standardInput = input,
                       .standardOutput = ProcessRequest::Output::capture,
                       .standardError = ProcessRequest::Output::capture,
                       .timeLimit = std::chrono::minutes(2)});
}

std::string envelope(std::string_view command, std::int64_t revision,
                     const std::optional<Uuid>& task = std::nullopt) {
    std::string text = R"({"version":1,"command":")" + std::string(command) +
                       R"(","expectedRevision":)" + std::to_string(revision);
    if (task) {
        text += R"(,"payload":{"task_id":")" + task->text() + "\"}";
    }
    return text + "}";
}

// What a run answered, on one line.
std::string answer(const ProcessResult& run) {
    std::string line = run.standardOutput;
    if (line.ends_with('\n')) {
        line.pop_back();
    }
    std::string said =
        "exit " + (run.exitCode ? std::to_string(*run.exitCode) : "none") + ": " + line;
    if (!run.standardError.empty()) {
        said += " (standard error: " + run.standardError + ")";
    }
    return said;
}

// Waits until the stored document holds a blocking session, woken by each
// replacement of the state file; false after `limit`.
bool waitForStoredSession(const fs::path& dataFolder, steady_clock::duration limit) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 ||
        ::inotify_add_watch(watch, dataFolder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        throw std::runtime_error("cannot watch " + dataFolder.string());
    }
    const LocalStore store(dataFolder / "state.json");
    const auto deadline = steady_clock::now() + limit;
    bool stored = false;
    while (!(stored = store.load().activeSession.has_value())) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd waiting{.fd = watch, .events = POLLIN, .revents = 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            (void)!::read(watch, events, sizeof events);
        }
    }
    ::close(watch);
    return stored;
}

int run(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: driver <token> <outer mount namespace> <kestrelanectl>\n";
        return 2;
    }
    // Nothing below may run against the machine's own /etc/hosts.
    testing::requireTestHosts(argv[1], argv[2]);
    const fs::path tool = argv[3];
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (!dataHome || !*dataHome) {
        throw std::runtime_error("XDG_DATA_HOME is not set");
    }
    const fs::path dataFolder = fs::path(dataHome) / "Kestrelane";
    const std::string originalHosts = readFile("/etc/hosts");

    // Revision 6: a task that blocks the seeded group, and a plain one.
    PersistedState state = PersistedState::initial();
    const Instant created = Instant::now().advanced(-3600);
    const FocusTask blocked = FocusTask::create({.title = "Write",
                                                 .estimatedMinutes = 45,
                                                 .blockingGroupID = state.groups.front().id,
                                                 .createdAt = created});
    const FocusTask plain = FocusTask::create({.title = "Plain", .createdAt = created});
    state.tasks = {blocked, plain};
    state.revision = 6;
    fs::create_directories(dataFolder);
    fs::permissions(dataFolder, fs::perms(0700));
    LocalStore(dataFolder / "state.json").save(state);

    // The helpers' turn, held: A's helper waits for it.
    fs::create_directories(helperLockFolder);
    fs::permissions(helperLockFolder, fs::perms(0700));
    std::optional<testing::LockHolder> helperTurn(std::in_place,
                                                  helperLockFolder / "hosts-helper.lock");

    ProcessResult startOfA;
    std::thread agentA([&] { startOfA = runTool(tool, envelope("tasks.start", 6, blocked.id)); });
    // The helper waits for its turn for 20 seconds at most: B runs well
    // within it once A's session is stored.
    const bool sessionStored = waitForStoredSession(dataFolder, std::chrono::seconds(10));
    std::optional<ProcessResult> pauseOfB;
    std::optional<ProcessResult> startOfB;
    if (sessionStored) {
        pauseOfB = runTool(tool, envelope("tasks.pause", 7));
        startOfB = runTool(tool, envelope("tasks.start", 8, plain.id));
    }
    helperTurn.reset();
    agentA.join();
    const ProcessResult completeOfA = runTool(tool, envelope("tasks.complete", 7));

    const PersistedState after = LocalStore(dataFolder / "state.json").load();
    const std::string hostsAfter = readFile("/etc/hosts");
    std::cout << "A tasks.start " << answer(startOfA) << "\n";
    if (!sessionStored) {
        std::cout << "A's session was never stored\n";
    } else {
        std::cout << "B tasks.pause " << answer(*pauseOfB) << "\n";
        std::cout << "B tasks.start " << answer(*startOfB) << "\n";
    }
    std::cout << "A tasks.complete " << answer(completeOfA) << "\n";
    std::cout << "stored session: " << (after.activeSession ? "one" : "none") << "\n";
    std::cout << "hosts file: "
              << (hostsAfter == originalHosts                          ? "as it was"
                  : hostsAfter.find("KESTRELANE") != std::string::npos ? "holds a Kestrelane block"
                                                                       : "changed otherwise")
              << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
