#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <optional>
#include <unordered_map>

namespace kestrelane {

// How many lines texts take in one font, cheap enough for lists of thousands
// of rows. Shaping a text to measure it costs microseconds; most titles are
// far shorter than their line, which the sum of their characters' widths
// (each measured once) shows without shaping them. Only a text whose
// characters need shaping (combining marks, scripts whose letters join,
// emoji), or whose sum comes near the line's width, is measured whole. The
// answer is always the one ClampedText lays out.
class TextWidths {
public:
    explicit TextWidths(const QFont& font);

    const QFont& font() const { return font_; }

    // The lines `text` takes at `width`: from 1 to `maximumLines`.
    int lineCount(const QString& text, int width, int maximumLines);

private:
    // The summed widths of the characters, when each is one the font sets
    // as it is (no shaping, no line break); none otherwise.
    std::optional<qreal> summedWidth(const QString& text);

    QFont font_;
    QFontMetricsF metrics_;
    std::unordered_map<char16_t, qreal> advances_;
};

} // namespace kestrelane
