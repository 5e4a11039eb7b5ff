#include "ui/dashboard/DomainEditorView.h"

#include "app/AppModel.h"
#include "app/BlockingActions.h"
#include "app/DomainEditorModel.h"
#include "app/DomainEditorPage.h"
#include "app/FutureChain.h"
#include "app/PublishedState.h"
#include "ui/toolkit/AccessibleRole.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/ElidedCheckBox.h"
#include "ui/toolkit/FocusHandOver.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PlaceholderTone.h"
#include "ui/toolkit/RowWidgets.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelane {

// One rule: the toggle labelled with the domain, then the remove button.
class DomainEditorView::Row final : public QWidget {
public:
    Row(AppModel& model, const DomainEditorModel& rows, QWidget* parent)
        : QWidget(parent), model_(model), rows_(rows), toggle_(new ElidedCheckBox),
          remove_(new QToolButton) {
        setAccessibleRole(this, QAccessible::ListItem);
        toggle_->setFont(monospacedFont(textStyleFont(TextStyle::body)));
        remove_->setIcon(symbolIcon("trash", Tone::red));
        remove_->setIconSize(QSize(15, 15));
        remove_->setAutoRaise(true);
        remove_->setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(toggle_);
        layout->addWidget(remove_);
        layout->addStretch(1);
        // The rule of the last refresh goes to the model; the model finds the
        // stored one by id.
        // Any change of the switch (a click, Space, assistive technology).
        // The model answers later, so a second change before its answer
        // counts too; only showing the stored value writes nothing back.
        // Until it has answered, the switch shows what the user chose: a
        // publication meanwhile (the clock, a heartbeat) still holds the
        // stored value, and showing that would switch it back and forth
        // (and tell assistive technology each time).
        connect(toggle_, &QCheckBox::toggled, this, [this](bool checked) {
            ++pending_;
            whenFinished(model_.blocking().setRuleEnabled(row_.rule, checked), this,
                         [this](const QFuture<void>&) {
                             if (--pending_ == 0) {
                                 showStored();
                             }
                         });
        });
        connect(remove_, &QToolButton::clicked, this,
                [this] { model_.blocking().removeRule(row_.rule); });
    }

    void display(const DomainRow& row) {
        row_ = row;
        if (toggle_->fullText() != row.text) {
            // A domain too long for the row keeps its start and its end.
            toggle_->setFullText(row.text);
            setAccessibleName(row.name);
            remove_->setAccessibleName(row.removeName);
            remove_->setToolTip(row.removeName.toHtmlEscaped());
        }
        // Also after a refused switch, which left the box showing the user's
        // click rather than the stored value.
        if (pending_ == 0 && toggle_->isChecked() != row.rule.isEnabled) {
            const QSignalBlocker showing(toggle_);
            toggle_->setChecked(row.rule.isEnabled);
        }
    }

    void setLocked(bool locked) {
        toggle_->setEnabled(!locked);
        remove_->setEnabled(!locked);
    }

    ElidedCheckBox* toggle() const { return toggle_; }
    QToolButton* removeButton() const { return remove_; }

private:
    // The rule as stored now (the model's answer is in).
    void showStored() {
        if (const std::optional<DomainRow> stored = rows_.row(row_.rule.id)) {
            display(*stored);
        }
    }

    AppModel& model_;
    const DomainEditorModel& rows_;
    // Changes of the switch the model has not answered yet.
    int pending_ = 0;
    DomainRow row_;
    ElidedCheckBox* toggle_;
    QToolButton* remove_;
};

// A rule's row is known by the rule's id.
struct DomainEditorView::RuleKey {
    const Uuid& operator()(const DomainRow& row) const { return row.rule.id; }
};

