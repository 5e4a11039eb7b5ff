// kestrelane: the desktop app. One process per user: a second start shows the
// running app's window and ends. The app lives in the tray; its main window
// opens at start and can be closed and opened again.

#include "app/AppEnvironment.h"
#include "app/AppModel.h"
#include "app/StateFileOpening.h"
#include "core/store/DataLocations.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SingleInstance.h"
#include "ui/shell/TerminationSignals.h"
#include "ui/shell/TestProbe.h"
#include "ui/toolkit/FilePicker.h"
#include "ui/toolkit/ViewContext.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    using namespace kestrelane;

    // A file-size limit (ulimit -f) must not end the app halfway through a
    // save: the write fails instead, and the save reports it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The core thread reads the state file from here on, while Qt and the
    // window are set up.
    AppEnvironment environment = AppModel::liveEnvironment();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelane"));
    QApplication::setDesktopFileName(QStringLiteral("kestrelane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app-icon.svg")));
    // The window can be closed while the app lives on in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    const SingleInstance::Location location = SingleInstance::defaultLocation();
    if (!location.problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", location.problem.toLocal8Bit().constData());
    }
    SingleInstance instance(location.serverName);
    if (instance.claim() == SingleInstance::Claim::alreadyRunning) {
        return 0;
    }
    TerminationSignals terminations([] { QCoreApplication::quit(); });

    // Where the window was when it last closed; without a home folder it
    // remembers nothing (the data folder reports why).
    std::filesystem::path placementFile;
    try {
        placementFile = configFolder(processEnvironment()) / "window.json";
    } catch (const std::exception&) {
    }
    // The window is built once the file has been read (Qt has set itself up
    // meanwhile), so that the read's buffers, the file's size and more, are
    // gone before the window's memory comes: at its peak the app holds one
    // or the other. A read that waits for another program's lock, or takes
    // long, does not hold the window back.
    if (environment.stateFileOpening) {
        environment.stateFileOpening->waitForRead(std::chrono::seconds(1));
    }
    const std::unique_ptr<AppModel> model = AppModel::live(std::move(environment));
    DialogFilePicker filePicker;
    ViewContext context{filePicker};
    AppShell shell(*model, context,
                   ShellOptions{.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable(),
                                .quit = [] { QCoreApplication::quit(); },
                                .loop = {},
                                .placementFile = placementFile});
    QObject::connect(&instance, &SingleInstance::showRequested, &shell, &AppShell::openWindow);
    TestProbe::fromEnvironment(*model, shell, &shell);

    shell.openWindow();
    const int status = QApplication::exec();
    // Closing the window ends its loop after one last heartbeat, which must
    // not run into a model that is already gone.
    shell.end(std::chrono::seconds(10));
    return status;
}
