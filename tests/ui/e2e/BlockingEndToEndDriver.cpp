// Runs inside the private mount namespace set up by BlockingEndToEndTests,
// where /etc and /etc/hosts are bind mounts of the test's copies. It starts a
// blocking session from the blocking page over the real runner and helper,
// checks name resolution with getent, and ends the session from the page.
// Before anything writes it makes sure /etc/hosts really is the test's file.

#include "app/AppModel.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "app/SessionEngineState.h"
#include "core/blocking/DomainRules.h"
#include "core/blocking/LinuxPrivilegedCommandRunner.h"
#include "core/store/LocalStore.h"
#include "core/support/Files.h"
#include "tests/app/AppTesting.h"
#include "tests/testing/HostsNamespace.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Label.h"

#include <QApplication>
#include <iostream>

namespace {

using namespace kestrelane;
namespace fs = std::filesystem;

// Throws with the message when a check fails; main catches it, prints it to standard error and
// exits with status 1, so every check after the first failure is skipped.
void require(bool condition, const std::string& message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}

int run(int argc, char** argv) {
    // Five arguments follow the program name: the token and outer namespace for the hosts check,
    // the helper, the data folder and the domain to block.
    require(argc == 6, "usage: driver <token> <outer mount namespace> <helper> <data folder> "
                       "<domain>");
    const std::string token = argv[1];
    const std::string outerNamespace = argv[2];
    const fs::path helper = argv[3];
    const fs::path data = argv[4];
    const std::string domain = argv[5];

    // Nothing below may run against the machine's own /etc/hosts.
    testing::requireTestHosts(token, outerNamespace);
    // Read only once /etc/hosts is known to be the test's file; the end of the run compares the
    // file with this copy byte for byte.
    const std::string original = readFile("/etc/hosts");

    // Qt sees only argv[0], so the driver's own arguments are not read as Qt options; qtArgc must
    // outlive the application, as QApplication keeps a reference to it.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    // One group with one rule for the domain is saved to the state file that environment.locations
    // names, before the model is composed over it.
    PersistedState state = PersistedState::initial();
    state.groups = {DomainGroup{.name = "End to end", .rules = {DomainRule{.domain = domain}}}};
    fs::create_directories(data / "Kestrelane");
    LocalStore(data / "Kestrelane" / "state.json").save(state);

    AppEnvironment environment;
    environment.locations = DataLocations{.dataFolder = data / "Kestrelane",
                                          .stateFile = data / "Kestrelane" / "state.json",
                                          .hostsBackupsFolder = data / "Kestrelane" / "Backups",
                                          .dailyBackupFolder = data / "Kestrelane Backups"};
    environment.hostsFile = "/etc/hosts";
    // The runner is given the helper from the command line with direct elevation; the pkexec path
    // it gets names no file.
    environment.runner = std::make_shared<LinuxPrivilegedCommandRunner>(
        helper, "/nonexistent/pkexec", LinuxPrivilegedCommandRunner::Elevation::direct);
    environment.notifications = std::make_shared<testing::FakeReminderScheduler>();
    const auto model = AppModel::compose(std::move(environment));
    testing::await(model->heartbeat().recover());

    BlockingDashboardView page(*model);
    page.startButton()->click();
    // The wait ends on success or on an editor error, so a failed start is reported at once with
    // its message instead of as a timeout.
    require(testing::waitUntil([&] {
                return model->published().blockingSessions().protectionStatus ==
                           ProtectionStatus::active ||
                       model->published().editorError().has_value();
            }),
            "the session did not start in time");
    require(!model->published().editorError(),
            "the start failed: " + model->published().editorError().value_or(""));
    // Events are processed once more so the header has taken in the change before its title is
    // read.
    QApplication::processEvents();
    require(page.header()->title()->text() == QStringLiteral("Focus Active"),
            "the page does not read Focus Active");

    const auto hosts = DomainRules::expandedHosts({domain});
    for (const auto& host : hosts) {
        const auto result = testing::getentHosts(host);
        require(result.exitCode == 0 && result.standardOutput.starts_with("127.0.0.1 ") &&
                    result.standardOutput.find(host) != std::string::npos,
                "getent hosts " + host + " answered: " + result.standardOutput);
    }

    page.endSessionButton()->click();
    require(testing::waitUntil([&] {
                return !model->published().blockingSessions().activeSession ||
                       model->published().editorError().has_value();
            }),
            "the session did not end in time");
    require(!model->published().editorError(),
            "ending failed: " + model->published().editorError().value_or(""));
    require(readFile("/etc/hosts") == original, "the hosts file was not restored byte for byte");
    for (const auto& host : hosts) {
        const auto result = testing::getentHosts(host);
        // getent exits with 2 when a key is not found, so each expanded name must no longer
        // resolve once the hosts file is restored.
        require(result.exitCode == 2,
                "getent hosts " + host + " still answered: " + result.standardOutput);
    }
    std::cout << "blocking page end-to-end: ok\n";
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
