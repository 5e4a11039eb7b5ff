/*
 * Draws a push button as a rounded rectangle filled with the accent tone, with its text, and an
 * optional symbol before it, centred in the highlighted-text colour. sizeHint() measures the same
 * content that paintEvent() lays out, so the padding, the gap and the symbol size are shared
 * between the two. The enter and leave handlers only repaint, so the hover tint that paintEvent()
 * reads from underMouse() follows the pointer. setLargeControlSize() raises the minimum height
 * first and then reads sizeHint(), which already honours that height, before widening the button.
 */
#include "ProminentButton.h"

#include "Symbols.h"
#include "Tone.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrelane {

namespace {

constexpr double cornerRadius = 7;
constexpr int horizontalPadding = 14;
constexpr int symbolGap = 6;
constexpr int largeHeight = 34;

// The symbol is as tall as the font's ascent but never under 10 pixels, so an ascent of 8 still
// gives a 10-pixel symbol.
int symbolSize(const QFontMetrics& metrics) {
    return std::max(10, metrics.ascent());
}

} // namespace

ProminentButton::ProminentButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

ProminentButton::ProminentButton(std::string_view symbol, const QString& text, QWidget* parent)
    : ProminentButton(text, parent) {
    symbol_ = symbol;
}

QSize ProminentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The text plus padding on both sides: text 60 wide gives 88, and a symbol of 12 adds 12 + 6
    // more, for 106.
    int width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    if (!symbol_.empty()) {
        width += symbolSize(metrics) + symbolGap;
    }
    // The height is left to QPushButton's own hint, so the style decides it, unless a minimum
    // height is larger.
    const QSize native = QPushButton::sizeHint();
    // Both sides are raised to any minimum that has been set, which is how setLargeControlSize()
    // makes the hint grow.
    return {std::max(width, minimumWidth()), std::max(native.height(), minimumHeight())};
}

void ProminentButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    update();
}

void ProminentButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    update();
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    QColor fill = toneColor(Tone::accent, colors);
    // Disabled takes precedence over pressed, and pressed over hovered, so only one tint is
    // applied.
    if (!isEnabled()) {
        fill = withOpacity(fill, 0.35);
    } else if (isDown()) {
        fill = fill.darker(115);
    } else if (underMouse()) {
        fill = fill.lighter(108);
    }
    QPainterPath shape;
    // The half-pixel inset keeps the antialiased edge of the shape inside the widget's rectangle.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        // A ring inside the fill, in the text's colour.
        painter.setPen(QPen(withOpacity(colors.color(QPalette::HighlightedText), 0.8), 1.5));
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), cornerRadius - 2,
                             cornerRadius - 2);
        painter.drawPath(inner);
    }

    QColor ink = colors.color(QPalette::HighlightedText);
    if (!isEnabled()) {
        ink = withOpacity(ink, 0.75);
    }
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int imageSize = symbol_.empty() ? 0 : symbolSize(metrics);
    const int contentWidth = textWidth + (imageSize ? imageSize + symbolGap : 0);
    // Symbol and text are centred as one block: a width of 120, text of 60 and a symbol of 12 give
    // x = (120 - 78) / 2 = 21.
    int x = (width() - contentWidth) / 2;
    if (imageSize) {
        const QPixmap image = symbolPixmap(symbol_, imageSize, ink, devicePixelRatioF());
        // The symbol is centred vertically on its own, and the text starts after it and the gap.
        painter.drawPixmap(x, (height() - imageSize) / 2, image);
        x += imageSize + symbolGap;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

// Works on any QPushButton. The minimum height is set before sizeHint() is read, so a
// ProminentButton's hint already reflects the taller size.
void setLargeControlSize(QPushButton* button) {
    button->setMinimumHeight(largeHeight);
    const int width = button->sizeHint().width();
    // Twelve pixels more than the hint gives more room beside the text.
    button->setMinimumWidth(width + 12);
}

} // namespace kestrelane
