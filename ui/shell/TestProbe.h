#pragma once

#include "core/store/SnapshotIdentity.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QTimer;

namespace kestrelane {

class AppModel;
struct PersistedState;
class AppShell;
class MainWindow;
class UpdateCoalescer;

// For the end-to-end test of the real program: when KESTRELANE_TEST_PROBE
// names a file, the app writes what it shows there after each publication,
// one fact a line ("window: open", "backup: <status>", "task: <title>" for
// every task of the model, "text: <text>" for every visible label of the
// window), and "painted: <seconds>", the monotonic clock when the first
// window had been painted, with "painted-cpu: <seconds>", the processor time
// the process had used by then (for the start-up benchmark); "tasks-painted"
// and "tasks-painted-cpu" are the same for the window complete with the tasks
// read at start: the end of its last update after the task list first arrived
// and before the window stayed unchanged for a while. Nothing is written
// without that variable.
class TestProbe : public QObject {
    Q_OBJECT

public:
    static constexpr const char* variable = "KESTRELANE_TEST_PROBE";

    TestProbe(AppModel& model, AppShell& shell, QString path, QObject* parent = nullptr);

    // The probe the environment asks for, or none.
    static TestProbe* fromEnvironment(AppModel& model, AppShell& shell, QObject* parent);

    void write();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A reading of the monotonic clock and of the process's processor time.
    struct Stamp {
        double seconds = 0;
        double cpu = 0;
    };
    static Stamp stampNow();

    void watchWindow();
    void noteTasks();
    // The task titles and the texts of the window's visible labels.
    void appendContents(QByteArray& text, MainWindow* window);

    AppModel& model_;
    AppShell& shell_;
    QString path_;
    UpdateCoalescer* coalescer_;
    std::optional<Stamp> painted_;
    // Set once the first non-empty task list has been published.
    bool tasksArrived_ = false;
    std::optional<Stamp> lastUpdate_;
    std::optional<Stamp> tasksPainted_;
    QTimer* still_;
    // The task lines of the document last listed, and the text last written.
    SnapshotIdentity listed_;
    QByteArray taskLines_;
    QByteArray written_;
};

} // namespace kestrelane
