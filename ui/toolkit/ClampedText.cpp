/*
 * Lays out at most a set number of lines of a text, sized to how much of the text can show. The
 * constructor lays out a growing start of the text until the lines no longer reach the end of that
 * part, or until the part is the whole text or the fixed cap. layOut() fills whole lines, turns
 * the rest into one elided last line, and positions right-to-left lines inside a block as wide as
 * the longest line. draw() and drawCentred() then place that block, or each line, in the caller's
 * area.
 */
#include "ui/toolkit/ClampedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <limits>

namespace kestrelane {

namespace {

QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // QTextLayout breaks lines at U+2028, so every kind of line break the text may hold becomes
    // that character.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

bool hasLineBreaks(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator;
    });
}

} // namespace

QString ClampedText::startOf(const QString& text, qsizetype length) {
    // For example, with length 3, when the character at index 2 is a high surrogate, 4 characters
    // are returned so that the pair stays whole.
    if (length >= text.size()) {
        return text;
    }
    if (length > 0 && text.at(length - 1).isHighSurrogate()) {
        ++length;
    }
    return text.left(length);
}

qreal ClampedText::oneLineWidth(const QString& text, const QFont& font) {
    const QString measured = startOf(text, charactersPerLine);
    // A break inside the measured start means the text can never fit on one line, so the width is
    // infinite.
    if (hasLineBreaks(measured)) {
        return std::numeric_limits<qreal>::infinity();
    }
    return QFontMetricsF(font).horizontalAdvance(measured);
}

int ClampedText::lineCount(const QString& text, const QFont& font, int width, int maximumLines) {
    // Most titles fit one line: measuring is cheaper than laying out.
    if (oneLineWidth(text, font) <= width) {
        return 1;
    }
    return ClampedText(text, font, width, maximumLines).lineCount();
}

ClampedText::ClampedText(const QString& text, const QFont& font, int width, int maximumLines)
    : source_(text), font_(font), width_(width), layout_(QString(), font),
      rightToLeft_(startOf(text, charactersPerLine).isRightToLeft()) {
    // For example, a request of allLines becomes mostLines (10), and 0 becomes 1.
    maximumLines = std::clamp(maximumLines, 1, mostLines);
    const bool oneLine = oneLineWidth(text, font) <= width;
    // About as many characters as the lines hold in this font, counting
    // them at half its average width; then twice as many at each step.
    const qreal narrow = std::max<qreal>(1, QFontMetricsF(font).averageCharWidth() / 2);
    const qsizetype most = maximumLines * charactersPerLine;
    qsizetype wanted = maximumLines * (static_cast<qsizetype>(std::max(width, 0) / narrow) + 8);
    for (;;) {
        wanted = std::min(wanted, most);
        if (wanted >= text.size()) {
            layOut(text, true, oneLine, maximumLines);
            laidOut_ = text.size();
            return;
        }
        // This is reached only for texts longer than maximumLines × charactersPerLine characters.
        // The cut start, ending in "…", is laid out as if it were the whole text.
        if (wanted == most) {
            // Characters that take no room fill no line: the text is cut.
            const QString cut = startOf(text, most) + QChar(0x2026);
            layOut(cut, true, oneLine, maximumLines);
            laidOut_ = cut.size();
            return;
        }
        const QString part = startOf(text, wanted);
        // A false result means the lines ran to the end of the part, so more of the text might
        // change them, and twice as many characters are tried.
        if (layOut(part, false, oneLine, maximumLines)) {
            laidOut_ = part.size();
            return;
        }
        wanted *= 2;
    }
}

