// kestrelane_app_benchmark [HEARTBEATS]
//
// Builds the app's model and main window over a generated state of 10,000
// tasks and 100,000 audit events centred on today (270 tasks on the day,
// 2,500 completed this week; in a temporary folder, with a hosts file of its
// own: nothing of the machine is touched), then measures the time the GUI
// thread spends
//  - on one heartbeat, with each page shown: applying its results to the
//    model and updating and painting the window (the work of the core thread,
//    reloading the task list, is not GUI time; it is reported as the
//    heartbeat's wall time);
//  - on choosing another day in the Today page's week strip, to the quiet day
//    after today and back to today, until the page is laid out and painted;
//  - on opening the Today and the Review page from the page before them.
// Also prints the set-up times and resident memory.

#include "app/AppEnvironment.h"
#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/HeartbeatLoop.h"
#include "app/PublishedState.h"
#include "bench/StateGenerator.h"
#include "core/blocking/BlockingEngine.h"
#include "core/model/FocusTask.h"
#include "core/planning/ReminderScheduling.h"
#include "core/planning/WeeklyReview.h"
#include "core/store/DataLocations.h"
#include "ui/toolkit/FilePicker.h"
#include "ui/toolkit/ViewContext.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace kestrelane;
namespace fs = std::filesystem;

// The processor time the calling thread has used: unlike the wall clock, it
// does not count the time other programs on a busy machine take from it.
qint64 threadCPUNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Adds up the time the GUI thread spends delivering events (outermost
// deliveries only: nested ones are inside them), as wall-clock time and as the
// thread's processor time.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0) {
            return QApplication::notify(receiver, event);
        }
        bool handled = false;
        measure([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }

    // Runs `work` on the GUI thread, counted as busy time.
    template <class Work>
    void measure(Work work) {
        ++depth_;
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu = threadCPUNanoseconds();
        work();
        cpuNanoseconds_ += threadCPUNanoseconds() - cpu;
        busyNanoseconds_ += timer.nsecsElapsed();
        --depth_;
    }

    qint64 takeBusyNanoseconds() { return std::exchange(busyNanoseconds_, 0); }
    qint64 takeCPUNanoseconds() { return std::exchange(cpuNanoseconds_, 0); }

private:
    int depth_ = 0;
    qint64 busyNanoseconds_ = 0;
    qint64 cpuNanoseconds_ = 0;
};

// Writes the hosts file as the root helper would, without privileges: the
// file is the benchmark's own.
class CopyRunner final : public PrivilegedCommandRunning {
public:
    void replace(const fs::path& source, const fs::path& destination) override {
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing);
    }
    void refreshDNS() override {}
};

// Reminders go nowhere: the benchmark measures the window, not the desktop.
class NoNotifications final : public ReminderScheduling {
public:
    ReminderAuthorization authorizationStatus() override { return ReminderAuthorization::denied; }
    bool requestAuthorization() override { return false; }
    void schedule(const std::vector<ReminderRequest>&) override {}
    void cancel(const Uuid&) override {}
    std::vector<ReminderRequest> pendingRequests() override { return {}; }
};

void processUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Lets the queued refreshes and the repaint that follow a publication run.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
}

std::string statusLine(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return line;
        }
    }
    return {};
}

double milliseconds(qint64 nanoseconds) {
    return static_cast<double>(nanoseconds) / 1e6;
}

struct Summary {
    double median;
    double min;
    double p95;
    double max;
};

Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) {
        return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
    };
    return {at(0.5), values.front(), at(0.95), values.back()};
}

// The GUI-thread time (wall clock and processor), and the wall time, of
// `step` (run `runs` times after `before`, which is not timed) until the
// window has settled.
struct Timed {
    Summary busy;
    Summary cpu;
    Summary wall;
};

Timed timeSteps(TimedApplication& application, int runs, const std::function<void()>& before,
                const std::function<void()>& step) {
    std::vector<double> busy;
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i < runs; ++i) {
        before();
        settle();
        application.takeBusyNanoseconds();
        application.takeCPUNanoseconds();
        QElapsedTimer timer;
        timer.start();
        // As a click would be: delivered on the GUI thread.
        application.measure(step);
        settle();
        wall.push_back(milliseconds(timer.nsecsElapsed()));
        busy.push_back(milliseconds(application.takeBusyNanoseconds()));
        cpu.push_back(milliseconds(application.takeCPUNanoseconds()));
    }
    return {summarise(busy), summarise(cpu), summarise(wall)};
}

