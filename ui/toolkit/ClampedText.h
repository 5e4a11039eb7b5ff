#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <algorithm>

class QPainter;
class QRect;

namespace kestrelane {

// A text laid out in at most a given number of lines of a given width: it
// wraps at word boundaries (or anywhere within a word too long for a line),
// and when it needs more lines the last one shown ends in "…". Line breaks in
// the text are kept.
//
// The lines form a block as wide as the longest of them, which sits at the
// edge its caller chooses: the leading edge of the window (a date, a day's
// name), or a task's title's edge (titleEdge()). Inside the block each line
// keeps to the side its text starts from.
class ClampedText {
public:
    ClampedText(const QString& text, const QFont& font, int width, int maximumLines);

    ClampedText(const ClampedText&) = delete;
    ClampedText& operator=(const ClampedText&) = delete;

    // The lines it takes, from 1 to the maximum.
    int lineCount() const { return std::max(1, whole_ + (elided_.isNull() ? 0 : 1)); }

    // Draws the lines in `area` (as wide as the width laid out), from its
    // top, in the painter's pen, the block at the edge `edge` starts from.
    void draw(QPainter& painter, const QRect& area, Qt::LayoutDirection edge) const;
    // The direction the text itself starts in.
    Qt::LayoutDirection textDirection() const {
        return rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight;
    }
    // The edge a task's title starts from in a window laid out in `window`:
    // the right from right to left, as the rest of its row (the title beside
    // its check circle or the card's start); from left to right, the side
    // its own direction starts from (a right-to-left title at the right).
    Qt::LayoutDirection titleEdge(Qt::LayoutDirection window) const {
        return window == Qt::RightToLeft ? Qt::RightToLeft : textDirection();
    }

    // Whether this is the layout of `text` in `font` at `width` (and may be
    // drawn again for it).
    bool holds(const QString& text, const QFont& font, int width) const {
        return width == width_ && text == source_ && font == font_;
    }

    // The lines `text` takes in `font` at `width`: from 1 to `maximumLines`.
    static int lineCount(const QString& text, const QFont& font, int width, int maximumLines);

    // The width `text` takes on one line in `font`, unrounded (the layout
    // wraps at the exact width); infinite when the text holds a line break.
    // It stays on one line at any width from this one on: a line counted and
    // a line drawn always agree.
    static qreal oneLineWidth(const QString& text, const QFont& font);

private:
    QString source_;
    QFont font_;
    int width_;
    QTextLayout layout_;
    bool rightToLeft_;
    // The lines shown as laid out, then (when the text needs more lines)
    // the last one, elided, standing for the rest of the text.
    int whole_ = 0;
    QString elided_;
    qreal elidedY_ = 0;
    qreal elidedWidth_ = 0;
    qreal blockWidth_ = 0;
};

} // namespace kestrelane
