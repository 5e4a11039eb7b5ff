#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kestrelane {

// Fills a rounded rectangle (smooth corners of `radius`) with `color`. Only
// its rounded ends are drawn as antialiased shapes; the straight middle is a
// plain rectangle, which costs a fraction of a shape as tall as a card or a
// column. `shape` should lie on whole pixels, so that the parts meet without
// a seam.
void fillRoundedRect(QPainter& painter, const QRectF& shape, double radius, const QColor& color);

} // namespace kestrelane
