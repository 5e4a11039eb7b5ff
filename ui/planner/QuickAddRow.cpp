/*
 * Assembles the quick-add row and relays its input: edits in the field go out as titleChanged(),
 * and both Return in the field and clicks on Add go out as addRequested(). Add starts disabled.
 * The owner sends back the model's title, and whether adding is offered, through showTitle().
 */
#include "ui/planner/QuickAddRow.h"

#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PlaceholderTone.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kestrelane {

QuickAddRow::QuickAddRow(QWidget* parent)
    : TintedPanel(cornerRadius, fillOpacity, parent), field_(new QLineEdit),
      add_(new ActionButton(QStringLiteral("Add"))) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field_->setFrame(false);
    PlaceholderTone::apply(field_);
    field_->setPlaceholderText(QStringLiteral("Add a task for this day"));
    field_->setAccessibleName(QStringLiteral("New task title"));
    field_->setFont(textStyleFont(TextStyle::body));
    // No bezel: the row's fill shows through.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Not auto-default, so focus never makes it a dialog's default button; the field already
    // handles Return.
    add_->setAutoDefault(false);
    // Nothing to add in an empty field.
    add_->setEnabled(false);
    add_->setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    // Sized from the field's font, two pixels taller than a line: a 17-pixel line gives a 19-pixel
    // symbol.
    const int symbolSize = QFontMetrics(field_->font()).height() + 2;
    row->addWidget(new SymbolImage("plus.circle.fill", symbolSize, Tone::accent), 0,
                   Qt::AlignVCenter);
    row->addWidget(field_, 1);
    row->addWidget(add_);

    connect(field_, &QLineEdit::textChanged, this, &QuickAddRow::titleChanged);
    // Not guarded: a blank title reaches the model, which reports it.
    connect(field_, &QLineEdit::returnPressed, this, &QuickAddRow::addRequested);
    connect(add_, &QPushButton::clicked, this, &QuickAddRow::addRequested);
}

void QuickAddRow::showTitle(const QString& title, bool addEnabled) {
    // setText() would also emit textChanged, which would send the same title back out as
    // titleChanged().
    if (field_->text() != title) {
        field_->setText(title);
    }
    add_->setEnabled(addEnabled);
}

} // namespace kestrelane
