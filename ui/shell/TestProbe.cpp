#include "ui/shell/TestProbe.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/PublishedState.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/store/TaskStoreSnapshot.h"
#include "ui/shell/AppShell.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QEvent>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>
#include <ctime>

namespace kestrelane {

namespace {

// How long the window stays unchanged before the last update counts as the
// one that completed it.
constexpr int stillMilliseconds = 250;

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
          &model, &AppModel::changed, [this] { write(); }, this)),
      still_(new QTimer(this)) {
    still_->setSingleShot(true);
    still_->setInterval(stillMilliseconds);
    connect(still_, &QTimer::timeout, this, [this] {
        tasksPainted_ = lastUpdate_;
        write();
    });
    connect(&model_, &AppModel::changed, this, [this](PublishedValues values) {
        if (values.contains(PublishedValue::taskSnapshot)) {
            noteTasks();
        }
    });
    connect(&shell_, &AppShell::windowCreated, coalescer_, &UpdateCoalescer::schedule);
    connect(&shell_, &AppShell::windowCreated, this, &TestProbe::watchWindow);
    coalescer_->schedule();
}

TestProbe::Stamp TestProbe::stampNow() {
    const auto seconds = [](clockid_t clock) {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    return {seconds(CLOCK_MONOTONIC), seconds(CLOCK_PROCESS_CPUTIME_ID)};
}

void TestProbe::watchWindow() {
    if ((!painted_ || !tasksPainted_) && shell_.window()) {
        shell_.window()->installEventFilter(this);
    }
}

void TestProbe::noteTasks() {
    if (!tasksArrived_ && !model_.derived().tasks().empty()) {
        tasksArrived_ = true;
    }
}

bool TestProbe::eventFilter(QObject* watched, QEvent* event) {
    const bool paint = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
    if (!paint) {
        return false;
    }
    const bool firstPaint = !painted_;
    const bool tasksPaint = tasksArrived_ && !tasksPainted_;
    if (firstPaint || tasksPaint) {
        // Stamped at the next turn of the event loop, once the frame is done.
        QMetaObject::invokeMethod(
            this,
            [this, firstPaint, tasksPaint] {
                const Stamp now = stampNow();
                if (firstPaint && !painted_) {
                    painted_ = now;
                    write();
                }
                if (tasksPaint && !tasksPainted_) {
                    lastUpdate_ = now;
                    still_->start();
                }
            },
            Qt::QueuedConnection);
    }
    if (painted_ && tasksPainted_) {
        watched->removeEventFilter(this);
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
    text += line("backup", qtext(model_.published().backupStatus().text));
    if (painted_) {
        text += line("painted", QString::number(painted_->seconds, 'f', 6));
        text += line("painted-cpu", QString::number(painted_->cpu, 'f', 6));
    }
    if (tasksPainted_) {
        text += line("tasks-painted", QString::number(tasksPainted_->seconds, 'f', 6));
        text += line("tasks-painted-cpu", QString::number(tasksPainted_->cpu, 'f', 6));
    }
    // While the first task list is being laid out and painted, only the
    // stamps are written: listing every task and label then would slow the
    // very start-up that the stamps measure. The rest follows once the window
    // is still.
    const bool timing = tasksArrived_ && !tasksPainted_ && window && window->isVisible();
    if (timing) {
        text += line("listing", QStringLiteral("after the tasks are painted"));
    } else {
        appendContents(text, window);
    }
    if (text == written_) {
        return; // the window's clock ticked, nothing shown changed
    }
    written_ = text;
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

void TestProbe::appendContents(QByteArray& text, MainWindow* window) {
    const SnapshotIdentity document = model_.published().taskSnapshot().identity();
    if (listed_ != document) {
        // Listed again only for another document: a heartbeat that finds the
        // file unchanged publishes the same one.
        taskLines_.clear();
        for (const FocusTask& task : model_.derived().tasks()) {
            taskLines_ += line("task", qtext(task.title));
        }
        listed_ = document;
    }
    text += taskLines_;
    if (window) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                text += line("text", label->text());
            }
        }
    }
}

} // namespace kestrelane
