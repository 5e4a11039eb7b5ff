/*
 * Shows the latest error in a single window-modal message box, created on the first error and
 * reused afterwards. A changed text is swapped in and the box refitted; no error closes the box.
 * The box deletes itself on closing, and its finished signal clears the pointer and emits
 * dismissed().
 */
#include "ui/window/ErrorAlert.h"

#include "ui/toolkit/AlertBox.h"
#include "ui/toolkit/Label.h"

#include <QMessageBox>
#include <QPushButton>

namespace kestrelane {

ErrorAlert::ErrorAlert(QWidget* window) : QObject(window), window_(window) {}

// Disconnecting keeps a box that outlives this object from calling finished() on it.
ErrorAlert::~ErrorAlert() {
    if (box_) {
        box_->disconnect(this);
    }
}

void ErrorAlert::showError(const std::optional<std::string>& error) {
    if (!error) {
        if (box_) {
            // Closing here still emits finished, so dismissed() follows even when the model
            // cleared the error.
            box_->done(0);
        }
        return;
    }
    const QString message = qtext(*error);
    if (!box_) {
        box_ = new QMessageBox(window_);
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setWindowModality(Qt::WindowModal);
        box_->setWindowTitle(QStringLiteral("Wrenmoor"));
        box_->setTextFormat(Qt::PlainText);
        // Something went wrong: the warning sign, not the app's own icon.
        box_->setIcon(QMessageBox::Warning);
        QPushButton* ok = box_->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box_->setDefaultButton(ok);
        box_->setEscapeButton(ok);
        connect(box_, &QMessageBox::finished, this, &ErrorAlert::finished);
        box_->setText(message);
        fitAlert(*box_);
        box_->open();
        return;
    }
    // The same text again leaves the box as it is, with no refit.
    if (box_->text() != message) {
        box_->setText(message);
        fitAlert(*box_);
    }
}

void ErrorAlert::finished() {
    box_ = nullptr;
    emit dismissed();
}

} // namespace kestrelane
