/*
 * Measures and paints completed-task rows from fonts alone, with no widget per row. Measurements
 * are cached per task id and worked out again only when the title or time text changes. partsOf
 * places the check, title and time inside the vertical padding, mirrored for right-to-left rows.
 * titleLines uses the same title width as partsOf, so the height counted matches the title
 * painted.
 */
#include "ui/planner/CompletedTaskDelegate.h"

#include "ui/planner/CompletedTasks.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/ClampedText.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kestrelane {

namespace {

const CompletedTask& taskAt(const QModelIndex& index) {
    return rowOrEmpty<CompletedTask>(index);
}

// A style can report a negative value for this metric; 6 pixels is used then.
int layoutSpacing(const QWidget* list) {
    const int spacing = list->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    return spacing >= 0 ? spacing : 6;
}

} // namespace

// All sizes come from the fonts once, here; the check is the title's ascent plus 2, so an ascent
// of 13 gives a 15-pixel check.
CompletedTaskDelegate::CompletedTaskDelegate(QWidget* list)
    : RowDelegate(rowSpacing, list), titleFont_(textStyleFont(TextStyle::body)),
      elapsed_(textStyleFont(TextStyle::caption)),
      symbolSize_(QFontMetrics(titleFont_).ascent() + 2), spacing_(layoutSpacing(list)),
      lineSpacing_(QFontMetrics(titleFont_).lineSpacing()),
      elapsedHeight_(QFontMetrics(elapsed_.font()).height()),
      elapsedAscent_(QFontMetrics(elapsed_.font()).ascent()), titleWidths_(titleFont_) {}

CompletedTaskDelegate::Measured& CompletedTaskDelegate::measured(const CompletedTask& task) const {
    // A task id seen for the first time gets a default entry whose known is false, so it is
    // measured below; replacing the whole entry also empties the line counts cached for the old
    // texts.
    Measured& known = measured_[task.id];
    if (!known.known || known.title != task.title || known.elapsed != task.elapsed) {
        known = Measured{task.title, task.elapsed, true};
        known.title1Line = titleWidths_.oneLine(task.title);
        known.elapsedWidth = static_cast<int>(std::ceil(elapsed_.width(task.elapsed)));
    }
    return known;
}

CompletedTaskDelegate::Parts CompletedTaskDelegate::partsOf(const Measured& known, const QRect& row,
                                                            Qt::LayoutDirection direction) const {
    const QRect inner = row.adjusted(0, verticalPadding, 0, -verticalPadding);
    Parts parts;
    parts.symbol = QRect(inner.left(), inner.top() + (inner.height() - symbolSize_) / 2,
                         symbolSize_, symbolSize_);
    // Example: a row from x 0 to 299, a 15-pixel check, spacing 6 and a 50-pixel time give the
    // time x 250 to 299 and the title x 21 with width 223.
    parts.elapsed = QRect(inner.right() + 1 - known.elapsedWidth,
                          inner.top() + (inner.height() - elapsedHeight_) / 2, known.elapsedWidth,
                          elapsedHeight_);
    const int titleLeft = parts.symbol.right() + 1 + spacing_;
    parts.title = QRect(titleLeft, inner.top(),
                        std::max(1, parts.elapsed.left() - spacing_ - titleLeft), inner.height());
    for (QRect* part : {&parts.symbol, &parts.title, &parts.elapsed}) {
        *part = QStyle::visualRect(direction, row, *part);
    }
    return parts;
}

int CompletedTaskDelegate::titleLines(const CompletedTask& task, int width) const {
    Measured& known = measured(task);
    // The same title width as partsOf: 300 - 15 - 50 - 2 × 6 = 223 in the example there.
    const int titleWidth = std::max(1, width - symbolSize_ - known.elapsedWidth - 2 * spacing_);
    if (known.title1Line.most <= titleWidth) {
        return 1;
    }
    // Only a title wider than that is laid out, and its count is kept per width in lines.
    return known.lines.at(titleWidth, [&](int at) {
        return titleWidths_.lineCount(task.title, known.title1Line, at, ClampedLabel::allLines);
    });
}

int CompletedTaskDelegate::rowHeight(const QModelIndex& index, int width) const {
    const int lines = titleLines(taskAt(index), width);
    // Example: two title lines at a line spacing of 17 beside a 15-pixel check give 2 × 4 + 34 =
    // 42.
    return 2 * verticalPadding + std::max({lines * lineSpacing_, symbolSize_, elapsedHeight_});
}

void CompletedTaskDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index, const State& state) const {
    const CompletedTask& task = taskAt(index);
    if (state.focused) {
        // Around the row, inside its padding.
        drawFocusRing(painter, QRectF(option.rect).adjusted(1, 1, -1, -1), 6, option.palette);
    }
    const Parts parts = partsOf(measured(task), option.rect, option.direction);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(parts.symbol, symbolPixmap("checkmark.circle.fill", symbolSize_,
                                                  toneColor(Tone::green, option.palette), ratio));
    painter.setPen(toneColor(Tone::primary, option.palette));
    const ClampedText title(task.title, titleFont_, parts.title.width(), ClampedLabel::allLines);
    title.draw(painter, parts.title, title.titleEdge(option.direction));
    painter.setPen(toneColor(Tone::secondary, option.palette));
    // The time is drawn on its baseline, its part's top plus the caption ascent.
    elapsed_.draw(painter, QPointF(parts.elapsed.left(), parts.elapsed.top() + elapsedAscent_),
                  task.elapsed);
}

QStringList CompletedTaskDelegate::rowTexts(const QModelIndex& index) const {
    const CompletedTask& task = taskAt(index);
    return {task.title, task.elapsed};
}

} // namespace kestrelane
