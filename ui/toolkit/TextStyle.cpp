/*
 * Turns named text styles into fonts by scaling a base font by the style's ratio to 13-point body
 * text and then setting the weight. A font set in points is scaled in points, and one set in
 * pixels is scaled in pixels and rounded. fixedSizeFont applies the same ratio to an arbitrary
 * size, and monospacedFont copies a font's size and weight onto the system fixed-width font.
 */
#include "ui/toolkit/TextStyle.h"

#include <QApplication>
#include <QFontDatabase>

namespace kestrelane {

namespace {

// Size relative to body text, which keeps the application font's own size.
double relativeSize(TextStyle style) {
    // The switch has no default so that every enumerator is listed; a value outside the enum falls
    // through to 1.0.
    switch (style) {
    case TextStyle::largeTitle:
        return 26.0 / 13.0;
    case TextStyle::title:
        return 22.0 / 13.0;
    case TextStyle::title2:
        return 17.0 / 13.0;
    case TextStyle::title3:
        return 15.0 / 13.0;
    case TextStyle::headline:
    case TextStyle::body:
        return 1.0;
    case TextStyle::subheadline:
        return 11.5 / 13.0;
    case TextStyle::callout:
        return 12.0 / 13.0;
    case TextStyle::footnote:
    case TextStyle::caption:
        // A little larger than on the model platform: the Linux sans fonts
        // are hard to read below this.
        return 10.5 / 13.0;
    case TextStyle::caption2:
        return 10.0 / 13.0;
    }
    return 1.0;
}

} // namespace

QFont textStyleFont(TextStyle style, const QFont& base) {
    QFont font = base;
    const double scale = relativeSize(style);
    // A font set in pixels reports a point size of -1, so the pixel size is scaled instead: 13
    // pixels as title gives 22, and as caption2 gives 10.
    if (base.pointSizeF() > 0) {
        font.setPointSizeF(base.pointSizeF() * scale);
    } else {
        font.setPixelSize(std::max(1, static_cast<int>(base.pixelSize() * scale + 0.5)));
    }
    // The weight is always reset, so a bold base comes out regular in every style but headline.
    font.setWeight(style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
    return font;
}

QFont textStyleFont(TextStyle style) {
    return textStyleFont(style, QApplication::font());
}

QFont fixedSizeFont(double points, QFont::Weight weight) {
    QFont font = QApplication::font();
    // With an application font of 11 points, 26 layout points become 11 * 26 / 13 = 22 points.
    const double scale = points / 13.0;
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * scale);
    } else {
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale + 0.5)));
    }
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(const QFont& font) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    // The size is copied in whichever unit the source font was set, points or pixels.
    if (font.pointSizeF() > 0) {
        mono.setPointSizeF(font.pointSizeF());
    } else {
        mono.setPixelSize(font.pixelSize());
    }
    mono.setWeight(font.weight());
    return mono;
}

QFont textStyleFont(TextStyle style, QFont::Weight weight) {
    QFont font = textStyleFont(style);
    // The style's scaling is kept and only its weight is replaced.
    font.setWeight(weight);
    return font;
}

} // namespace kestrelane