bool ClampedText::layOut(const QString& part, bool whole, bool oneLine, int maximumLines) {
    // Each try starts from empty results, because a failed earlier part may have filled them.
    whole_ = 0;
    elided_ = QString();
    elidedWidth_ = 0;
    blockWidth_ = 0;
    layout_.setText(withLineSeparators(part));
    const QFontMetrics metrics(font_);
    const QString& prepared = layout_.text();
    QTextOption option;
    // A text whose one-line width fits is never wrapped, so the layout agrees with lineCount()'s
    // shortcut.
    option.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
    // Placed here, line by line, once the block's width is known.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout_.setTextOption(option);
    bool enough = true;
    layout_.beginLayout();
    while (whole_ < maximumLines) {
        QTextLine line = layout_.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width_);
        const int end = line.textStart() + line.textLength();
        // This is checked before the line counts, so a part whose lines end exactly at the part's
        // end is also retried.
        if (!whole && end >= prepared.size()) {
            // The line may hold more of the text than this part has.
            enough = false;
            break;
        }
        // For example, with 2 lines and a text needing 4, the first line is kept whole and the
        // second is built from everything after it, elided. lineCount() then gives 1 + 1 = 2. A
        // text that ends exactly on the last line gets no "…".
        if (whole_ + 1 == maximumLines && end < prepared.size()) {
            // The rest of the part is wider than the line (it broke before
            // the part's end), so the line is elided as the whole rest is.
            QString rest = prepared.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            elided_ = metrics.elidedText(rest, Qt::ElideRight, width_);
            elidedWidth_ = metrics.horizontalAdvance(elided_);
            blockWidth_ = std::max(blockWidth_, elidedWidth_);
            break;
        }
        blockWidth_ = std::max(blockWidth_, line.naturalTextWidth());
        ++whole_;
    }
    layout_.endLayout();
    if (!enough) {
        return false;
    }
    // A line's natural width can exceed the width it was laid out at (spaces at a break), so the
    // block is clamped to the width.
    blockWidth_ = std::min<qreal>(blockWidth_, width_);
    qreal y = 0;
    for (int i = 0; i < whole_; ++i) {
        QTextLine line = layout_.lineAt(i);
        // Right-to-left lines are set flush with the block's right side, and the others at its
        // left.
        line.setPosition(QPointF(rightToLeft_ ? blockWidth_ - line.naturalTextWidth() : 0, y));
        y += metrics.lineSpacing();
    }
    // The elided line, if any, goes just below the whole lines.
    elidedY_ = y;
    return true;
}

void ClampedText::draw(QPainter& painter, const QRect& area, Qt::LayoutDirection edge) const {
    const qreal blockLeft =
        edge == Qt::RightToLeft ? std::max<qreal>(0, area.width() - blockWidth_) : 0;
    const QPointF origin(area.left() + blockLeft, area.top());
    painter.save();
    painter.setFont(font_);
    for (int i = 0; i < whole_; ++i) {
        layout_.lineAt(i).draw(&painter, origin);
    }
    if (!elided_.isNull()) {
        // The elided string is drawn with drawText at its baseline, so the painter's direction is
        // set to the text's own direction.
        painter.setLayoutDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
        const qreal elidedLeft = rightToLeft_ ? blockWidth_ - elidedWidth_ : 0;
        painter.drawText(
            QPointF(origin.x() + elidedLeft, origin.y() + elidedY_ + QFontMetrics(font_).ascent()),
            elided_);
    }
    // Restoring hands the caller's font and direction back.
    painter.restore();
}

void ClampedText::drawCentred(QPainter& painter, const QRect& area) const {
    painter.save();
    painter.setFont(font_);
    for (int i = 0; i < whole_; ++i) {
        const QTextLine line = layout_.lineAt(i);
        const qreal left = (area.width() - line.naturalTextWidth()) / 2 - line.position().x();
        line.draw(&painter, QPointF(area.left() + left, area.top()));
    }
    if (!elided_.isNull()) {
        painter.setLayoutDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(QPointF(area.left() + (area.width() - elidedWidth_) / 2,
                                 area.top() + elidedY_ + QFontMetrics(font_).ascent()),
                         elided_);
    }
    painter.restore();
}

} // namespace kestrelane
