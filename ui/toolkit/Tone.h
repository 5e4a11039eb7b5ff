#pragma once

#include <QColor>
#include <QPalette>

namespace kestrelane {

// The semantic and named colours of the views. Each is resolved against a
// palette, so light and dark appearances both stay readable.
enum class Tone {
    primary,   // the palette's text colour
    secondary, // explanatory and neutral text
    tertiary,  // drag handles, the faintest marks
    accent,    // the palette's highlight colour
    green,     // protection in force, a recently seen phone
    orange,    // what needs attention
    red,
    blue,
};

// True when the palette's window is dark (a dark appearance).
bool isDarkPalette(const QPalette& palette);

// The colour of `tone` in `palette`. Secondary and tertiary are the text
// colour at reduced opacity; the named colours have a deeper variant for a
// light appearance and a brighter one for a dark appearance.
QColor toneColor(Tone tone, const QPalette& palette);

// `color` with its opacity multiplied by `opacity` (0 to 1).
QColor withOpacity(QColor color, double opacity);

// `base` with `over` laid on it at `amount` (0 to 1), opaque.
QColor blend(const QColor& base, const QColor& over, double amount);

// The fill of cards and panels: a translucent lift over the window, lighter
// than the window in both appearances (the "regular material").
QColor materialFill(const QPalette& palette);

} // namespace kestrelane
