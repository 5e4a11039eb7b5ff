#pragma once

#include "support/Uuid.h"
#include "toolkit/SinglePass.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class QScrollArea;

namespace kestrelane {

// A list of rows keyed by id that may be long: only the rows on screen in the
// enclosing scroll area (and a margin) exist as widgets, reused as the page
// scrolls. Rows are measured from the top down to the part on screen; the
// rest of the list counts each row at the average height of those measured,
// and is measured as the page scrolls to it. A row's height is measured on a
// spare row of the same kind (or by the given function) and kept while its
// content version and the width stay.
class VirtualRows : public QWidget {
    Q_OBJECT

public:
    // Rows are made this far above and below the part on screen.
    static constexpr int overscan = 300;

    using Make = std::function<QWidget*()>;
    // Shows the values of the row at `index` in `row`.
    using Fill = std::function<void(QWidget& row, std::size_t index)>;

    // The height of the row at `index` at `width`, worked out without a
    // widget.
    using Height = std::function<int(std::size_t index, int width)>;

    struct Row {
        Uuid key;
        // Changes whenever what the row shows changes (and so, perhaps, its
        // height): a hash of its texts.
        std::size_t version = 0;
    };

    VirtualRows(Make make, int spacing, QWidget* parent = nullptr);

    // The rows, in order; `fill` is kept to fill rows made later. Without
    // `height`, a row is measured by filling a spare row and asking its
    // layout.
    void setRows(std::vector<Row> rows, Fill fill, Height height = {});

    std::size_t count() const { return rows_.size(); }
    // The rows that exist as widgets, in order.
    std::vector<QWidget*> shownRows() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A row's height at the last few widths asked (layouts ask for a few in
    // turn), for one version of its content.
    struct Measured {
        std::size_t version = 0;
        std::array<std::pair<int, int>, 4> heights{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
        std::size_t next = 0;
    };

    // Measures the rows at `width` from the top until one reaches below `y`
    // (at least the first), keeping what was measured at that width before;
    // all of them when `y` lies beyond the estimated end of the list.
    void measureThrough(int width, int y) const;
    void measureRows(int width, int y) const;
    // The height of the row at `index` at `width`, measured or remembered.
    int rowHeight(std::size_t index, int width) const;
    // The list's height at the width last measured: the rows measured, then
    // the others at their average height.
    int estimatedHeight() const;
    // The bottom of the part wanted as widgets, in the list's coordinates.
    int wantedBottom() const;
    void place();
    void placeOnce();
    // The enclosing scroll area's viewport in the list's coordinates (the
    // whole list outside a scroll area).
    QRect onScreen() const;
    void findScrollArea();

    Make make_;
    int spacing_;
    Fill fill_;
    Height height_;
    std::vector<Row> rows_;

    mutable QWidget* probe_ = nullptr;
    // The rows measured from the top at one width: their tops and heights.
    mutable int measuredWidth_ = -1;
    mutable std::vector<int> tops_;
    mutable std::vector<int> heights_;
    mutable std::int64_t measuredHeights_ = 0;
    mutable std::unordered_map<Uuid, Measured> known_;
    // The height last given to the layout, to tell it when that changes.
    int laidOutHeight_ = -1;

    // Hiding a focused row moves the focus, which may scroll and place the
    // rows again: after the pass that hid it.
    SinglePass placing_;
    std::unordered_map<Uuid, QWidget*> shown_;
    std::vector<QWidget*> spare_;
    QPointer<QScrollArea> area_;
};

} // namespace kestrelane
