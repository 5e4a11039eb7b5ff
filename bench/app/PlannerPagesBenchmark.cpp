// The Week and Review pages over a state file of 10,000 tasks, in the app's
// window content (DashboardView): the GUI thread's time to switch to each
// page (build, lay out, paint) and to follow one heartbeat on it (the model
// publishing the reloaded tasks, the page's update, the repaint). The target
// is 16 ms of GUI-thread time per turn of the event loop.
//
//   kestrelane_planner_pages_benchmark [TASKS] [ROUNDS]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Times are the GUI
// thread's CPU time (the core thread's reading of the file is not counted).

#include "AppModel.h"
#include "StateGenerator.h"
#include "dashboard/DashboardView.h"
#include "toolkit/FilePicker.h"
#include "toolkit/ViewContext.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <algorithm>
#include <chrono>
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
// days before it.
constexpr double generatedEnd = 790'000'000.0;
// Turns of the event loop watched after a switch: a page may finish a long
// list over a few of them.
constexpr int turnsWatched = 30;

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

// The GUI thread's time in each of the next turns of the event loop.
std::vector<double> turns(int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const double start = threadMilliseconds();
        QApplication::processEvents();
        times.push_back(threadMilliseconds() - start);
    }
    return times;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void report(const char* name, const std::vector<double>& times) {
    std::printf("%-34s min %6.2f  median %6.2f  p90 %6.2f  max %6.2f ms\n", name,
                percentile(times, 0), percentile(times, 0.5), percentile(times, 0.9),
                percentile(times, 1.0));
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

    NoPanels panels;
    ViewContext context{panels};
    {
        // The window's own loop beats once an hour: the benchmark drives the
        // heartbeats itself.
        DashboardView window(*model, context, LoopOptions{.interval = std::chrono::hours(1)});
        window.resize(1040, 780);
        window.show();
        await(model->recover());
        turns(turnsWatched);

        std::size_t unscheduled = 0;
        for (const FocusTask& task : model->tasks()) {
            unscheduled += !task.plannedDay && task.status != TaskStatus::archived;
        }
        std::size_t pending = model->pendingProposals().size();
        std::printf("%zu tasks (%zu unscheduled), %zu pending proposals, %zu completed in the "
                    "reviewed week\n",
                    model->tasks().size(), unscheduled, pending,
                    model->weeklyReview().completedTaskIDs.size());

        for (const Destination destination : {Destination::week, Destination::review}) {
            const std::string name(destination.rawValue());
            std::vector<double> first;
            std::vector<double> later;
            for (int round = 0; round <= rounds; ++round) {
                model->setDestination(Destination::today);
                turns(turnsWatched);
                model->setDestination(destination);
                const std::vector<double> times = turns(turnsWatched);
                if (round == 0) {
                    continue; // fonts and styles warmed, as in the running app
                }
                first.push_back(times.front());
                later.push_back(*std::max_element(times.begin() + 1, times.end()));
            }
            report((name + ": switch, first turn").c_str(), first);
            report((name + ": switch, longest later turn").c_str(), later);

            std::vector<double> beats;
            for (int round = 0; round <= rounds; ++round) {
                const double start = threadMilliseconds();
                await(model->heartbeat());
                const std::vector<double> after = turns(4);
                if (round > 0) {
                    beats.push_back(threadMilliseconds() - start);
                }
                (void)after;
            }
            report((name + ": heartbeat").c_str(), beats);
        }
        model->setDestination(Destination::today);
        turns(turnsWatched);
    }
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
