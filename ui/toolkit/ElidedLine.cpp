#include "ui/toolkit/ElidedLine.h"

#include "ui/toolkit/ClampedText.h"

#include <algorithm>

namespace kestrelane {

namespace {

// How many characters from the start of `text` (from its end with
// `fromEnd`) take more than `width`: about as many as a line of that width
// holds, then twice as many at each step; all of them when even those fit.
qsizetype widerThan(const QString& text, const QFontMetrics& metrics, int width, bool fromEnd) {
    const int narrow = std::max(1, metrics.averageCharWidth() / 2);
    qsizetype count = std::max(width, 0) / narrow + 8;
    while (count < text.size()) {
        // A pair of surrogates stays whole.
        const qsizetype at = fromEnd ? text.size() - count : count - 1;
        if (fromEnd ? text.at(at).isLowSurrogate() : text.at(at).isHighSurrogate()) {
            ++count;
        }
        const QString part = fromEnd ? text.right(count) : text.left(count);
        if (metrics.horizontalAdvance(part) > width || count >= ClampedText::charactersPerLine) {
            return count;
        }
        count *= 2;
    }
    return text.size();
}

} // namespace

QString elidedLine(const QString& text, const QFontMetrics& metrics, int width,
                   Qt::TextElideMode mode) {
    const QChar ellipsis(0x2026);
    const qsizetype head = mode == Qt::ElideLeft ? 0 : widerThan(text, metrics, width, false);
    const qsizetype tail = mode == Qt::ElideRight ? 0 : widerThan(text, metrics, width, true);
    if (head + tail >= text.size() || mode == Qt::ElideNone) {
        return metrics.elidedText(text, mode, width);
    }
    // The ends that can show, with what lies between them taken out: each
    // end is wider than the line, so it is elided within them as the whole
    // text would be (or, of characters that take no room, cut there).
    return metrics.elidedText(text.left(head) + ellipsis + text.right(tail), mode, width);
}

} // namespace kestrelane
