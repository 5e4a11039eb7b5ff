/*
 * Draws a check box whose label comes from the style and whose box is drawn here. paintEvent
 * passes the button's text to paintCheckBox, which asks the style for the label and indicator
 * rectangles, lets the style paint the label, and then calls drawCheckIndicator for the box.
 * drawCheckIndicator needs only a painter, a rectangle, a palette and flags, not a CheckBox.
 */
#include "ui/toolkit/CheckBox.h"

#include "ui/toolkit/Tone.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace kestrelane {

namespace {

constexpr double boxRadius = 3;
// How faint a disabled box is drawn, as the style fades disabled text.
constexpr double disabledOpacity = 0.45;

} // namespace

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {}

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void CheckBox::paintEvent(QPaintEvent*) {
    paintCheckBox(text());
}

void CheckBox::paintCheckBox(const QString& label) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = label;

    // The label is drawn from a copy, so the indicator rectangle is still measured from the
    // unchanged option.
    QStyleOptionButton labelOption = option;
    labelOption.rect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    style()->drawControl(QStyle::CE_CheckBoxLabel, &labelOption, &painter, this);

    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    drawCheckIndicator(painter, indicator, palette(), checkState(), isDown(), isEnabled());
}

void drawCheckIndicator(QPainter& painter, const QRect& indicator, const QPalette& colors,
                        Qt::CheckState state, bool down, bool enabled) {
    // The save and restore keep the caller's pen, brush and render hints, so the painter can be
    // passed in and used again.
    painter.save();
    // The border's pixels lie over what the box stands on, not over its
    // fill, so that its contrast is the tone's.
    const QRectF box = QRectF(indicator).adjusted(0.5, 0.5, -0.5, -0.5);
    // The fill is inset a full pixel and so stays under the border stroke, which is drawn on the
    // half-pixel inset box.
    const QRectF inside = QRectF(indicator).adjusted(1, 1, -1, -1);
    QColor border = toneColor(Tone::tertiary, colors);
    QColor mark = colors.color(QPalette::Text);
    QColor fill = colors.color(QPalette::Base);
    if (down) {
        // When pressed, the field colour is blended with the text colour by 0.12.
        fill = blend(fill, colors.color(QPalette::Text), 0.12);
    }
    if (!enabled) {
        border = withOpacity(border, disabledOpacity);
        mark = withOpacity(mark, disabledOpacity);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(inside, boxRadius - 1, boxRadius - 1);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, boxRadius, boxRadius);

    if (state != Qt::Unchecked) {
        // The mark keeps 3 pixels from the box on each side: a 13-pixel indicator gives a 12-wide
        // box and a 6-wide mark area.
        const QRectF inner = box.adjusted(3, 3, -3, -3);
        QPainterPath path;
        // The partial state is a level bar across the middle. A check is a tick that starts 55%
        // down the left edge, drops to the bottom 38% of the way across, and rises to the
        // top-right corner.
        if (state == Qt::PartiallyChecked) {
            path.moveTo(inner.left(), inner.center().y());
            path.lineTo(inner.right(), inner.center().y());
        } else {
            path.moveTo(inner.left(), inner.top() + inner.height() * 0.55);
            path.lineTo(inner.left() + inner.width() * 0.38, inner.bottom());
            path.lineTo(inner.right(), inner.top());
        }
        painter.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace kestrelane
