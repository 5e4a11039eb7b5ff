// The Week and Review pages over a state file of 10,000 tasks: the GUI
// thread's time to switch to each page (build, lay out, paint) and to follow
// one heartbeat on it (the model publishing the reloaded tasks, the page's
// update, the repaint). The target is 16 ms for each.
//
//   kestrelane_planner_pages_benchmark [TASKS] [ROUNDS]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Time is the GUI
// thread's CPU time (the core thread's reading of the file is not counted),
// with the wall-clock time beside it.

#include "AppModel.h"
#include "StateGenerator.h"
#include "dashboard/Pages.h"
#include "toolkit/FilePicker.h"
#include "toolkit/ViewContext.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

// The generated history ends at this moment; the pages show the week three
// days before it, which holds about fifty planned tasks.
constexpr double generatedEnd = 790'000'000.0;

// Copies the hosts text as the administrator-approved helper would, into the
// benchmark's own temporary hosts file.
class CopyingRunner final : public PrivilegedCommandRunning {
public:
    void replace(const fs::path& source, const fs::path& destination) override {
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing);
    }
    void refreshDNS() override {}
};

class SilentNotifications final : public ReminderScheduling {
public:
    ReminderAuthorization authorizationStatus() override { return ReminderAuthorization::denied; }
    bool requestAuthorization() override { return false; }
    void schedule(const std::vector<ReminderRequest>&) override {}
    void cancel(const Uuid&) override {}
};

class NoPanels final : public FilePicker {
public:
    void chooseSaveFile(QWidget*, const QString&, Chosen) override {}
    void chooseOpenFile(QWidget*, Chosen) override {}
};

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double wallMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Sleeps in the event loop (no busy waiting) until `future` finishes.
void await(QFuture<void> future) {
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) {
        loop.exec();
    }
}

// Runs everything already posted: coalesced refreshes, layout, paint.
void drain() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
    }
}

struct Timing {
    std::vector<double> cpu;
    std::vector<double> wall;
};

// Times `step` `rounds` times, each after an untimed `prepare`.
template <class Prepare, class Step>
Timing measure(int rounds, Prepare prepare, Step step) {
    Timing timing;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        const double cpu = threadMilliseconds();
        const double wall = wallMilliseconds();
        step();
        timing.cpu.push_back(threadMilliseconds() - cpu);
        timing.wall.push_back(wallMilliseconds() - wall);
    }
    return timing;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void report(const char* name, const Timing& timing) {
    std::printf("%-28s cpu median %6.2f  p90 %6.2f  max %6.2f   wall median %6.2f  max %6.2f ms\n",
                name, percentile(timing.cpu, 0.5), percentile(timing.cpu, 0.9),
                percentile(timing.cpu, 1.0), percentile(timing.wall, 0.5),
                percentile(timing.wall, 1.0));
}

int run(int argc, char** argv) {
    const std::size_t taskCount = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;

    char folderTemplate[] = "/tmp/kestrelane-pages-XXXXXX";
    const char* made = mkdtemp(folderTemplate);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder(made);
    const fs::path data = folder / "data";
    fs::create_directories(data);
    std::ofstream(folder / "hosts") << "127.0.0.1 localhost\n";
    const PersistedState state =
        bench::StateGenerator(2026).generate({.tasks = taskCount, .auditEvents = taskCount * 10});
    bench::writeStateDocument(state, data / "state.json");

    AppEnvironment environment;
    environment.locations = DataLocations{.dataFolder = data,
                                          .stateFile = data / "state.json",
                                          .hostsBackupsFolder = data / "Backups",
                                          .dailyBackupFolder = folder / "Daily"};
    environment.hostsFile = folder / "hosts";
    environment.runner = std::make_shared<CopyingRunner>();
    environment.notifications = std::make_shared<SilentNotifications>();
    environment.calendar = Calendar::fixed("UTC", Calendar::monday);
    environment.localeName = "en_US";
    const Instant shown(generatedEnd - 3 * 86400.0);
    environment.clock = [shown] { return shown; };
    auto model = AppModel::compose(std::move(environment));
    await(model->recover());

    NoPanels panels;
    ViewContext context{panels};
    QWidget window;
    auto* detail = new QVBoxLayout(&window);
    detail->setContentsMargins(0, 0, 0, 0);
    window.resize(1040 - 212, 780);
    window.show();
    drain();

    std::printf("%zu tasks, %zu proposals; week of the shown day: %zu tasks in its queue\n",
                model->tasks().size(), model->taskSnapshot().state.proposals.size(),
                model->selectedDayTasks().size());

    QWidget* page = nullptr;
    const auto show = [&](Destination destination) {
        if (page) {
            detail->removeWidget(page);
            delete page;
        }
        page = makePage(destination, *model, context, nullptr);
        detail->addWidget(page);
        drain();
    };

    for (const Destination destination : {Destination::week, Destination::review}) {
        const std::string name(destination.rawValue());
        // Warm the caches of fonts and styles once, as the running app has.
        show(destination);
        show(Destination::today);
        report((name + ": switch to").c_str(),
               measure(
                   rounds, [&] { show(Destination::today); }, [&] { show(destination); }));
        report((name + ": heartbeat").c_str(), measure(
                                                   rounds, [] {},
                                                   [&] {
                                                       await(model->heartbeat());
                                                       drain();
                                                   }));
    }
    delete page;
    model.reset();
    fs::remove_all(folder);
    return 0;
}

} // namespace
} // namespace kestrelane

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return kestrelane::run(argc, argv);
}
