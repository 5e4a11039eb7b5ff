/*
 * Measures and draws text in which each ASCII digit sits centred in a cell as wide as the font's
 * widest digit. The constructor finds that cell, advance keeps each character's width once
 * measured, and walk is the one layout loop behind both width and draw, so the measured and the
 * drawn positions always agree.
 */
#include "ui/toolkit/TabularText.h"

#include <QPainter>
#include <algorithm>

namespace kestrelane {

namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TabularText::TabularText(const QFont& font) : font_(font), metrics_(font) {
    // If the widest digit advances 7.2, every digit then takes 7.2.
    for (char digit = '0'; digit <= '9'; ++digit) {
        cell_ = std::max(cell_, metrics_.horizontalAdvance(QLatin1Char(digit)));
    }
}

qreal TabularText::advance(QChar character) const {
    // The entry is inserted as 0 and measured only when it is new; the mutable map lets const
    // methods fill it.
    auto [found, added] = advances_.try_emplace(character.unicode(), 0);
    if (added) {
        found->second = metrics_.horizontalAdvance(character);
    }
    return found->second;
}

template <class Visit>
qreal TabularText::walk(const QString& text, Visit visit) const {
    qreal x = 0;
    for (const QChar character : text) {
        if (isDigit(character)) {
            // A '1' of width 4 in a cell of 7 is set 1.5 in from the cell's left edge.
            visit(character, x + (cell_ - advance(character)) / 2);
            x += cell_;
        } else {
            visit(character, x);
            x += advance(character);
        }
    }
    return x;
}

qreal TabularText::width(const QString& text) const {
    return walk(text, [](QChar, qreal) {});
}

void TabularText::draw(QPainter& painter, const QPointF& origin, const QString& text) const {
    painter.save();
    painter.setFont(font_);
    // Each character is drawn on its own, left to right, so no kerning or shaping happens between
    // characters; save and restore keep the caller's font and direction.
    painter.setLayoutDirection(Qt::LeftToRight);
    walk(text, [&](QChar character, qreal x) {
        painter.drawText(QPointF(origin.x() + x, origin.y()), QString(character));
    });
    painter.restore();
}

} // namespace kestrelane
