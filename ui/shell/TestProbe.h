#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace kestrelane {

class AppModel;
class AppShell;
class UpdateCoalescer;

// For the end-to-end test of the real program: when KESTRELANE_TEST_PROBE
// names a file, the app writes what it shows there after each publication,
// one fact a line ("window: open", "backup: <status>", "task: <title>" for
// every task of the model, "text: <text>" for every visible label of the
// window), and "painted: <seconds>", the monotonic clock when the first
// window had been painted, with "painted-cpu: <seconds>", the processor time
// the process had used by then (for the start-up benchmark). Nothing is written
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
    void watchWindow();

    AppModel& model_;
    AppShell& shell_;
    QString path_;
    UpdateCoalescer* coalescer_;
    std::optional<double> painted_;
    double paintedCPU_ = 0; // processor time of all threads until then
};

} // namespace kestrelane
