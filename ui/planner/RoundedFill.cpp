/*
 * Fills a rounded rectangle in three parts: an antialiased path for the top cap, one for the
 * bottom cap, each as tall as the radius, and a plain rectangle between them. roundedEnd() traces
 * one cap through both corner arcs and closes it with a straight line across.
 */
#include "ui/planner/RoundedFill.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kestrelane {

namespace {

// The top end of the shape (down to where its sides are straight), or the
// bottom end when `bottom` is set.
QPainterPath roundedEnd(const QRectF& shape, double radius, bool bottom) {
    const double left = shape.left();
    const double right = shape.right();
    const double diameter = 2 * radius;
    QPainterPath end;
    if (!bottom) {
        const double top = shape.top();
        end.moveTo(left, top + radius);
        end.arcTo(QRectF(left, top, diameter, diameter), 180, -90);
        end.lineTo(right - radius, top);
        end.arcTo(QRectF(right - diameter, top, diameter, diameter), 90, -90);
    } else {
        const double base = shape.bottom();
        end.moveTo(right, base - radius);
        end.arcTo(QRectF(right - diameter, base - diameter, diameter, diameter), 0, -90);
        end.lineTo(left + radius, base);
        end.arcTo(QRectF(left, base - diameter, diameter, diameter), 270, -90);
    }
    end.closeSubpath();
    return end;
}

} // namespace

void fillRoundedRect(QPainter& painter, const QRectF& shape, double radius, const QColor& color) {
    // The radius is held to half the width and half the height, so the arcs never overlap. For
    // example, a 100×16 shape asked for 12 gets 8: its caps meet, and no middle is filled.
    radius = std::min({radius, shape.width() / 2, shape.height() / 2});
    // The render hint, pen and brush apply only to the caps; the middle is filled after restore()
    // without them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(roundedEnd(shape, radius, false));
    painter.drawPath(roundedEnd(shape, radius, true));
    painter.restore();
    const QRectF middle(shape.left(), shape.top() + radius, shape.width(),
                        shape.height() - 2 * radius);
    if (middle.height() > 0) {
        painter.fillRect(middle, color);
    }
}

} // namespace kestrelane
