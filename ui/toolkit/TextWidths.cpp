#include "ui/toolkit/TextWidths.h"

#include "ui/toolkit/ClampedText.h"

namespace kestrelane {

namespace {

// Characters that shaping leaves as they are, one glyph each at its own
// width: Latin, Greek and Cyrillic letters (without combining marks), CJK
// ideographs, kana and Hangul syllables, the common punctuation, arrows and
// symbols, and emoji that stand alone. Control and format characters (tabs,
// direction marks, zero-width joiners, variation selectors, the soft hyphen)
// and emoji modifiers are not among them.
bool setAsItIs(char32_t c) {
    if (c < 0x20 || c == 0x7f || c == 0xad) {
        return false;
    }
    if (c < 0x0300) {
        return c < 0x80 || c >= 0xa0;
    }
    const auto within = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (within(0x0400, 0x04ff)) {
        return !within(0x0483, 0x0489);
    }
    if (within(0x1f300, 0x1faff)) {
        return !within(0x1f3fb, 0x1f3ff);
    }
    return within(0x0370, 0x03ff) || within(0x2010, 0x2027) || within(0x2030, 0x205e) ||
           within(0x2190, 0x23ff) || within(0x2460, 0x27bf) || within(0x3040, 0x30ff) ||
           within(0x4e00, 0x9fff) || within(0xac00, 0xd7a3);
}

// Kerning may widen a text a little beyond its characters' sum, and kerning
// and ligatures narrow it, by far less than a fifth.
TextWidths::Span around(qreal summed) {
    return {summed * 0.8, summed * 1.03 + 2, summed};
}

// Characters measured into a table by code: Latin, Greek and Cyrillic.
constexpr char32_t commonCharacters = 0x0500;

} // namespace

TextWidths::TextWidths(const QFont& font)
    : font_(font), metrics_(font), common_(commonCharacters, -1) {}

qreal TextWidths::advance(char32_t code, const QString& text, qsizetype at, qsizetype length) {
    if (code < commonCharacters) {
        qreal& known = common_[code];
        if (known < 0) {
            known = metrics_.horizontalAdvance(text.at(at));
        }
        return known;
    }
    auto [found, added] = others_.try_emplace(code, 0);
    if (added) {
        found->second = metrics_.horizontalAdvance(text.mid(at, length));
    }
    return found->second;
}

std::optional<qreal> TextWidths::summedWidth(const QString& text) {
    // Wider than any line: only its start is measured.
    if (text.size() > ClampedText::charactersPerLine) {
        return std::nullopt;
    }
    qreal sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (!setAsItIs(code)) {
            return std::nullopt;
        }
        sum += advance(code, text, i, length);
        i += length - 1;
    }
    return sum;
}

TextWidths::Span TextWidths::oneLine(const QString& text) {
    if (const std::optional<qreal> summed = summedWidth(text)) {
        return around(*summed);
    }
    const qreal measured = ClampedText::oneLineWidth(text, font_);
    return {measured, measured, measured};
}

std::optional<int> TextWidths::knownLineCount(Span span, int width, int maximumLines) {
    if (span.most <= width || maximumLines <= 1) {
        return 1;
    }
    if (span.least > width && maximumLines == 2) {
        return 2;
    }
    return std::nullopt;
}

int TextWidths::lineCount(const QString& text, Span span, int width, int maximumLines) const {
    if (const std::optional<int> known = knownLineCount(span, width, maximumLines)) {
        return *known;
    }
    // Laid out: it may still fit, by a little, or take several lines.
    return ClampedText(text, font_, width, maximumLines).lineCount();
}

} // namespace kestrelane
