#include "ui/window/EditorSheet.h"

#include "app/AppModel.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "ui/toolkit/KeyedRows.h"
#include "ui/toolkit/RowListView.h"
#include "ui/window/Pages.h"
#include "ui/window/TaskEditorRequest.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <utility>

namespace kestrelane {

EditorSheet::EditorSheet(AppModel& model, ViewContext& context, QWidget* window)
    : QObject(window), model_(model), context_(context), window_(window) {}

EditorSheet::~EditorSheet() {
    if (dialog_) {
        dialog_->disconnect(this);
    }
}

void EditorSheet::refresh() {
    const std::optional<FocusTask>& selected = model_.published().selectedTask();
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
    const FocusTask task = *model_.published().selectedTask();
    if (!dialog_) {
        opener_ = QApplication::focusWidget();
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
        .input = taskEditorInput(model_, task),
        .onSave = [&model =
                       model_](const FocusTask& edited,
                               TimeSpent timeSpent) { model.tasks().saveTask(edited, timeSpent); },
        .dismiss =
            [sheet] {
                if (sheet) {
                    sheet->reject();
                }
            },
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
    const std::optional<Uuid> task = std::exchange(shownTask_, std::nullopt);
    if (model_.published().selectedTask()) {
        model_.setSelectedTask(std::nullopt);
    }
    if (task) {
        returnFocus(*task);
    }
}

void EditorSheet::returnFocus(const Uuid& task) {
    QWidget* opener = std::exchange(opener_, nullptr);
    // The task's card or row in a list, that list first where it had the
    // focus.
    RowListView* list = nullptr;
    for (RowListView* candidate : window_->findChildren<RowListView*>()) {
        if (candidate->isVisible() && candidate->rows() && candidate->rows()->rowOf(task) &&
            (!list || candidate == opener)) {
            list = candidate;
        }
    }
    // Set while the window may still be inactive (a window manager makes it
    // active again as the sheet goes; without one, the call below does):
    // the focus is told of once, as the window becomes active.
    if (list) {
        list->focusRow(*list->rows()->rowOf(task), -1, Qt::OtherFocusReason);
    } else if (opener && opener->isVisible() && opener->isEnabled()) {
        opener->setFocus(Qt::OtherFocusReason);
    }
    window_->window()->activateWindow();
}

} // namespace kestrelane
