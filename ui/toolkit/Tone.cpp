#include "ui/toolkit/Tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace kestrelane {

namespace {

// The surfaces text and symbols are drawn on: the window, the base of
// fields, the face of buttons (a destructive one's red text), the material
// of cards over the window, and the shade of rows, strips and the sidebar
// (the text colour at a few per cent over the window).
constexpr double shadeOpacity = 0.06;
// What the tones aim for beyond their least contrast: pages lay faint
// gradients and outlines over these surfaces, a few levels apart.
constexpr double headroom = 1.05;
// What small text aims for beyond its least contrast: its antialiased
// strokes show up to a tenth lighter than its colour.
constexpr double smallTextHeadroom = 1.2;

std::array<QColor, 5> surfacesOf(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    return {window, palette.color(QPalette::Base), palette.color(QPalette::Button),
            flattened(materialFill(palette), window),
            blend(window, palette.color(QPalette::WindowText), shadeOpacity)};
}

// The linear light of an 8-bit sRGB channel value, looked up: tones are
// worked out while pages paint.
double channelLuminance(int value) {
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> table{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            const double channel = static_cast<double>(i) / 255.0;
            table[i] =
                channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return linear[static_cast<std::size_t>(std::clamp(value, 0, 255))];
}

double luminance(const QColor& color) {
    return 0.2126 * channelLuminance(color.red()) + 0.7152 * channelLuminance(color.green()) +
           0.0722 * channelLuminance(color.blue());
}

double leastContrast(const QColor& ink, std::span<const QColor> backgrounds) {
    double least = 21;
    for (const QColor& background : backgrounds) {
        least = std::min(least, contrastRatio(ink, background));
    }
    return least;
}

// The smallest step in [0, 1] at which `at(step)` has the contrast, found by
// halving (the contrast grows with the step); 1 when none has.
template <class At>
double leastStep(At at, std::span<const QColor> backgrounds, double ratio) {
    double low = 0;
    double high = 1;
    if (leastContrast(at(high), backgrounds) < ratio) {
        return 1;
    }
    for (int i = 0; i < 16; ++i) {
        const double middle = (low + high) / 2;
        (leastContrast(at(middle), backgrounds) >= ratio ? high : low) = middle;
    }
    return high;
}

QColor withContrastOn(const QColor& ink, std::span<const QColor> backgrounds, double ratio) {
    if (backgrounds.empty() || leastContrast(ink, backgrounds) >= ratio) {
        return ink;
    }
    // Text at reduced opacity stays so, only less faint, while that suffices.
    if (ink.alphaF() < 1) {
        const double from = ink.alphaF();
        const auto at = [&](double step) {
            QColor more = ink;
            more.setAlphaF(static_cast<float>(from + (1 - from) * step));
            return more;
        };
        const double step = leastStep(at, backgrounds, ratio);
        if (leastContrast(at(step), backgrounds) >= ratio) {
            return at(step);
        }
    }
    // Then darker on light backgrounds, lighter on dark ones (below this
    // luminance white stands out more than black).
    double brightest = 0;
    for (const QColor& background : backgrounds) {
        brightest = std::max(brightest, luminance(background));
    }
    const QColor target = brightest < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    QColor opaque = ink;
    opaque.setAlphaF(1);
    const auto at = [&](double step) { return blend(opaque, target, step); };
    return at(leastStep(at, backgrounds, ratio));
}

// The hue of a named tone in the appearance, before any deepening.
QColor namedColor(Tone tone, bool dark) {
    switch (tone) {
    case Tone::green:
        return dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x1f, 0x9a, 0x42);
    case Tone::orange:
        return dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xc8, 0x5d, 0x00);
    case Tone::red:
        return dark ? QColor(0xff, 0x45, 0x3a) : QColor(0xd7, 0x1f, 0x1f);
    case Tone::blue:
        return dark ? QColor(0x40, 0x9c, 0xff) : QColor(0x00, 0x6a, 0xe0);
    default:
        return {};
    }
}

