#include "VirtualRows.h"

#include "toolkit/ScreenOrder.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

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

void VirtualRows::measure(int width) const {
    if (width == measuredWidth_) {
        return;
    }
    if (!probe_ && !height_) {
        // Never shown: it only lends its layout to the measuring.
        probe_ = make_();
        probe_->setParent(const_cast<VirtualRows*>(this));
        probe_->hide();
        probe_->ensurePolished();
    }
    tops_.resize(rows_.size());
    heights_.resize(rows_.size());
    int y = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Measured& known = known_[rows_[i].key];
        if (known.version != rows_[i].version) {
            known = Measured{rows_[i].version};
        }
        auto found = std::find_if(known.heights.begin(), known.heights.end(),
                                  [&](const auto& entry) { return entry.first == width; });
        if (found == known.heights.end()) {
            int height = 0;
            if (height_) {
                height = height_(i, width);
            } else {
                fill_(*probe_, i);
                height = probe_->hasHeightForWidth() ? probe_->heightForWidth(width)
                                                     : probe_->sizeHint().height();
            }
            found = known.heights.begin() + static_cast<std::ptrdiff_t>(known.next);
            *found = {width, height};
            known.next = (known.next + 1) % known.heights.size();
        }
        tops_[i] = y;
        heights_[i] = found->second;
        y += found->second + spacing_;
    }
    total_ = rows_.empty() ? 0 : y - spacing_;
    measuredWidth_ = width;
}

int VirtualRows::heightForWidth(int width) const {
    measure(width);
    return total_;
}

QSize VirtualRows::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize VirtualRows::minimumSizeHint() const {
    return {0, 0};
}

QRect VirtualRows::onScreen() {
    if (!area_) {
        for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
                area_ = area;
                connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                        &VirtualRows::place);
                break;
            }
        }
    }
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
    const int width = this->width();
    measure(width);
    const QRect wanted = onScreen().adjusted(0, -overscan, 0, overscan);

    std::unordered_map<Uuid, QWidget*> next;
    std::vector<QWidget*> order;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (tops_[i] + heights_[i] <= wanted.top() || tops_[i] > wanted.bottom()) {
            continue;
        }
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
