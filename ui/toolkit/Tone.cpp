#include "Tone.h"

namespace kestrelane {

bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor toneColor(Tone tone, const QPalette& palette) {
    const bool dark = isDarkPalette(palette);
    const QColor text = palette.color(QPalette::WindowText);
    switch (tone) {
    case Tone::primary:
        return text;
    case Tone::secondary:
        return withOpacity(text, dark ? 0.60 : 0.58);
    case Tone::tertiary:
        return withOpacity(text, dark ? 0.30 : 0.28);
    case Tone::accent:
        return palette.color(QPalette::Highlight);
    case Tone::green:
        return dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x1f, 0x9a, 0x42);
    case Tone::orange:
        return dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xc8, 0x5d, 0x00);
    case Tone::red:
        return dark ? QColor(0xff, 0x45, 0x3a) : QColor(0xd7, 0x1f, 0x1f);
    case Tone::blue:
        return dark ? QColor(0x40, 0x9c, 0xff) : QColor(0x00, 0x6a, 0xe0);
    }
    return text;
}

QColor blend(const QColor& base, const QColor& over, double amount) {
    const auto mix = [amount](float a, float b) {
        return static_cast<float>(a * (1 - amount) + b * amount);
    };
    return QColor::fromRgbF(mix(base.redF(), over.redF()), mix(base.greenF(), over.greenF()),
                            mix(base.blueF(), over.blueF()));
}

QColor materialFill(const QPalette& palette) {
    return isDarkPalette(palette) ? QColor(255, 255, 255, 20) : QColor(255, 255, 255, 190);
}

} // namespace kestrelane
