#include "ui/dashboard/DataSafetyView.h"

#include "app/AppModel.h"
#include "app/BackupActions.h"
#include "app/DataSafetyPage.h"
#include "app/DataSafetyPageModel.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/AlertBox.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/StatusAnnouncer.h"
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
      page_(new DataSafetyPageModel(model, this)) {
    const DataSafetyPage page = page_->page();
    status_ = new SymbolLabel(page.status.symbol, QString(), TextStyle::body, Tone::green);
    backUpNow_ = new ActionButton(page.daily.button);
    export_ = new ActionButton(page.portable.button);
    restore_ = new ActionButton(page.restore.button, ButtonRole::destructive);
    addChild(new PageHeader(page.title, page.subtitle));

    wrapping(status_->textLabel());
    // The last export or restore, under the day's backup (which it does not
    // replace).
    transfer_ =
        new SymbolLabel("checkmark.circle.fill", QString(), TextStyle::callout, Tone::secondary);
    wrapping(transfer_->textLabel());
    // A new status ("Backed up today at …", "Exported · …") is spoken,
    // wherever the focus is.
    announcer_ = new StatusAnnouncer(status_);
    transferAnnouncer_ = new StatusAnnouncer(transfer_);
    addChild(stackedCard(
        {status_, transfer_,
         wrapping(new Label(page.daily.explanation, TextStyle::callout, Tone::secondary)),
         backUpNow_}));
    addChild(stackedCard(
        {new Label(page.portable.heading, TextStyle::headline),
         wrapping(new Label(page.portable.explanation, TextStyle::body, Tone::secondary)),
         export_}));
    addChild(stackedCard(
        {new Label(page.restore.heading, TextStyle::headline),
         wrapping(new Label(page.restore.explanation, TextStyle::body, Tone::secondary)),
         restore_}));

    connect(backUpNow_, &QPushButton::clicked, this,
            [this] { model_.backups().createDailyBackup(); });
    connect(export_, &QPushButton::clicked, this, [this] { exportBackup(); });
    connect(restore_, &QPushButton::clicked, this, [this] { chooseRestore(); });

    coalescer_ = new UpdateCoalescer(
        page_, &DataSafetyPageModel::changed, [this] { refresh(); }, this);
    refresh();
}

void DataSafetyView::refresh() {
    const DataSafetyPage::Status status = page_->page().status;
    status_->setText(status.text);
    status_->setSymbol(status.symbol);
    announcer_->follow(status.text);
    transfer_->setText(status.lastTransfer.value_or(QString()));
    transfer_->setVisible(status.lastTransfer.has_value());
    transferAnnouncer_->follow(status.lastTransfer.value_or(QString()));
    // A status that asks for attention is a warning, not a success's green.
    switch (status.level) {
    case BackupStatus::Level::needsAttention:
        status_->setTone(Tone::orange);
        break;
    case BackupStatus::Level::ok:
        status_->setTone(Tone::green);
        break;
    }
}

void DataSafetyView::exportBackup() {
    // The model outlives the panel; the page may not.
    AppModel* model = &model_;
    context_.filePicker.chooseSaveFile(
        this, page_->page().exportName,
        [model](const std::filesystem::path& file) { model->backups().exportBackup(file); });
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
    restorePath_ = file;
    if (confirmation_) {
        // Already asking: the newer choice is the one to confirm.
        return;
    }
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    const DataSafetyPage::RestoreQuestion question = page_->page().restoreQuestion;
    box->setWindowTitle(question.title);
    box->setText(question.title);
    box->setInformativeText(question.detail);
    confirmButton_ = box->addButton(question.restore, QMessageBox::DestructiveRole);
    cancelButton_ = box->addButton(question.cancel, QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(cancelButton_.data()));
    box->setEscapeButton(cancelButton_);
    if (auto* restore = qobject_cast<QPushButton*>(confirmButton_.data())) {
        QPalette red = restore->palette();
        red.setColor(QPalette::ButtonText, toneColor(Tone::red, box->palette()));
        restore->setPalette(red);
    }
    // Every way out clears the choice; only "Restore Backup" uses it first.
    connect(box, &QDialog::finished, this, [this, box] {
        std::optional<std::filesystem::path> chosen = std::exchange(restorePath_, std::nullopt);
        if (box->clickedButton() == confirmButton_ && chosen) {
            model_.backups().restoreBackup(*chosen);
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
