#include "TextWidths.h"

#include "ClampedText.h"

namespace kestrelane {

namespace {

// Characters that shaping leaves as they are, one glyph each at its own
// width: Latin, Greek and Cyrillic letters (without combining marks), CJK
// ideographs, kana and Hangul syllables, and the common punctuation. Control
// and format characters (tabs, direction marks, zero-width spaces, the soft
// hyphen) are not among them.
bool setAsItIs(char16_t c) {
    if (c < 0x20 || c == 0x7f || c == 0xad) {
        return false;
    }
    if (c < 0x0300) {
        return c < 0x80 || c >= 0xa0;
    }
    if (c >= 0x0370 && c <= 0x03ff) {
        return true;
    }
    if (c >= 0x0400 && c <= 0x04ff) {
        return c < 0x0483 || c > 0x0489;
    }
    if (c >= 0x2010 && c <= 0x2027) {
        return true;
    }
    if (c >= 0x2030 && c <= 0x205e) {
        return true;
    }
    return (c >= 0x3040 && c <= 0x30ff) || (c >= 0x4e00 && c <= 0x9fff) ||
           (c >= 0xac00 && c <= 0xd7a3);
}

// Kerning may widen a text a little beyond its characters' sum: a text whose
// sum comes this close to the line is measured whole.
bool clearlyFits(qreal summed, int width) {
    return summed * 1.03 + 2 <= width;
}

} // namespace

TextWidths::TextWidths(const QFont& font) : font_(font), metrics_(font) {}

std::optional<qreal> TextWidths::summedWidth(const QString& text) {
    qreal sum = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!setAsItIs(code)) {
            return std::nullopt;
        }
        auto [found, added] = advances_.try_emplace(code, 0);
        if (added) {
            found->second = metrics_.horizontalAdvance(c);
        }
        sum += found->second;
    }
    return sum;
}

int TextWidths::lineCount(const QString& text, int width, int maximumLines) {
    if (const std::optional<qreal> summed = summedWidth(text);
        summed && clearlyFits(*summed, width)) {
        return 1;
    }
    return ClampedText::lineCount(text, font_, width, maximumLines);
}

} // namespace kestrelane
