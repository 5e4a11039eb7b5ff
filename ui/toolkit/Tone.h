#pragma once

#include <QColor>
#include <QPalette>
#include <initializer_list>

namespace kestrelane {

// The semantic and named colours of the views: the one source of colour for
// every page. Each is resolved against the palette in use, so a light and a
// dark appearance (of any theme) both stay readable.
enum class Tone {
    primary,   // the palette's text colour
    secondary, // explanatory and neutral text
    tertiary,  // drag handles, the faintest marks
    accent,    // symbols and state marks in the palette's highlight colour
    green,     // protection in force, a recently seen phone
    orange,    // what needs attention
    red,
    blue,
};

// The least contrast (WCAG 2 contrast ratio) of text against what it is
// drawn on, and of symbols and state marks (a focus ring, a selected day).
inline constexpr double textContrast = 4.5;
inline constexpr double markContrast = 3.0;

// True when the palette's window is dark (a dark appearance).
bool isDarkPalette(const QPalette& palette);

// The colour of `tone` in `palette`, for text and symbols on the palette's
// surfaces: the window, the base of fields, the face of buttons, cards, and
// the faint shades that rows and panels lay over them. Secondary and tertiary are the text
// colour at reduced opacity; the named colours have a deeper variant for a
// light appearance and a brighter one for a dark appearance. Every text tone
// (primary, secondary and the named colours) keeps at least 4.5:1 against
// each surface, the marks (tertiary, accent) at least 3:1: where a theme's
// colours fall short (a dark highlight on a dark window), the tone is
// deepened or brightened, keeping its hue, as far as needed.
QColor toneColor(Tone tone, const QPalette& palette);

// The colour of text in `tone` on fills the palette does not name (the face
// of a button as a style shades it): toneColor(), held to 4.5:1 against each
// of `fills` too (all light or all dark).
QColor toneColorOn(Tone tone, const QPalette& palette, std::initializer_list<QColor> fills);

// Text smaller than this (in pixels: a caption at 9 points) has strokes
// thinner than a pixel, which antialiasing draws lighter than their colour.
inline constexpr int smallTextPixels = 12;

// The colour of text in `tone` drawn small: as toneColor(), with a wider
// margin above 4.5:1, so that the thin strokes still reach it on screen.
QColor smallTextColor(Tone tone, const QPalette& palette);

// `tone` at `opacity` as a mark that must stand out from the palette's
// surfaces (a chart's bar on its card): made more opaque, then deepened or
// brightened, only as far as 3:1 against each needs.
QColor toneMark(Tone tone, const QPalette& palette, double opacity);

// The colour of text in `tone` drawn on a fill of the same tone at
// `tintOpacity` (a priority badge's capsule), at least 4.5:1 against that
// tinted fill on each surface.
QColor toneColorOnTint(Tone tone, const QPalette& palette, double tintOpacity);

// The fill of a selected row or a prominent button, under text in the
// palette's highlighted-text colour: the theme's highlight, held to 4.5:1
// against that text colour (deepened, or lightened under dark text, keeping
// its hue).
QColor accentFill(const QPalette& palette);

// The accent fill pressed or under the pointer: `amount` (0 to 1) further
// from the highlighted-text colour, so the text only gains contrast.
QColor accentFillShade(const QPalette& palette, double amount);

// `color` with its opacity multiplied by `opacity` (0 to 1).
QColor withOpacity(QColor color, double opacity);

// `base` with `over` laid on it at `amount` (0 to 1), opaque.
QColor blend(const QColor& base, const QColor& over, double amount);

// `color` as it shows over the opaque `background` (its opacity applied).
QColor flattened(const QColor& color, const QColor& background);

// The WCAG 2 contrast ratio (1 to 21) of `ink` as it shows over the opaque
// `background`.
double contrastRatio(const QColor& ink, const QColor& background);

// `ink` with at least `ratio` against every one of `backgrounds` (all light
// or all dark): first more opaque, then darker on light backgrounds or
// lighter on dark ones, each only as far as needed. Unchanged when it has
// that contrast already.
QColor withContrast(const QColor& ink, std::initializer_list<QColor> backgrounds, double ratio);

// The fill of cards and panels: a translucent lift over the window, lighter
// than the window in both appearances (the "regular material").
QColor materialFill(const QPalette& palette);

} // namespace kestrelane
