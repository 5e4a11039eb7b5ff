/*
 * Paints a borderless, antialiased circle filling the fixed square widget, in the colour toneColor
 * gives its tone under the current palette.
 */
#include "ui/toolkit/StatusDot.h"

#include <QPainter>

namespace kestrelane {

StatusDot::StatusDot(int diameter, Tone tone, QWidget* parent) : QWidget(parent), tone_(tone) {
    setFixedSize(diameter, diameter);
}

void StatusDot::setTone(Tone tone) {
    if (tone != tone_) {
        tone_ = tone;
        update();
    }
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toneColor(tone_, palette()));
    painter.drawEllipse(QRectF(rect()));
}

} // namespace kestrelane
