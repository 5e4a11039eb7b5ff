#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

namespace kestrelane::testing {

// Contrast as a person meets it on the screen, read from the pixels of a
// picture (not from the colours the code meant to paint): what a theme, a
// style's gradient, antialiasing or a translucent layer make of them counts.
// Worked out here on its own, apart from the toolkit's tones it checks.

// The WCAG 2 contrast ratio (1 to 21) of two opaque colours.
double screenContrast(QRgb a, QRgb b);

// A part of a picture read as ink on a fill: the fill is the colour most of
// its pixels have (a button's face, a row's shade); the ink is the pixel
// that stands out most from it (text's stems, a symbol, a border).
struct InkOnFill {
    QRgb fill = 0;
    QRgb ink = 0;
    double ratio = 1;

    // "white on #2a6f9f 5.12:1"
    QString text() const;
};
InkOnFill inkOnFill(const QImage& picture, const QRect& area);

// The colour of the pixel at `point`, opaque (a picture drawn on a
// transparent image is read over black).
QRgb pixelAt(const QImage& picture, QPoint point);

} // namespace kestrelane::testing
