#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <unordered_map>

class QPainter;
class QPointF;

namespace kestrelane {

// Texts in one font whose digits all take the width of its widest digit
// (tabular figures), so that times and counts line up down a list in any
// font, also one whose own digits differ in width: each digit sits centred
// in its cell, and the other characters keep their own widths. The texts are
// times and numbers: set left to right, a character at a time.
class TabularText {
public:
    explicit TabularText(const QFont& font);

    const QFont& font() const { return font_; }

    // The width `text` takes so.
    qreal width(const QString& text) const;
    // Draws `text` with the painter's pen, its baseline starting at `origin`.
    void draw(QPainter& painter, const QPointF& origin, const QString& text) const;

private:
    // Walks the text character by character, calling `visit(character, x)`
    // with where each is set; returns the width of them all.
    template <class Visit>
    qreal walk(const QString& text, Visit visit) const;
    qreal advance(QChar character) const;

    QFont font_;
    QFontMetricsF metrics_;
    qreal cell_ = 0;
    mutable std::unordered_map<char16_t, qreal> advances_;
};

} // namespace kestrelane
