#include "ui/toolkit/Card.h"

#include "ui/toolkit/Tone.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrelane {

Card::Card(QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
    setExpandsToWidth(false);
}

void Card::setExpandsToWidth(bool expands) {
    // Vertically it takes the height its content asks for at its width: a
    // policy that cannot grow would hold it to its size hint and cut off
    // text that wraps onto more lines there.
    setSizePolicy(expands ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Preferred);
    updateGeometry();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on the edge of the shape, half a pixel inside.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, materialFill(palette()));
    painter.setPen(QPen(withOpacity(palette().color(QPalette::WindowText), outlineOpacity), 1.0));
    painter.drawPath(path);
}

} // namespace kestrelane
