#include "ui/dashboard/DomainEditorView.h"

#include "app/AppModel.h"
#include "app/BlockingActions.h"
#include "app/DomainEditorModel.h"
#include "app/DomainEditorPage.h"
#include "app/FutureChain.h"
#include "app/PublishedState.h"
#include "ui/dashboard/DomainRuleDelegate.h"
#include "ui/dashboard/DomainRuleRows.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/FocusHandOver.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PlaceholderTone.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrelane {

namespace {

// A group's name from data takes at most these lines, the last ending in
// "…" where it needs more.
constexpr int groupNameLines = 3;

} // namespace

DomainEditorView::DomainEditorView(AppModel& model, bool locked, QWidget* parent)
    : QWidget(parent), model_(model), editorModel_(new DomainEditorModel(model, this)),
      locked_(locked), name_(new ClampedLabel(QString(), TextStyle::title3, groupNameLines)),
      caption_(new Label(QString(), TextStyle::caption, Tone::secondary)),
      lockedLabel_(new SymbolLabel("lock.fill", QStringLiteral("Locked"), TextStyle::caption,
                                   Tone::secondary)),
      list_(new RowListView), field_(new QLineEdit), add_(new ActionButton(QStringLiteral("Add"))) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    name_->setTextStyle(TextStyle::title3, QFont::Bold);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(name_);
    caption_->setWrapping(true);
    titles->addWidget(caption_);
    auto* header = new QHBoxLayout;
    header->addLayout(titles, 1);
    header->addWidget(lockedLabel_, 0, Qt::AlignVCenter);

    // The rows are one list for assistive technology, each a list item.
    list_->setAccessibleName(QStringLiteral("Blocked domains"));
    rows_ = new DomainRuleRows(list_);
    delegate_ = new DomainRuleDelegate(list_);
    delegate_->setLocked(locked_);
    list_->setRows(rows_, delegate_);
    connect(list_, &RowListView::rowPressed, this,
            [this](const QModelIndex& index) { toggle(rows_->rowAt(index.row())); });
    // The rule of the last refresh goes to the model; the model finds the
    // stored one by id.
    connect(list_, &RowListView::controlPressed, this, [this](const QModelIndex& index, int) {
        model_.blocking().removeRule(rows_->rowAt(index.row()).rule);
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
    // The same rows (a key typed in the field, a heartbeat) change nothing.
    if (page.rows != shown_) {
        shown_ = page.rows;
        const bool anyRows = !shown_->empty();
        // A group without rules: the header and the add row only. The focus
        // on the last row goes to the field, where the next rule is added.
        if (!anyRows) {
            handOverFocus(list_, field_);
        }
        showRows(*shown_);
        list_->setVisible(anyRows);
    }
    if (field_->text() != page.input) {
        field_->setText(page.input);
    }
    applyLocked();
    setAddEnabled(page.addEnabled);
}

void DomainEditorView::showRows(std::vector<DomainRow> rows) {
    if (!pending_.empty()) {
        for (DomainRow& row : rows) {
            const auto pending = pending_.find(row.rule.id);
            if (!row.removed && pending != pending_.end()) {
                row.rule.isEnabled = pending->second.shown;
            }
        }
    }
    rows_->setRows(std::move(rows));
}

void DomainEditorView::toggle(const DomainRow& row) {
    // Any change of a switch (a click, a key, assistive technology). The
    // model answers later, so a second change before its answer counts too.
    // Until it has answered, the switch shows what the user chose: a
    // publication meanwhile (the clock, a heartbeat) still holds the stored
    // value, and showing that would turn it back and forth (and tell
    // assistive technology each time).
    const DomainRule rule = row.rule;
    const bool enabled = !rule.isEnabled;
    Pending& pending = pending_[rule.id];
    ++pending.changes;
    pending.shown = enabled;
    showRows(rows_->rows());
    whenFinished(model_.blocking().setRuleEnabled(rule, enabled), this,
                 [this, id = rule.id](const QFuture<void>&) {
                     const auto found = pending_.find(id);
                     if (found != pending_.end() && --found->second.changes == 0) {
                         // The stored value, also after a refusal.
                         pending_.erase(found);
                         shown_.reset();
                         coalescer_->schedule();
                     }
                 });
}

void DomainEditorView::applyLocked() {
    lockedLabel_->setVisible(locked_);
    if (delegate_->isLocked() != locked_) {
        delegate_->setLocked(locked_);
        list_->viewport()->update();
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

std::vector<Uuid> DomainEditorView::rowOrder() const {
    std::vector<Uuid> order;
    order.reserve(rows_->rows().size());
    for (const DomainRow& row : rows_->rows()) {
        order.push_back(row.key);
    }
    return order;
}

std::optional<DomainRow> DomainEditorView::shownRow(const Uuid& key) const {
    const std::optional<int> row = rows_->rowOf(key);
    return row ? std::optional<DomainRow>(rows_->rowAt(*row)) : std::nullopt;
}

QModelIndex DomainEditorView::indexOf(const Uuid& key) const {
    const std::optional<int> row = rows_->rowOf(key);
    return row ? rows_->index(*row, 0) : QModelIndex();
}

QRect DomainEditorView::switchRect(const Uuid& key) const {
    const QModelIndex index = indexOf(key);
    if (!index.isValid()) {
        return {};
    }
    QStyleOptionViewItem option;
    option.rect = delegate_->contentRect(list_->visualRect(index), index);
    option.direction = list_->layoutDirection();
    const QRect box = delegate_->switchRect(option, index);
    return {list_->viewport()->mapTo(this, box.topLeft()), box.size()};
}

void DomainEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, materialFill(palette()));
}

} // namespace kestrelane
