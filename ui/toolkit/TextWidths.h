#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrelane {

// How many lines texts take in one font, cheap enough for lists of thousands
// of rows. Shaping a text to measure it costs microseconds; most titles are
// far shorter than their line, which the sum of their characters' widths
// (each measured once) shows without shaping them. Only a text whose
// characters need shaping (combining marks, scripts whose letters join,
// emoji sequences) is measured whole, and only a text whose width comes
// near the line's is laid out. The answer is always the one ClampedText
// lays out.
class TextWidths {
public:
    explicit TextWidths(const QFont& font);

    const QFont& font() const { return font_; }

    // Where the width a text takes on one line lies (infinite when it holds
    // a line break): around the sum of its characters' widths, with room for
    // kerning and ligatures either way, where that is known without shaping
    // it, else its measured width. Worth keeping for a text measured at
    // several widths.
    struct Span {
        qreal least = 0;
        qreal most = 0;
        // Where it most likely is (the characters' sum).
        qreal likely = 0;
    };
    Span oneLine(const QString& text);
    // The lines a text takes at `width` (from 1 to `maximumLines`) where
    // its span alone tells: a text that surely fits on one line takes one;
    // one of at most two lines that surely does not, two. None when only
    // laying the text out tells.
    static std::optional<int> knownLineCount(Span span, int width, int maximumLines);
    // The lines `text` takes at `width` (from 1 to `maximumLines`), given
    // where its one-line width lies: laid out only where its span does not
    // tell.
    int lineCount(const QString& text, Span span, int width, int maximumLines) const;
    int lineCount(const QString& text, int width, int maximumLines) {
        return lineCount(text, oneLine(text), width, maximumLines);
    }

private:
    // The summed widths of the characters, when each is one the font sets
    // as it is (no shaping, no line break); none otherwise.
    std::optional<qreal> summedWidth(const QString& text);

    // The width of a character, measured when first met.
    qreal advance(char32_t code, const QString& text, qsizetype at, qsizetype length);

    QFont font_;
    QFontMetricsF metrics_;
    // The characters of most titles by code (a negative width: not
    // measured yet); the others by a map.
    std::vector<qreal> common_;
    std::unordered_map<char32_t, qreal> others_;
};

} // namespace kestrelane
