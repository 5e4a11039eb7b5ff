#include "CompletedTaskRow.h"

#include "toolkit/ClampedLabel.h"
#include "toolkit/Label.h"
#include "toolkit/SymbolLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>

namespace kestrelane {

CompletedTaskRow::CompletedTaskRow(QWidget* parent)
    : QWidget(parent), title_(new ClampedLabel(QString(), TextStyle::body, ClampedLabel::allLines)),
      elapsed_(new Label(QString(), TextStyle::caption, Tone::secondary)) {
    // Digits of equal width, so that the times line up down the list.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont caption = textStyleFont(TextStyle::caption);
    if (caption.pointSizeF() > 0) {
        digits.setPointSizeF(caption.pointSizeF());
    } else {
        digits.setPixelSize(caption.pixelSize());
    }
    elapsed_->setFont(digits);

    const int symbolSize = QFontMetrics(title_->font()).ascent() + 2;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->addWidget(new SymbolImage("checkmark.circle.fill", symbolSize, Tone::green), 0,
                   Qt::AlignVCenter);
    row->addWidget(title_, 1);
    row->addWidget(elapsed_, 0, Qt::AlignVCenter);
}

void CompletedTaskRow::setTask(const QString& title, const QString& elapsed) {
    title_->setText(title);
    elapsed_->setText(elapsed);
}

} // namespace kestrelane
