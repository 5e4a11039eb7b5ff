#pragma once

#include "ui/toolkit/ScreenOrder.h"

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace kestrelane {

// The widgets of a list shown in a box layout, one per item, keyed by the
// item's identity (a rule's id, a phone's id). sync() reuses the widget of a
// key that is still there, makes one for a new key, removes the widgets of
// gone keys and puts the rest in the items' order, so that a refresh keeps
// focus, hover and typed text. The widgets occupy the layout's positions from
// `offset` on (the layout's own items before them stay where they are).
template <class Key, class Widget>
class KeyedWidgets {
public:
    KeyedWidgets(QBoxLayout* layout, int offset) : layout_(layout), offset_(offset) {}

    // `make(item)` returns a new widget for an item; `update(widget, item)`
    // brings a widget (new or reused) in line with its item.
    template <class Item, class KeyOf, class Make, class Update>
    void sync(const std::vector<Item>& items, KeyOf keyOf, Make make, Update update) {
        std::map<Key, Widget*> kept;
        std::vector<Widget*> order;
        order.reserve(items.size());
        for (const Item& item : items) {
            Key key = keyOf(item);
            if (kept.count(key)) {
                continue; // a repeated key shows once
            }
            Widget* widget = nullptr;
            if (const auto found = byKey_.find(key); found != byKey_.end() && found->second) {
                widget = found->second;
            } else {
                widget = make(item);
            }
            update(widget, item);
            kept.emplace(std::move(key), widget);
            order.push_back(widget);
        }
        for (auto& [key, widget] : byKey_) {
            if (widget && !kept.count(key)) {
                // Later, not now: the widget may be the sender of the click
                // whose publication led here.
                widget->hide();
                layout_->removeWidget(widget);
                widget->deleteLater();
            }
        }
        for (int i = 0; i < static_cast<int>(order.size()); ++i) {
            QLayoutItem* at = layout_->itemAt(offset_ + i);
            if (!at || at->widget() != order[static_cast<size_t>(i)]) {
                layout_->removeWidget(order[static_cast<size_t>(i)]);
                layout_->insertWidget(offset_ + i, order[static_cast<size_t>(i)]);
            }
            order[static_cast<size_t>(i)]->show();
        }
        // The parent's other widgets around the list keep their places.
        const QWidget* owner = layout_->parentWidget();
        keepScreenOrder(widgetsInLayoutOrder(owner && owner->layout() ? owner->layout() : layout_));
        byKey_.clear();
        keys_.clear();
        for (const Item& item : items) {
            Key key = keyOf(item);
            if (!byKey_.count(key)) {
                byKey_.emplace(key, kept.at(key));
                keys_.push_back(std::move(key));
            }
        }
    }

    // The widget of `key`; null when there is none.
    Widget* find(const Key& key) const {
        const auto found = byKey_.find(key);
        return found == byKey_.end() ? nullptr : found->second.data();
    }
    // The keys in the order shown.
    const std::vector<Key>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

private:
    QBoxLayout* layout_;
    int offset_;
    std::map<Key, QPointer<Widget>> byKey_;
    std::vector<Key> keys_;
};

} // namespace kestrelane
