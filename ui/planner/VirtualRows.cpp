#include "VirtualRows.h"

#include "toolkit/ScreenOrder.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace kestrelane {

VirtualRows::VirtualRows(Make make, int spacing, QWidget* parent)
    : QWidget(parent), make_(std::move(make)), spacing_(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VirtualRows::setRows(std::vector<Row> rows, Fill fill, Height height) {
    const bool sameShape =
        rows.size() == rows_.size() &&
        std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row& a, const Row& b) {
            return a.key == b.key && a.version == b.version;
        });
    rows_ = std::move(rows);
    fill_ = std::move(fill);
    height_ = std::move(height);
    if (!sameShape) {
        // Measured again from the top: each row's height is remembered.
        measuredWidth_ = -1;
        updateGeometry();
    }
    place();
}

std::vector<QWidget*> VirtualRows::shownRows() const {
    std::vector<QWidget*> rows;
    for (const Row& row : rows_) {
        if (const auto found = shown_.find(row.key); found != shown_.end()) {
            rows.push_back(found->second);
        }
    }
    return rows;
}

int VirtualRows::rowHeight(std::size_t index, int width) const {
    Measured& known = known_[rows_[index].key];
    if (known.version != rows_[index].version) {
        known = Measured{rows_[index].version};
    }
    auto found = std::find_if(known.heights.begin(), known.heights.end(),
                              [&](const auto& entry) { return entry.first == width; });
    if (found == known.heights.end()) {
        int height = 0;
        if (height_) {
            height = height_(index, width);
        } else {
            if (!probe_) {
                // Never shown: it only lends its layout to the measuring.
                probe_ = make_();
                probe_->setParent(const_cast<VirtualRows*>(this));
                probe_->hide();
                probe_->ensurePolished();
            }
            fill_(*probe_, index);
            height = probe_->hasHeightForWidth() ? probe_->heightForWidth(width)
                                                 : probe_->sizeHint().height();
        }
        found = known.heights.begin() + static_cast<std::ptrdiff_t>(known.next);
        *found = {width, height};
        known.next = (known.next + 1) % known.heights.size();
    }
    return found->second;
}

void VirtualRows::measureThrough(int width, int y) const {
    measureRows(width, y);
    if (tops_.size() < rows_.size() && y >= estimatedHeight()) {
        // What is wanted reaches the estimated end of the list: the rest is
        // measured too, so that the list ends where its last row does.
        measureRows(width, std::numeric_limits<int>::max());
    }
}

void VirtualRows::measureRows(int width, int y) const {
    if (width != measuredWidth_) {
        measuredWidth_ = width;
        tops_.clear();
        heights_.clear();
        measuredHeights_ = 0;
    }
    int top = tops_.empty() ? 0 : tops_.back() + heights_.back() + spacing_;
    while (tops_.size() < rows_.size() && (tops_.empty() || top <= y)) {
        const int height = rowHeight(tops_.size(), width);
        tops_.push_back(top);
        heights_.push_back(height);
        measuredHeights_ += height;
        top += height + spacing_;
    }
}

int VirtualRows::estimatedHeight() const {
    if (rows_.empty() || tops_.empty()) {
        return 0;
    }
    const auto measured = static_cast<std::int64_t>(tops_.size());
    const auto rest = static_cast<std::int64_t>(rows_.size()) - measured;
    const std::int64_t average = measuredHeights_ / measured;
    const std::int64_t bottom = tops_.back() + heights_.back() + rest * (spacing_ + average);
    // Within what a widget may be (a list of hundreds of thousands of rows).
    return static_cast<int>(std::clamp<std::int64_t>(bottom, 0, QWIDGETSIZE_MAX));
}

int VirtualRows::wantedBottom() const {
    return onScreen().bottom() + overscan;
}

int VirtualRows::heightForWidth(int width) const {
    measureThrough(width, wantedBottom());
    return estimatedHeight();
}

QSize VirtualRows::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize VirtualRows::minimumSizeHint() const {
    return {0, 0};
}

void VirtualRows::findScrollArea() {
    if (area_) {
        return;
    }
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
            area_ = area;
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &VirtualRows::place);
            return;
        }
    }
}

QRect VirtualRows::onScreen() const {
    if (!area_ || !area_->viewport()->isAncestorOf(this)) {
        return rect();
    }
    QWidget* viewport = area_->viewport();
    return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
}

void VirtualRows::place() {
    placing_.run([this] { placeOnce(); });
}

void VirtualRows::placeOnce() {
    findScrollArea();
    const int width = this->width();
    if (width <= 0 || !isVisible()) {
        // Not on screen (or not laid out yet): measuring now would be at a
        // width the list will not have. Shown, it places its rows.
        return;
    }
    const QRect wanted = onScreen().adjusted(0, -overscan, 0, overscan);
    measureThrough(width, wanted.bottom());
    // Rows measured as the page scrolls replace estimates: the list's height
    // (and the page's scroll range) follows.
    if (const int height = estimatedHeight(); height != laidOutHeight_) {
        laidOutHeight_ = height;
        updateGeometry();
    }

    // The first measured row that reaches into the wanted part (bottoms grow
    // down the list).
    std::size_t first = 0;
    for (std::size_t last = tops_.size(); first < last;) {
        const std::size_t middle = first + (last - first) / 2;
        if (tops_[middle] + heights_[middle] <= wanted.top()) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    std::unordered_map<Uuid, QWidget*> next;
    std::vector<QWidget*> order;
    for (std::size_t i = first; i < tops_.size() && tops_[i] <= wanted.bottom(); ++i) {
        const Uuid& key = rows_[i].key;
        QWidget* row = nullptr;
        if (const auto found = shown_.find(key); found != shown_.end()) {
            row = found->second;
            shown_.erase(found);
        } else if (!spare_.empty()) {
            row = spare_.back();
            spare_.pop_back();
        } else {
            row = make_();
            row->setParent(this);
        }
        fill_(*row, i);
        const QRect geometry(0, tops_[i], width, heights_[i]);
        if (row->geometry() != geometry) {
            row->setGeometry(geometry);
        }
        // Laid out now, so that it is painted once, complete.
        if (row->layout()) {
            row->layout()->activate();
        }
        if (row->isHidden()) {
            row->show();
        }
        next.emplace(key, row);
        order.push_back(row);
    }
    for (const auto& [key, row] : shown_) {
        row->hide();
        spare_.push_back(row);
    }
    shown_ = std::move(next);
    // Reused rows are read and tabbed through top to bottom.
    keepScreenOrder(order);
}

void VirtualRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void VirtualRows::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

void VirtualRows::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place();
}

} // namespace kestrelane
