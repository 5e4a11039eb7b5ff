#pragma once

#include "ui/toolkit/Label.h"
#include "ui/toolkit/PerWidth.h"

#include <limits>
#include <memory>
#include <utility>

class QPainter;

namespace kestrelane {

class ClampedText;

// A label of at most a given number of lines, laid out as a ClampedText: the
// text wraps at word boundaries (or anywhere within a word too long for a
// line), and when it needs more lines the last one shown ends in "…". Line
// breaks in the text are kept. The whole text stays the label's text, so
// assistive technology reads all of it; only what shows of it is laid out
// (ClampedText), however long it is.
class ClampedLabel : public Label {
    Q_OBJECT

public:
    // As many lines as the text needs, up to ClampedText::mostLines: a
    // wrapping label that is cheaper to lay out than QLabel's word wrap
    // (which tries several widths for its size hints, each laying out the
    // whole text), for lists of many rows and for any text from data.
    static constexpr int allLines = std::numeric_limits<int>::max();

    ClampedLabel(const QString& text, TextStyle style, int maximumLines, QWidget* parent = nullptr);
    ~ClampedLabel() override;

    int maximumLines() const { return maximumLines_; }
    // Sets the text at a task title's edge, as task titles are on every page
    // (ClampedText::titleEdge(): the right from right to left, else the side
    // its own direction starts from); by default it starts at the label's
    // leading edge.
    void setFollowsTextDirection(bool follows);
    // Sets each line in the middle of the label's width.
    void setCentred(bool centred);

    // The lines `text` takes in `font` at `width`: from 1 to `maximumLines`.
    static int lineCount(const QString& text, const QFont& font, int width, int maximumLines);
    // The same, laid out whatever the text's length (for callers that know
    // the text is wider than `width` or holds line breaks).
    static int laidOutLineCount(const QString& text, const QFont& font, int width,
                                int maximumLines);

    // The lines the label paints at its present width.
    int paintedLines() const;
    // How many characters of its text the label laid out to paint them.
    qsizetype paintedLength() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ClampedText& linesAt(int width) const;
    // Draws the lines in `ink` with `painter`.
    void drawText(QPainter& painter, const QColor& ink) const;

    int maximumLines_;
    bool followsTextDirection_ = false;
    bool centred_ = false;
    // The lines last painted, kept while text, font and width stay.
    mutable std::unique_ptr<ClampedText> painted_;
    // What was worked out for the text in this font: its width on one line
    // (infinite with line breaks), its longest line's width, and its lines at
    // a few widths; of a text longer than a line can show, only its start.
    struct Measured {
        QString text;
        QFont font;
        bool valid = false;
        qreal advance = 0;
        qreal widest = 0;
        PerWidth lines;
    };
    const Measured& measured() const;
    mutable Measured measured_;
};

} // namespace kestrelane
