#pragma once

#include <QObject>
#include <QString>

namespace kestrelane {

class AppModel;
class AppShell;
class UpdateCoalescer;

// For the end-to-end test of the real program: when KESTRELANE_TEST_PROBE
// names a file, the app writes what it shows there after each publication,
// one fact a line ("window: open", "backup: <status>", "task: <title>" for
// every task of the model, "text: <text>" for every visible label of the
// window). Nothing is written without that variable.
class TestProbe : public QObject {
    Q_OBJECT

public:
    static constexpr const char* variable = "KESTRELANE_TEST_PROBE";

    TestProbe(AppModel& model, AppShell& shell, QString path, QObject* parent = nullptr);

    // The probe the environment asks for, or none.
    static TestProbe* fromEnvironment(AppModel& model, AppShell& shell, QObject* parent);

    void write();

private:
    AppModel& model_;
    AppShell& shell_;
    QString path_;
    UpdateCoalescer* coalescer_;
};

} // namespace kestrelane