void printTimed(const char* name, const Timed& timed) {
    std::printf("%-28s %8.2f %8.2f %8.2f %10.2f %8.2f %8.2f %10.2f\n", name, timed.busy.median,
                timed.busy.min, timed.busy.max, timed.cpu.median, timed.cpu.min, timed.cpu.max,
                timed.wall.median);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int heartbeats = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    TimedApplication application(argc, argv);

    const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "kestrelane-bench-XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    const fs::path data = root / "data" / "Kestrelane";
    fs::create_directories(data);

    QElapsedTimer step;
    step.start();
    const Calendar calendar = Calendar::current(processEnvironment());
    PersistedState state = bench::StateGenerator(2026).generate({10'000, 100'000});
    bench::centreOn(state, Instant::now(), calendar);
    bench::writeStateDocument(state, data / "state.json");
    std::printf("generated state: %.1f MB in %lld ms\n",
                static_cast<double>(fs::file_size(data / "state.json")) / 1e6,
                static_cast<long long>(step.restart()));

    AppEnvironment environment;
    environment.locations = DataLocations{.dataFolder = data,
                                          .stateFile = data / "state.json",
                                          .hostsBackupsFolder = data / "Backups",
                                          .dailyBackupFolder = root / "Documents" / "Backups"};
    environment.hostsFile = root / "hosts";
    std::ofstream(environment.hostsFile) << "127.0.0.1 localhost\n";
    environment.runner = std::make_shared<CopyRunner>();
    environment.notifications = std::make_shared<NoNotifications>();
    environment.calendar = calendar;

    std::unique_ptr<AppModel> model = AppModel::compose(std::move(environment));
    std::printf("model composed (state file read): %lld ms\n",
                static_cast<long long>(step.restart()));

    DialogFilePicker picker;
    ViewContext context{picker};
    auto* window = new MainWindow(*model, context);
    // The window's loop, as the app starts it: it recovers, then sleeps for
    // an hour (the benchmark beats itself).
    HeartbeatLoop* loop = startHeartbeatLoop(*model, {std::chrono::hours(1)});
    // The default size, whatever the offscreen screen would make of it.
    window->resize(MainWindow::defaultSize);
    window->show();
    bool recovered = false;
    QObject::connect(loop, &HeartbeatLoop::recoveryFinished, [&recovered] { recovered = true; });
    processUntil([&recovered] { return recovered; });
    settle();
    std::printf("window shown and recovered: %lld ms (%zu tasks)\n",
                static_cast<long long>(step.restart()), model->derived().tasks().size());
    std::printf("resident memory: %s; peak %s\n\n", statusLine("VmRSS:").c_str() + 6,
                statusLine("VmHWM:").c_str() + 6);

    std::printf("%zu tasks on the day, %zu completed this week\n\n",
                model->derived().selectedDayTasks().size(),
                model->derived().weeklyReview().completedTaskIDs.size());

    std::printf("heartbeat\n%-12s %35s %26s %17s\n", "page", "GUI ms (median/min/p95/max)",
                "GUI CPU ms (median/min/max)", "wall ms (med/max)");
    for (const auto destination : Destination::allCases) {
        model->setDestination(Destination(destination));
        settle();
        std::vector<double> busy;
        std::vector<double> cpu;
        std::vector<double> wall;
        for (int i = 0; i < heartbeats; ++i) {
            application.takeBusyNanoseconds();
            application.takeCPUNanoseconds();
            QElapsedTimer timer;
            timer.start();
            QFuture<void> beat;
            // As the loop's timer would: on the GUI thread.
            application.measure([&] { beat = model->heartbeat().beat(); });
            processUntil([&beat] { return beat.isFinished(); });
            settle();
            wall.push_back(milliseconds(timer.nsecsElapsed()));
            busy.push_back(milliseconds(application.takeBusyNanoseconds()));
            cpu.push_back(milliseconds(application.takeCPUNanoseconds()));
        }
        const Summary b = summarise(busy);
        const Summary c = summarise(cpu);
        const Summary w = summarise(wall);
        std::printf("%-12s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n",
                    std::string(Destination(destination).rawValue()).c_str(), b.median, b.min,
                    b.p95, b.max, c.median, c.min, c.max, w.median, w.max);
    }

    const int runs = std::max(3, heartbeats / 3);
    std::printf("\n%d runs each\n%-28s %26s %28s %10s\n", runs, "step", "GUI ms (median/min/max)",
                "GUI CPU ms (median/min/max)", "wall ms");
    const LocalDay today = model->published().selectedDay();
    const std::vector<LocalDay> week = model->derived().weekDays();
    const auto after = std::find(week.begin(), week.end(), today);
    const LocalDay quiet =
        after != week.end() && after + 1 != week.end() ? *(after + 1) : week.front();
    model->setDestination(Destination(Destination::today));
    settle();
    printTimed("day switch: today to next",
               timeSteps(
                   application, runs, [&] { model->setSelectedDay(today); },
                   [&] { model->setSelectedDay(quiet); }));
    printTimed("day switch: back to today",
               timeSteps(
                   application, runs, [&] { model->setSelectedDay(quiet); },
                   [&] { model->setSelectedDay(today); }));
    model->setSelectedDay(today);
    const auto go = [&model](Destination::Case destination) {
        return [&model, destination] { model->setDestination(Destination(destination)); };
    };
    printTimed("open Today from Week",
               timeSteps(application, runs, go(Destination::week), go(Destination::today)));
    printTimed("open Review from Today",
               timeSteps(application, runs, go(Destination::today), go(Destination::review)));
    printTimed("open Review from Week",
               timeSteps(application, runs, go(Destination::week), go(Destination::review)));
    std::printf("\nresident memory: %s; peak %s\n", statusLine("VmRSS:").c_str() + 6,
                statusLine("VmHWM:").c_str() + 6);

    delete window;
    loop->cancel();
    HeartbeatLoop::finishAll(*model, std::chrono::seconds(10));
    model.reset();
    fs::remove_all(root);
    return 0;
}
