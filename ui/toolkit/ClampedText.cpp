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

qreal ClampedText::oneLineWidth(const QString& text, const QFont& font) {
    if (hasLineBreaks(text)) {
        return std::numeric_limits<qreal>::infinity();
    }
    return QFontMetricsF(font).horizontalAdvance(text);
}

int ClampedText::lineCount(const QString& text, const QFont& font, int width, int maximumLines) {
    // Most titles fit one line: measuring is cheaper than laying out.
    if (oneLineWidth(text, font) <= width) {
        return 1;
    }
    return ClampedText(text, font, width, maximumLines).lineCount();
}

ClampedText::ClampedText(const QString& text, const QFont& font, int width, int maximumLines)
    : source_(text), font_(font), width_(width), layout_(withLineSeparators(text), font),
      rightToLeft_(text.isRightToLeft()) {
    maximumLines = std::max(1, maximumLines);
    const QFontMetrics metrics(font);
    const QString& prepared = layout_.text();
    const bool oneLine = oneLineWidth(text, font) <= width;
    QTextOption option;
    option.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
    // Placed here, line by line, once the block's width is known.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout_.setTextOption(option);
    layout_.beginLayout();
    while (whole_ < maximumLines) {
        QTextLine line = layout_.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        if (whole_ + 1 == maximumLines && end < prepared.size()) {
            QString rest = prepared.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            elided_ = metrics.elidedText(rest, Qt::ElideRight, width);
            elidedWidth_ = metrics.horizontalAdvance(elided_);
            blockWidth_ = std::max(blockWidth_, elidedWidth_);
            break;
        }
        blockWidth_ = std::max(blockWidth_, line.naturalTextWidth());
        ++whole_;
    }
    layout_.endLayout();
    blockWidth_ = std::min<qreal>(blockWidth_, width);
    qreal y = 0;
    for (int i = 0; i < whole_; ++i) {
        QTextLine line = layout_.lineAt(i);
        line.setPosition(QPointF(rightToLeft_ ? blockWidth_ - line.naturalTextWidth() : 0, y));
        y += metrics.lineSpacing();
    }
    elidedY_ = y;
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
        painter.setLayoutDirection(rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight);
        const qreal elidedLeft = rightToLeft_ ? blockWidth_ - elidedWidth_ : 0;
        painter.drawText(
            QPointF(origin.x() + elidedLeft, origin.y() + elidedY_ + QFontMetrics(font_).ascent()),
            elided_);
    }
    painter.restore();
}

} // namespace kestrelane
