/*
 * Turns each status-line data-file action into a model call, with two exceptions: restoring a
 * chosen backup is handed to the window through restoreChosen(), and starting afresh is first
 * confirmed in a window-modal warning box. A QPointer tracks that box, so at most one shows at a
 * time and the pointer goes null once the box deletes itself. refresh() closes the box when the
 * window model stops offering a confirmation. The model's startAfresh runs only when the confirm
 * button closed the box and the confirmation is still offered at that moment.
 */
#include "ui/window/DataFileWays.h"

#include "app/AppModel.h"
#include "app/BackupActions.h"
#include "app/BlockingActions.h"
#include "app/WindowModel.h"
#include "qtsupport/QText.h"
#include "ui/toolkit/AlertBox.h"
#include "ui/toolkit/Tone.h"

#include <QPushButton>

namespace kestrelane {

// Parented to the window, so it is destroyed with it; the model and window model it refers to must
// outlive it.
DataFileWays::DataFileWays(AppModel& model, const WindowModel& windowModel, QWidget& window)
    : QObject(&window), model_(model), windowModel_(windowModel), window_(window) {}

void DataFileWays::take(DataFileAction action) {
    switch (action) {
    case DataFileAction::saveShownData:
        model_.backups().saveShownData();
        return;
    case DataFileAction::restoreLatestStateBackup:
        model_.backups().restoreLatestStateBackup();
        return;
    case DataFileAction::restoreBackup:
        // The Data Safety page's own restore: its file choice and its
        // confirmation, on the page that explains them.
        emit restoreChosen();
        return;
    case DataFileAction::startAfresh:
        confirmStartAfresh();
        return;
    case DataFileAction::removeBlock:
        model_.blocking().removeLeftoverBlock();
        return;
    }
}

void DataFileWays::refresh() {
    // reject() finishes the box, which deletes itself (WA_DeleteOnClose) and so nulls
    // startAfresh_; its finished handler finds no confirmation and does nothing.
    if (startAfresh_ && !windowModel_.startAfreshConfirmation()) {
        // Nothing to start afresh from any more (the file was restored).
        startAfresh_->reject();
    }
}

void DataFileWays::confirmStartAfresh() {
    const std::optional<StartAfreshConfirmation> text = windowModel_.startAfreshConfirmation();
    // An open box makes repeated clicks a no-op instead of stacking boxes; no confirmation text
    // means nothing to confirm.
    if (startAfresh_ || !text) {
        return;
    }
    auto* box = new QMessageBox(&window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(qtext(text->title));
    box->setText(qtext(text->text));
    box->setInformativeText(qtext(text->informativeText));
    QPushButton* confirm = box->addButton(qtext(text->confirm), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(qtext(text->cancel), QMessageBox::RejectRole);
    // Starting afresh takes a deliberate choice: Return and Escape cancel.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Only the confirm button's text turns red, with the red taken from the box's own palette.
    QPalette red = confirm->palette();
    red.setColor(QPalette::ButtonText, toneColor(Tone::red, box->palette()));
    confirm->setPalette(red);
    // The confirmation is checked again here, since the file may have been restored while the box
    // was open; cancel, Escape, Return and a reject() from refresh() all skip startAfresh.
    connect(box, &QDialog::finished, this, [this, box, confirm] {
        if (box->clickedButton() == confirm && windowModel_.startAfreshConfirmation()) {
            model_.backups().startAfresh();
        }
    });
    fitAlert(*box);
    // Set before open(), which returns at once and blocks input to the window only.
    startAfresh_ = box;
    box->open();
}

} // namespace kestrelane
