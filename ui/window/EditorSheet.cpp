#include "EditorSheet.h"

#include "AppModel.h"
#include "Pages.h"
#include "SessionEngineState.h"
#include "TaskEditorRequest.h"

#include <QDialog>
#include <QVBoxLayout>

namespace kestrelane {

EditorSheet::EditorSheet(AppModel& model, ViewContext& context, QWidget* window)
    : QObject(window), model_(model), context_(context), window_(window) {}

EditorSheet::~EditorSheet() {
    if (dialog_) {
        dialog_->disconnect(this);
    }
}

void EditorSheet::refresh() {
    const std::optional<FocusTask>& selected = model_.selectedTask();
    if (!selected) {
        if (dialog_) {
            dialog_->reject();
        }
        return;
    }
    if (dialog_ && shownTask_ == selected->id) {
        return;
    }
    open();
}

void EditorSheet::open() {
    const FocusTask task = *model_.selectedTask();
    if (!dialog_) {
        dialog_ = new QDialog(window_);
        dialog_->setWindowModality(Qt::WindowModal);
        // Its name for assistive technology, as its heading reads.
        dialog_->setWindowTitle(QStringLiteral("Task details"));
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog_);
        layout->setContentsMargins(0, 0, 0, 0);
        connect(dialog_, &QDialog::finished, this, &EditorSheet::closed);
    }
    if (content_) {
        // Another task: its editor replaces the shown one.
        content_->hide();
        content_->deleteLater();
    }
    QPointer<QDialog> sheet = dialog_;
    TaskEditorRequest request{
        .task = task,
        .groups = model_.blockingSessions().groups,
        .onSave =
            [&model = model_](const FocusTask& edited, AppModel::TimeSpent timeSpent) {
                model.saveTask(edited, timeSpent);
            },
        .dismiss =
            [sheet] {
                if (sheet) {
                    sheet->reject();
                }
            },
        .now = model_.now(),
        .timeZoneID = model_.calendar().timeZoneID(),
        .localeName = model_.localeName(),
    };
    content_ = makeTaskEditor(std::move(request), context_, dialog_);
    dialog_->layout()->addWidget(content_);
    shownTask_ = task.id;
    dialog_->show();
}

void EditorSheet::closed() {
    // WA_DeleteOnClose takes the dialog and its content away.
    dialog_ = nullptr;
    content_ = nullptr;
    shownTask_.reset();
    if (model_.selectedTask()) {
        model_.setSelectedTask(std::nullopt);
    }
}

} // namespace kestrelane
