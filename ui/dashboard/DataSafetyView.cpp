#include "ui/dashboard/DataSafetyView.h"

#include "app/AppModel.h"
#include "app/PageModel.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/AlertBox.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/UpdateCoalescer.h"
#include "ui/toolkit/ViewContext.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrelane {

namespace {

// A card of the page: its texts and button stacked leading-aligned, 14 apart.
// The three cards span the column, so they line up as one width.
Card* stackedCard(std::initializer_list<QWidget*> children) {
    auto* card = new Card;
    card->setExpandsToWidth(true);
    card->contentLayout()->setSpacing(14);
    for (QWidget* child : children) {
        const bool button = qobject_cast<QPushButton*>(child) != nullptr;
        card->contentLayout()->addWidget(child, 0, button ? Qt::AlignLeft : Qt::Alignment());
    }
    return card;
}

// Text that makes its card as wide as itself, wrapping only in a narrow column.
Label* wrapping(Label* label) {
    label->setWrapping(true);
    label->setPrefersOneLine(true);
    return label;
}

} // namespace

DataSafetyView::DataSafetyView(AppModel& model, ViewContext& context, QWidget* parent)
    : PageFrame(PageFrameStyle::standard(), parent), model_(model), context_(context),
      status_(new SymbolLabel("checkmark.shield.fill", QString(), TextStyle::body, Tone::green)),
      backUpNow_(new ActionButton(QStringLiteral("Back Up Now"))),
      export_(new ActionButton(QStringLiteral("Export Backup\u2026"))),
      restore_(new ActionButton(QStringLiteral("Restore Backup\u2026"), ButtonRole::destructive)) {
    addChild(new PageHeader(
        QStringLiteral("Data Safety"),
        QStringLiteral(
            "Your tasks and history stay on this computer, with independent recovery copies.")));

    wrapping(status_->textLabel());
    addChild(stackedCard(
        {status_,
         wrapping(new Label(QStringLiteral("A daily copy is stored in Documents/Kestrelane "
                                           "Backups. Every edit also preserves the previous "
                                           "database version."),
                            TextStyle::callout, Tone::secondary)),
         backUpNow_}));
    addChild(stackedCard(
        {new Label(QStringLiteral("Portable backup"), TextStyle::headline),
         wrapping(new Label(
             QStringLiteral("Export a complete JSON backup you can keep on another drive."),
             TextStyle::body, Tone::secondary)),
         export_}));
    addChild(stackedCard(
        {new Label(QStringLiteral("Restore"), TextStyle::headline),
         wrapping(new Label(QStringLiteral("Kestrelane validates the backup and preserves your "
                                           "current database before restoring."),
                            TextStyle::body, Tone::secondary)),
         restore_}));

    connect(backUpNow_, &QPushButton::clicked, this, [this] { model_.createDailyBackup(); });
    connect(export_, &QPushButton::clicked, this, [this] { exportBackup(); });
    connect(restore_, &QPushButton::clicked, this, [this] { chooseRestore(); });

    // What it shows: the backup status.
    auto* shown = new PageModel(model_, {PublishedValue::backupStatus}, this);
    coalescer_ = new UpdateCoalescer(
        shown, &PageModel::changed, [this] { refresh(); }, this);
    refresh();
}

void DataSafetyView::refresh() {
    status_->setText(qtext(model_.backupStatus()));
    // A status that asks for attention is a warning, not the shield of a
    // success.
    if (model_.backupLevel() == BackupStatus::Level::needsAttention) {
        status_->setSymbol("exclamationmark.triangle.fill");
        status_->setTone(Tone::orange);
    } else {
        status_->setSymbol("checkmark.shield.fill");
        status_->setTone(Tone::green);
    }
}

void DataSafetyView::exportBackup() {
    // The model outlives the panel; the page may not.
    AppModel* model = &model_;
    context_.filePicker.chooseSaveFile(
        this, QStringLiteral("Kestrelane Backup.json"),
        [model](const std::filesystem::path& file) { model->exportBackup(file); });
}

void DataSafetyView::chooseRestore() {
    QPointer<DataSafetyView> page(this);
    context_.filePicker.chooseOpenFile(this, [page](const std::filesystem::path& file) {
        if (page) {
            page->confirmRestore(file);
        }
    });
}

void DataSafetyView::confirmRestore(const std::filesystem::path& file) {
    restoreURL_ = file;
    if (confirmation_) {
        // Already asking: the newer choice is the one to confirm.
        return;
    }
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Restore this backup?"));
    box->setText(QStringLiteral("Restore this backup?"));
    box->setInformativeText(QStringLiteral("Your current database will be backed up first."));
    confirmButton_ = box->addButton(QStringLiteral("Restore Backup"), QMessageBox::DestructiveRole);
    cancelButton_ = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(cancelButton_.data()));
    box->setEscapeButton(cancelButton_);
    if (auto* restore = qobject_cast<QPushButton*>(confirmButton_.data())) {
        QPalette red = restore->palette();
        red.setColor(QPalette::ButtonText, toneColor(Tone::red, box->palette()));
        restore->setPalette(red);
    }
    // Every way out clears the choice; only "Restore Backup" uses it first.
    connect(box, &QDialog::finished, this, [this, box] {
        std::optional<std::filesystem::path> chosen = std::exchange(restoreURL_, std::nullopt);
        if (box->clickedButton() == confirmButton_ && chosen) {
            model_.restoreBackup(*chosen);
        }
    });
    fitAlert(*box);
    confirmation_ = box;
    box->open();
}

QAbstractButton* DataSafetyView::confirmRestoreButton() const {
    return confirmation_ ? confirmButton_.data() : nullptr;
}

QAbstractButton* DataSafetyView::cancelRestoreButton() const {
    return confirmation_ ? cancelButton_.data() : nullptr;
}

} // namespace kestrelane
