#pragma once

#include <QFont>

namespace kestrelane {

// The named text styles the views are written with. Sizes follow the body
// size of the application font, in the proportions of the desktop platform
// the app's look is modelled on (body 13, large title 26, caption2 10).
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2,
};

// The font of `style`, derived from `base` (the application font by default).
// Headline is semibold; every other style has the regular weight.
QFont textStyleFont(TextStyle style);
QFont textStyleFont(TextStyle style, const QFont& base);

// The same font with another weight ("large title, bold").
QFont textStyleFont(TextStyle style, QFont::Weight weight);

// The system font at a fixed size in layout points (body text being 13),
// scaled with the application font like the named styles.
QFont fixedSizeFont(double points, QFont::Weight weight = QFont::Normal);

// The same size and weight in the monospaced design (digits of equal width,
// so a running clock does not jitter).
QFont monospacedFont(const QFont& font);

} // namespace kestrelane