// The colour of `tone` before it is held to its contrast, and that contrast.
std::pair<QColor, double> baseColor(Tone tone, const QPalette& palette) {
    const bool dark = isDarkPalette(palette);
    const QColor text = palette.color(QPalette::WindowText);
    switch (tone) {
    case Tone::primary:
        return {text, textContrast};
    case Tone::secondary:
        return {withOpacity(text, dark ? 0.60 : 0.58), textContrast};
    case Tone::tertiary:
        return {withOpacity(text, dark ? 0.30 : 0.28), markContrast};
    case Tone::accent:
        return {palette.color(QPalette::Highlight), markContrast};
    case Tone::green:
    case Tone::orange:
    case Tone::red:
    case Tone::blue:
        return {namedColor(tone, dark), textContrast};
    }
    return {text, textContrast};
}

} // namespace

bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor blend(const QColor& base, const QColor& over, double amount) {
    const auto mix = [amount](float a, float b) {
        return static_cast<float>(a * (1 - amount) + b * amount);
    };
    return QColor::fromRgbF(mix(base.redF(), over.redF()), mix(base.greenF(), over.greenF()),
                            mix(base.blueF(), over.blueF()));
}

QColor flattened(const QColor& color, const QColor& background) {
    return blend(background, color, color.alphaF());
}

double contrastRatio(const QColor& ink, const QColor& background) {
    const double a = luminance(flattened(ink, background));
    const double b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor withContrast(const QColor& ink, std::initializer_list<QColor> backgrounds, double ratio) {
    return withContrastOn(ink, std::span<const QColor>(backgrounds.begin(), backgrounds.size()),
                          ratio);
}

QColor toneColor(Tone tone, const QPalette& palette) {
    const auto [color, ratio] = baseColor(tone, palette);
    // The theme's own text colour is taken as it is.
    if (tone == Tone::primary) {
        return color;
    }
    const auto surfaces = surfacesOf(palette);
    return withContrastOn(color, surfaces, ratio * headroom);
}

QColor toneColorOn(Tone tone, const QPalette& palette, std::initializer_list<QColor> fills) {
    return withContrast(toneColor(tone, palette), fills, textContrast * headroom);
}

QColor smallTextColor(Tone tone, const QPalette& palette) {
    const auto [color, ratio] = baseColor(tone, palette);
    if (tone == Tone::primary) {
        return color;
    }
    const auto surfaces = surfacesOf(palette);
    return withContrastOn(color, surfaces, ratio * smallTextHeadroom);
}

QColor toneMark(Tone tone, const QPalette& palette, double opacity) {
    const auto surfaces = surfacesOf(palette);
    return withContrastOn(withOpacity(toneColor(tone, palette), opacity), surfaces,
                          markContrast * headroom);
}

QColor toneColorOnTint(Tone tone, const QPalette& palette, double tintOpacity) {
    const QColor plain = toneColor(tone, palette);
    auto tinted = surfacesOf(palette);
    for (QColor& surface : tinted) {
        surface = flattened(withOpacity(plain, tintOpacity), surface);
    }
    return withContrastOn(plain, tinted, textContrast * headroom);
}

QColor accentFill(const QPalette& palette) {
    // Themes pair a light highlight with white text (3.7:1 in the light
    // Fusion palette, 2.4:1 in Breeze Dark): the fill is deepened under
    // light text, or lightened under dark text, as far as the text needs.
    const QColor text = palette.color(QPalette::HighlightedText);
    return withContrastOn(palette.color(QPalette::Highlight), std::array<QColor, 1>{text},
                          textContrast * headroom);
}

QColor accentFillShade(const QPalette& palette, double amount) {
    const QColor fill = accentFill(palette);
    const bool lightText = luminance(palette.color(QPalette::HighlightedText)) > luminance(fill);
    return blend(fill, lightText ? QColor(Qt::black) : QColor(Qt::white), amount);
}

QColor materialFill(const QPalette& palette) {
    return isDarkPalette(palette) ? QColor(255, 255, 255, 20) : QColor(255, 255, 255, 190);
}

} // namespace kestrelane
