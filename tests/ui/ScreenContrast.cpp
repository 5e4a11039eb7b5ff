/*
 * Works out the WCAG 2 contrast ratio from sRGB pixels and reads an area of a picture as ink on
 * fill. Every pixel is made opaque and counted by colour. The commonest colour becomes the fill,
 * and the colour with the highest ratio against it becomes the ink.
 */
#include "tests/ui/ScreenContrast.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kestrelane::testing {

namespace {

double linear(int channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(QRgb color) {
    return 0.2126 * linear(qRed(color)) + 0.7152 * linear(qGreen(color)) +
           0.0722 * linear(qBlue(color));
}

} // namespace

double screenContrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 added to both keeps the ratio finite: black and white give 1.05 / 0.05 = 21, and
    // two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb pixelAt(const QImage& picture, QPoint point) {
    const QImage opaque = picture.format() == QImage::Format_RGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_RGB32);
    return opaque.pixel(point) | 0xff000000u;
}

InkOnFill inkOnFill(const QImage& picture, const QRect& area) {
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(opaque.rect());
    std::unordered_map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[opaque.pixel(x, y) | 0xff000000u];
        }
    }
    InkOnFill read;
    // An area wholly outside the picture leaves the defaults: fill and ink 0, ratio 1.
    if (counts.empty()) {
        return read;
    }
    read.fill = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                })->first;
    read.ink = read.fill;
    for (const auto& [color, count] : counts) {
        const double ratio = screenContrast(color, read.fill);
        if (ratio > read.ratio) {
            read.ratio = ratio;
            read.ink = color;
        }
    }
    return read;
}

QString InkOnFill::text() const {
    return QStringLiteral("%1 on %2 %3:1")
        .arg(QColor(ink).name(), QColor(fill).name(), QString::number(ratio, 'f', 2));
}

} // namespace kestrelane::testing