DomainEditorView::DomainEditorView(AppModel& model, bool locked, QWidget* parent)
    : QWidget(parent), model_(model), editorModel_(new DomainEditorModel(model, this)),
      locked_(locked), name_(new Label(QString(), TextStyle::title3)),
      caption_(new Label(QString(), TextStyle::caption, Tone::secondary)),
      lockedLabel_(new SymbolLabel("lock.fill", QStringLiteral("Locked"), TextStyle::caption,
                                   Tone::secondary)),
      field_(new QLineEdit), add_(new ActionButton(QStringLiteral("Add"))) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    name_->setTextStyle(TextStyle::title3, QFont::Bold);
    name_->setWrapping(true);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(name_);
    caption_->setWrapping(true);
    titles->addWidget(caption_);
    auto* header = new QHBoxLayout;
    header->addLayout(titles, 1);
    header->addWidget(lockedLabel_, 0, Qt::AlignVCenter);

    // The rows are one list for assistive technology, each a list item.
    list_ = new QWidget;
    setAccessibleRole(list_, QAccessible::List);
    list_->setAccessibleName(QStringLiteral("Blocked domains"));
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    rows_ = std::make_unique<Rows>(
        rows, 0,
        Rows::Parts{
            .make = [this](QWidget* owner) { return new Row(model_, *editorModel_, owner); },
            .display = [](Row& row, const DomainRow& shown) { row.display(shown); },
            // The rule below (else above) takes a removed one's place.
            .focusTarget = [](Row& row) -> QWidget* { return row.removeButton(); },
        });

    PlaceholderTone::apply(field_);
    field_->setPlaceholderText(QStringLiteral("example.com"));
    field_->setAccessibleName(QStringLiteral("Domain"));
    field_->setClearButtonEnabled(false);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(field_, 1);
    addRow->addWidget(add_);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    stack->addLayout(header);
    stack->addWidget(list_);
    stack->addLayout(addRow);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        std::string input = text.toStdString();
        if (input != model_.published().domainInput()) {
            model_.setDomainInput(std::move(input));
        }
        setAddEnabled(editorModel_->addEnabled(locked_));
    });
    connect(add_, &QPushButton::clicked, this, [this] { model_.blocking().addDomain(); });
    // Return in the field does what "Add" does, when "Add" can be pressed;
    // the focus stays in the field for the next domain.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (add_->isEnabled()) {
            model_.blocking().addDomain();
        }
    });
    coalescer_ = new UpdateCoalescer(
        editorModel_, &DomainEditorModel::changed, [this] { refresh(); }, this);
    refresh();
}

DomainEditorView::~DomainEditorView() = default;

void DomainEditorView::setLocked(bool locked) {
    if (locked == locked_) {
        return;
    }
    locked_ = locked;
    applyLocked();
    setAddEnabled(editorModel_->addEnabled(locked_));
}

void DomainEditorView::refresh() {
    const DomainEditorPage page = editorModel_->page(locked_);
    name_->setText(page.groupName);
    caption_->setText(page.caption);
    rows_->setRows(page.rows);
    // A group without rules: the header and the add row only.
    list_->setVisible(!page.rows.empty());
    if (field_->text() != page.input) {
        field_->setText(page.input);
    }
    applyLocked();
    setAddEnabled(page.addEnabled);
}

void DomainEditorView::applyLocked() {
    lockedLabel_->setVisible(locked_);
    for (Row* row : rows_->widgets()) {
        row->setLocked(locked_);
    }
    field_->setEnabled(!locked_);
}

void DomainEditorView::setAddEnabled(bool enabled) {
    if (!enabled && !locked_) {
        // The domain was added (the model emptied the field): the focus on
        // "Add" goes back to the field for the next one, not on down the
        // page.
        handOverFocus(add_, field_);
    }
    add_->setEnabled(enabled);
}

QCheckBox* DomainEditorView::toggle(const Uuid& ruleID) const {
    const Row* row = rows_->find(ruleID);
    return row ? row->toggle() : nullptr;
}

QToolButton* DomainEditorView::removeButton(const Uuid& ruleID) const {
    const Row* row = rows_->find(ruleID);
    return row ? row->removeButton() : nullptr;
}

std::vector<Uuid> DomainEditorView::rowOrder() const {
    std::vector<Uuid> order;
    for (const DomainRow& row : rows_->model().rows()) {
        order.push_back(row.rule.id);
    }
    return order;
}

void DomainEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, materialFill(palette()));
}

} // namespace kestrelane
