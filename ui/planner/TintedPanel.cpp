/*
 * Fills the panel's whole rectangle, antialiased, as a rounded shape in the palette's window-text
 * colour at the panel's opacity, with no outline; the colour is read from the current palette on
 * every paint.
 */
#include "ui/planner/TintedPanel.h"

#include "ui/toolkit/Tone.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrelane {

TintedPanel::TintedPanel(double cornerRadius, double fillOpacity, QWidget* parent)
    : QFrame(parent), cornerRadius_(cornerRadius), fillOpacity_(fillOpacity) {}

QColor TintedPanel::fillColor() const {
    return withOpacity(palette().color(QPalette::WindowText), fillOpacity_);
}

void TintedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(shape, fillColor());
}

} // namespace kestrelane
