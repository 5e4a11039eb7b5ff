/*
 * A widget row for one completed task: a check, a title that wraps onto all the lines it needs,
 * and a fixed-width time. heightFor predicts the height the layout would give from font metrics
 * alone, using the same padding, gaps and check size as the constructor.
 */
#include "CompletedTaskRow.h"

#include "toolkit/ClampedLabel.h"
#include "toolkit/Label.h"
#include "toolkit/SymbolLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <algorithm>

namespace kestrelane {

CompletedTaskRow::CompletedTaskRow(QWidget* parent)
    : QWidget(parent), title_(new ClampedLabel(QString(), TextStyle::body, ClampedLabel::allLines)),
      elapsed_(new Label(QString(), TextStyle::caption, Tone::secondary)) {
    // Digits of equal width, so that the times line up down the list.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont caption = textStyleFont(TextStyle::caption);
    // A caption sized in pixels reports a point size of -1, so its pixel size is copied instead.
    if (caption.pointSizeF() > 0) {
        digits.setPointSizeF(caption.pointSizeF());
    } else {
        digits.setPixelSize(caption.pixelSize());
    }
    elapsed_->setFont(digits);

    const int symbolSize = QFontMetrics(title_->font()).ascent() + 2;
    symbol_ = new SymbolImage("checkmark.circle.fill", symbolSize, Tone::green);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 1);
    row->addWidget(elapsed_, 0, Qt::AlignVCenter);
}

void CompletedTaskRow::setTask(const QString& title, const QString& elapsed) {
    title_->setText(title);
    elapsed_->setText(elapsed);
}

int CompletedTaskRow::heightFor(const QString& title, const QString& elapsed, int width) const {
    const int spacing = layout()->spacing();
    const QFontMetrics titleMetrics(title_->font());
    // Two layout gaps separate the check, the title and the time.
    const int titleWidth =
        std::max(1, width - symbol_->sizeHint().width() -
                        elapsed_->fontMetrics().horizontalAdvance(elapsed) - 2 * spacing);
    // A title with a line break never counts as one line, even when its full advance fits the
    // width.
    const bool breaks = title.contains(QLatin1Char('\n')) || title.contains(QLatin1Char('\r'));
    const int lines = !breaks && titleMetrics.horizontalAdvance(title) <= titleWidth
                          ? 1
                          : ClampedLabel::laidOutLineCount(title, title_->font(), titleWidth,
                                                           ClampedLabel::allLines);
    // The tallest of the title lines, the check and the time sets the row, plus the padding above
    // and below.
    const int content = std::max({lines * titleMetrics.lineSpacing(), symbol_->sizeHint().height(),
                                  elapsed_->fontMetrics().height()});
    return 2 * verticalPadding + content;
}

} // namespace kestrelane
