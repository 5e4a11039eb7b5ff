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
// Only what can show is laid out: a text from data may be of any length (an
// agent's title of 200,000 characters), and laying all of it out would cost
// far more than the lines drawn (a word longer than a line is scanned to its
// end for every line it fills). The layout takes the start of the text, as
// much as the lines could hold, and takes more only while that did not fill
// them. No text is shown in more than mostLines lines, however many are
// asked for.
//
// The lines form a block as wide as the longest of them, which sits at the
// edge its caller chooses: the leading edge of the window (a date, a day's
// name), or a task's title's edge (titleEdge()). Inside the block each line
// keeps to the side its text starts from.
class ClampedText {
public:
    // The most lines any text is shown in: a text that needs more (a pasted
    // page) ends in "…" on the last of them.
    static constexpr int mostLines = 10;
    // The most characters a line is taken to hold, in any font at any
    // width: what is measured of a text to tell its width on one line, and
    // (times the lines) the most of it that is ever laid out. A text of
    // characters that take no room (combining marks alone) is cut there.
    static constexpr qsizetype charactersPerLine = 4096;

    ClampedText(const QString& text, const QFont& font, int width, int maximumLines);

    ClampedText(const ClampedText&) = delete;
    ClampedText& operator=(const ClampedText&) = delete;

    // The lines it takes, from 1 to the maximum.
    int lineCount() const { return std::max(1, whole_ + (elided_.isNull() ? 0 : 1)); }
    // How many characters of the text were laid out: its start, as much as
    // the lines shown needed (twice that at most, as the layout took more in
    // steps), never the rest.
    qsizetype laidOutLength() const { return laidOut_; }

    // Draws the lines in `area` (as wide as the width laid out), from its
    // top, in the painter's pen, the block at the edge `edge` starts from.
    void draw(QPainter& painter, const QRect& area, Qt::LayoutDirection edge) const;
    // Draws each line in the middle of `area`'s width.
    void drawCentred(QPainter& painter, const QRect& area) const;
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
    // a line drawn always agree. Of a text longer than charactersPerLine only
    // that start is measured, which is wider than any line.
    static qreal oneLineWidth(const QString& text, const QFont& font);

    // The start of `text` that is measured or laid out when `length`
    // characters are wanted: a pair of surrogates is never split.
    static QString startOf(const QString& text, qsizetype length);

private:
    // Lays out `part`, the start of the text (all of it when `whole`); false
    // when the lines reached the end of a part that is not the whole text,
    // where the rest could still change them.
    bool layOut(const QString& part, bool whole, bool oneLine, int maximumLines);

    QString source_;
    QFont font_;
    int width_;
    QTextLayout layout_;
    bool rightToLeft_;
    qsizetype laidOut_ = 0;
    // The lines shown as laid out, then (when the text needs more lines)
    // the last one, elided, standing for the rest of the text.
    int whole_ = 0;
    QString elided_;
    qreal elidedY_ = 0;
    qreal elidedWidth_ = 0;
    qreal blockWidth_ = 0;
};

} // namespace kestrelane
