#pragma once

#include <QScrollArea>
#include <QString>

class QVBoxLayout;

namespace kestrelane {

class Label;

// What distinguishes one page's frame from another's.
struct PageFrameStyle {
    int spacing = 24;   // between the column's children
    int padding = 32;   // around the column, on all four sides
    int maxWidth = 760; // of the column, padding included
    // Today's background: a vertical gradient from the window colour at the
    // top to the accent colour at opacity 0.05 at the bottom.
    bool accentGradient = false;

    static PageFrameStyle standard() { return {}; }
    static PageFrameStyle today() { return {22, 30, 840, true}; }
    static PageFrameStyle review() { return {22, 30, 900, false}; }
};

// The standard page frame: a vertically scrolling column of limited width,
// centred in the detail area, whose children are stacked leading-aligned. The
// page header scrolls with the content. Nothing scrolls horizontally: a narrow
// area gives the column its whole width, keeping the padding. The frame is
// no stop for Tab: the wheel scrolls it, and the focus moving through its
// controls brings each into view.
class PageFrame : public QScrollArea {
    Q_OBJECT

public:
    explicit PageFrame(PageFrameStyle style = PageFrameStyle::standard(),
                       QWidget* parent = nullptr);

    // Appends a child to the column. A child whose horizontal size policy
    // cannot grow (a Card that does not expand) keeps its own width at the
    // leading edge; every other child takes the column's width.
    void addChild(QWidget* child);
    // The column's layout, for pages that arrange their children themselves.
    QVBoxLayout* column() const { return column_; }
    const PageFrameStyle& style() const { return style_; }

    // What a scroll area asks for at most (36 by 24 lines), without asking
    // the column: its size hint sums every child's, hundreds of rows on a
    // busy day, and the page takes the room the window gives it anyway.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyBackground();

    PageFrameStyle style_;
    QVBoxLayout* column_;
};

// The page header: the title in the large-title font, bold, over the subtitle
// in the body font and the secondary colour, spacing 6.
class PageHeader : public QWidget {
    Q_OBJECT

public:
    PageHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    Label* title() const { return title_; }
    Label* subtitle() const { return subtitle_; }

private:
    Label* title_;
    Label* subtitle_;
};

} // namespace kestrelane
