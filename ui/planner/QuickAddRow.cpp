#include "QuickAddRow.h"

#include "AppModel.h"
#include "support/Text.h"
#include "toolkit/Label.h"
#include "toolkit/SymbolLabel.h"
#include "toolkit/TextStyle.h"
#include "toolkit/Tone.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kestrelane {

QuickAddRow::QuickAddRow(AppModel& model, QWidget* parent)
    : TintedPanel(cornerRadius, fillOpacity, parent), model_(model), field_(new QLineEdit),
      add_(new QPushButton(QStringLiteral("Add"))) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Add a task for this day"));
    field_->setAccessibleName(QStringLiteral("New task title"));
    field_->setFont(textStyleFont(TextStyle::body));
    // No bezel: the row's fill shows through.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    add_->setAutoDefault(false);
    add_->setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    const int symbolSize = QFontMetrics(field_->font()).height() + 2;
    row->addWidget(new SymbolImage("plus.circle.fill", symbolSize, Tone::accent), 0,
                   Qt::AlignVCenter);
    row->addWidget(field_, 1);
    row->addWidget(add_);

    // Any change of the text reaches the model (typing, pasting, assistive
    // technology); showing the model's own title writes nothing back.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        std::string title = text.toStdString();
        if (title != model_.quickTitle()) {
            model_.setQuickTitle(std::move(title));
        }
    });
    // Not guarded: a blank title reaches the model, which reports it.
    connect(field_, &QLineEdit::returnPressed, this, [this] { model_.addTask(); });
    connect(add_, &QPushButton::clicked, this, [this] { model_.addTask(); });
    refresh();
}

void QuickAddRow::refresh() {
    const std::string& title = model_.quickTitle();
    const QString text = qtext(title);
    if (field_->text() != text) {
        field_->setText(text);
    }
    add_->setEnabled(!trimmedWhitespace(title).empty());
}

} // namespace kestrelane
