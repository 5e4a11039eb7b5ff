#include "TestProbe.h"

#include "AppModel.h"
#include "AppShell.h"
#include "toolkit/Label.h"
#include "toolkit/UpdateCoalescer.h"

#include <QLabel>
#include <QSaveFile>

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
    coalescer_->schedule();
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
