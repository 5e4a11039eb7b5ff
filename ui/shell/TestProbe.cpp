#include "TestProbe.h"

#include "AppModel.h"
#include "AppShell.h"
#include "toolkit/Label.h"
#include "toolkit/UpdateCoalescer.h"

#include <QEvent>
#include <QLabel>
#include <QSaveFile>
#include <ctime>

namespace kestrelane {

namespace {

// One line per fact: line breaks inside a text would start a new fact.
QByteArray line(const char* key, const QString& value) {
    QString flat = value;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QByteArray(key) + ": " + flat.toUtf8() + '\n';
}

} // namespace

TestProbe::TestProbe(AppModel& model, AppShell& shell, QString path, QObject* parent)
    : QObject(parent), model_(model), shell_(shell), path_(std::move(path)),
      coalescer_(new UpdateCoalescer(
          model, [this] { write(); }, this)) {
    connect(&shell_, &AppShell::windowCreated, coalescer_, &UpdateCoalescer::schedule);
    connect(&shell_, &AppShell::windowCreated, this, &TestProbe::watchWindow);
    coalescer_->schedule();
}

void TestProbe::watchWindow() {
    if (!painted_ && shell_.window()) {
        shell_.window()->installEventFilter(this);
    }
}

bool TestProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !painted_) {
        watched->removeEventFilter(this);
        // Stamped at the next turn of the event loop, once the frame is done.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const auto seconds = [](clockid_t clock) {
                    timespec now{};
                    clock_gettime(clock, &now);
                    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
                };
                painted_ = seconds(CLOCK_MONOTONIC);
                paintedCPU_ = seconds(CLOCK_PROCESS_CPUTIME_ID);
                write();
            },
            Qt::QueuedConnection);
    }
    return false;
}

TestProbe* TestProbe::fromEnvironment(AppModel& model, AppShell& shell, QObject* parent) {
    const QString path = qEnvironmentVariable(variable);
    return path.isEmpty() ? nullptr : new TestProbe(model, shell, path, parent);
}

void TestProbe::write() {
    QByteArray text;
    MainWindow* window = shell_.window();
    text += line("window",
                 window && window->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
    text += line("backup", qtext(model_.backupStatus()));
    if (painted_) {
        text += line("painted", QString::number(*painted_, 'f', 6));
        text += line("painted-cpu", QString::number(paintedCPU_, 'f', 6));
    }
    for (const FocusTask& task : model_.tasks()) {
        text += line("task", qtext(task.title));
    }
    if (window) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                text += line("text", label->text());
            }
        }
    }
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

} // namespace kestrelane
