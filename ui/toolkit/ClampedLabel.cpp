/*
 * Draws a label's text as at most a set number of wrapped lines and tells layouts how big it wants
 * to be, leaving the wrapping, eliding and drawing to ClampedText. Sizing works from a cache
 * (measured()) of the text's one-line width, its widest line and its line counts at widths already
 * asked for, and that cache is rebuilt whenever the text or font differs. Painting keeps one
 * ClampedText for the current text, font and content width, and paintedLines() and paintedLength()
 * read that same layout. Centring, or the title edge, picks which ClampedText drawing method is
 * used.
 */
#include "ui/toolkit/ClampedLabel.h"

#include "ui/toolkit/ClampedText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kestrelane {

ClampedLabel::ClampedLabel(const QString& text, TextStyle style, int maximumLines, QWidget* parent)
    : Label(text, style, parent), maximumLines_(std::max(1, maximumLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts call heightForWidth() only when the size policy says the height depends on the
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ClampedLabel::~ClampedLabel() = default;

void ClampedLabel::setFollowsTextDirection(bool follows) {
    // Repaints only on a real change; the laid-out lines stay valid because the placement is
    // chosen at draw time.
    if (follows != followsTextDirection_) {
        followsTextDirection_ = follows;
        update();
    }
}

void ClampedLabel::setCentred(bool centred) {
    if (centred != centred_) {
        centred_ = centred;
        update();
    }
}

int ClampedLabel::lineCount(const QString& text, const QFont& font, int width, int maximumLines) {
    // This takes ClampedText's shortcut, which returns 1 without any layout when the text fits on
    // one line at `width`.
    return ClampedText::lineCount(text, font, width, maximumLines);
}

int ClampedLabel::laidOutLineCount(const QString& text, const QFont& font, int width,
                                   int maximumLines) {
    // This always builds a layout, so it skips the one-line measurement that the other count
    // starts with.
    return ClampedText(text, font, width, maximumLines).lineCount();
}

const ClampedLabel::Measured& ClampedLabel::measured() const {
    // A change of text or font invalidates everything, including the per-width line counts,
    // because the reset to Measured{} empties them.
    if (measured_.text != text() || measured_.font != font() || !measured_.valid) {
        measured_ = Measured{};
        measured_.text = text();
        measured_.font = font();
        measured_.valid = true;
        measured_.advance = ClampedText::oneLineWidth(text(), font());
        // As wide as its longest line, where the text breaks lines.
        measured_.widest = measured_.advance;
        // An infinite advance means the measured start holds a line break; the hint width is then
        // that of the longest line between breaks, and all of \r\n, \r and U+2028 count as breaks,
        // so "ab\r\ncdef" measures "cdef".
        if (std::isinf(measured_.widest)) {
            const QFontMetricsF metrics(font());
            measured_.widest = 0;
            QString lines = ClampedText::startOf(text(), ClampedText::charactersPerLine);
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            lines.replace(QChar::LineSeparator, QLatin1Char('\n'));
            for (const QString& line : lines.split(QLatin1Char('\n'))) {
                measured_.widest = std::max(measured_.widest, metrics.horizontalAdvance(line));
            }
        }
    }
    return measured_;
}

int ClampedLabel::heightForWidth(int width) const {
    const Measured& known = measured();
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int lines = 1;
    // When the text fits on one line at the inner width, no layout is built and the height is one
    // line.
    if (known.advance > inner) {
        // Layouts ask for a few widths in turn: each is laid out once.
        lines = measured_.lines.at(inner, [this](int at) {
            return ClampedText(text(), font(), at, maximumLines_).lineCount();
        });
    }
    // For example, 3 lines at a line spacing of 17 with margins of 2 above and 2 below give 3 × 17
    // + 4 = 55.
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width =
        static_cast<int>(std::ceil(measured().widest)) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // At its smallest the label is three average characters wide and one line high, and the text
    // is elided to fit.
    return {fontMetrics().averageCharWidth() * 3 + margins.left() + margins.right(),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void ClampedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = palette().color(foregroundRole());
    // A line through (or under) translucent text would darken every glyph
    // it crosses: the text is drawn opaque on a layer, which is then laid
    // on the label at the ink's opacity.
    const bool layered =
        ink.alpha() < 255 && (font().strikeOut() || font().underline() || font().overline());
    if (!layered) {
        drawText(painter, ink);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The layer is sized in device pixels so that the text stays sharp on high-density screens.
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter onLayer(&layer);
        QColor opaque = ink;
        opaque.setAlpha(255);
        drawText(onLayer, opaque);
    }
    // An ink alpha of 128 lays the whole layer on at about half opacity, so crossings of the line
    // and the glyphs are not darkened twice.
    painter.setOpacity(ink.alphaF());
    painter.drawImage(QPoint(), layer);
}

void ClampedLabel::drawText(QPainter& painter, const QColor& ink) const {
    painter.setPen(ink);
    const QRect area = contentsRect();
    const ClampedText& lines = linesAt(area.width());
    if (centred_) {
        // Centred lines ignore the text and layout directions.
        lines.drawCentred(painter, area);
        return;
    }
    lines.draw(painter, area,
               followsTextDirection_ ? lines.titleEdge(layoutDirection()) : layoutDirection());
}

const ClampedText& ClampedLabel::linesAt(int width) const {
    // The layout is rebuilt only when the text, font or width differs from the one last painted.
    if (!painted_ || !painted_->holds(text(), font(), width)) {
        painted_ = std::make_unique<ClampedText>(text(), font(), width, maximumLines_);
    }
    return *painted_;
}

int ClampedLabel::paintedLines() const {
    // Both queries use the contents width the paint uses, so they report exactly what is drawn.
    return linesAt(contentsRect().width()).lineCount();
}

qsizetype ClampedLabel::paintedLength() const {
    return linesAt(contentsRect().width()).laidOutLength();
}

} // namespace kestrelane
