#pragma once

#include "ui/toolkit/FocusHandOver.h"
#include "ui/toolkit/KeyedRows.h"

#include <QBoxLayout>
#include <QPersistentModelIndex>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrelane {

// While it lives, the layout of the widget that holds the rows waits: showing
// a widget lays out each of its visible ancestors at once, so rows shown one
// by one would lay the page out once per row (hundreds of times when a busy
// day opens). The rows are then laid out together, once, at the next turn of
// the event loop.
class HeldLayout {
public:
    explicit HeldLayout(QLayout* layout);
    ~HeldLayout();
    HeldLayout(const HeldLayout&) = delete;
    HeldLayout& operator=(const HeldLayout&) = delete;

private:
    QLayout* layout_;
    bool enabled_;
};

// After rows of `layout` came, went or moved: assistive technology and Tab
// follow the order shown (the rows' neighbours in the parent's layout
// included), and no row keeps the hover look of a pointer that stayed still
// while the rows moved under it.
void settleRowOrder(QBoxLayout* layout);

// True when the keyboard focus is in `widget` or on it.
bool holdsFocus(const QWidget* widget);

// The rows of a KeyedListModel shown as widgets, one per row, in a box
// layout: for short lists whose rows are controls (a task's buttons, a
// rule's switch). Lists that grow with the user's data are item views over
// the model instead (RowListView).
//
// A widget stays with its row's key across updates, so focus, hover and
// typed text stay where they were. A row that comes gets a widget (a spare
// one where the list keeps them, else a new one); a row that goes gives its
// widget up, and when the focus is in it, the focus first moves to the row
// that takes its place (the next row that stays, else the one above), so
// that it moves once and to a neighbour, not on along the focus chain. The
// widgets occupy the layout's positions from `offset` on; the layout's own
// items before them stay where they are.
template <class Row, class Widget, class KeyOf = RowKey>
class RowWidgets {
public:
    using Model = KeyedListModel<Row, KeyOf>;
    using Key = typename Model::Key;

    struct Parts {
        // A new widget, made in `parent` (the layout's widget), where it will
        // show: moved there later, it would resolve its palette and fonts
        // again.
        std::function<Widget*(QWidget* parent)> make;
        // In place of `make`, where what a widget is depends on its row (a
        // button's role): the row is then made a widget of its own.
        std::function<Widget*(QWidget* parent, const Row& row)> makeFor = {};
        // Brings a widget, new or reused, in line with its row.
        std::function<void(Widget& widget, const Row& row)> display;
        // The control of a row's widget that takes the focus when the row
        // takes the place of one that goes; without it, the focus is not
        // handed over.
        std::function<QWidget*(Widget& widget)> focusTarget = {};
        // With it, the widgets of rows that go are kept, hidden, and one is
        // shown again for a row that comes once this says it is free (a row
        // whose drag still runs is not); switching between long lists then
        // fills widgets instead of building them. Without it they are
        // deleted.
        std::function<bool(const Widget& widget)> reusable = {};
    };

    RowWidgets(QBoxLayout* layout, int offset, Parts parts)
        : layout_(layout), offset_(offset), parts_(std::move(parts)) {
        QObject::connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, &model_,
                         [this](const QModelIndex&, int first, int last) { remove(first, last); });
        QObject::connect(&model_, &QAbstractItemModel::rowsInserted, &model_,
                         [this](const QModelIndex&, int first, int last) { insert(first, last); });
        QObject::connect(&model_, &QAbstractItemModel::layoutAboutToBeChanged, &model_,
                         [this] { rememberPlaces(); });
        QObject::connect(&model_, &QAbstractItemModel::layoutChanged, &model_,
                         [this] { takePlaces(); });
        QObject::connect(&model_, &QAbstractItemModel::dataChanged, &model_,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int row = from.row(); row <= to.row(); ++row) {
                                 parts_.display(*widgets_[index(row)], model_.rowAt(row));
                             }
                         });
    }
    RowWidgets(const RowWidgets&) = delete;
    RowWidgets& operator=(const RowWidgets&) = delete;

    // Shows `rows`, in order (of rows with the same key only the first).
    // True when rows came, went or moved, not only changed.
    bool setRows(std::vector<Row> rows) {
        moved_ = false;
        model_.setRows(std::move(rows));
        held_.reset();
        if (leaving_) {
            Widget* successor = successor_.isValid() ? widgets_[index(successor_.row())] : nullptr;
            if (successor && parts_.focusTarget) {
                handOverFocus(leaving_, parts_.focusTarget(*successor));
            }
            retire(leaving_);
            leaving_ = nullptr;
            successor_ = QPersistentModelIndex();
        }
        if (moved_) {
            settleRowOrder(layout_);
        }
        return moved_;
    }

    const Model& model() const { return model_; }
    // The widgets shown, in order.
    const std::vector<Widget*>& widgets() const { return widgets_; }
    // The widget of `key`; null when no row has it.
    Widget* find(const Key& key) const {
        const std::optional<int> row = model_.rowOf(key);
        return row ? widgets_[index(*row)] : nullptr;
    }

private:
    static std::size_t index(int row) { return static_cast<std::size_t>(row); }

    void hold() {
        if (!held_) {
            QWidget* owner = layout_->parentWidget();
            held_.emplace(owner && owner->layout() ? owner->layout() : layout_);
        }
    }

    void remove(int first, int last) {
        hold();
        moved_ = true;
        for (int row = first; row <= last; ++row) {
            Widget* widget = widgets_[index(row)];
            layout_->removeWidget(widget);
            if (holdsFocus(widget)) {
                // It keeps the focus until the rows are in place; then the
                // row in its place takes it.
                leaving_ = widget;
                const int next = last + 1 < model_.rowCount() ? last + 1 : first - 1;
                successor_ = QPersistentModelIndex(model_.index(next, 0));
            } else {
                retire(widget);
            }
        }
        widgets_.erase(widgets_.begin() + first, widgets_.begin() + last + 1);
    }

    void insert(int first, int last) {
        hold();
        moved_ = true;
        for (int row = first; row <= last; ++row) {
            Widget* widget = parts_.makeFor ? nullptr : takeSpare();
            if (!widget) {
                widget = parts_.makeFor ? parts_.makeFor(layout_->parentWidget(), model_.rowAt(row))
                                        : parts_.make(layout_->parentWidget());
            }
            parts_.display(*widget, model_.rowAt(row));
            widgets_.insert(widgets_.begin() + row, widget);
            layout_->insertWidget(offset_ + row, widget);
            widget->show();
        }
    }

    void rememberPlaces() {
        places_.clear();
        places_.reserve(widgets_.size());
        for (int row = 0; row < static_cast<int>(widgets_.size()); ++row) {
            places_.emplace_back(model_.index(row, 0));
        }
    }

    // Each widget to its row's new place, on screen too: only the widgets
    // that moved are taken out of the layout and put back.
    void takePlaces() {
        hold();
        moved_ = true;
        std::vector<Widget*> placed(widgets_.size());
        for (std::size_t i = 0; i < places_.size(); ++i) {
            placed[index(places_[i].row())] = widgets_[i];
        }
        places_.clear();
        widgets_ = std::move(placed);
        for (int row = 0; row < static_cast<int>(widgets_.size()); ++row) {
            Widget* widget = widgets_[index(row)];
            if (layout_->indexOf(widget) != offset_ + row) {
                layout_->removeWidget(widget);
                layout_->insertWidget(offset_ + row, widget);
            }
        }
    }

    Widget* takeSpare() {
        const auto free = std::find_if(spare_.rbegin(), spare_.rend(), [&](const Widget* widget) {
            return parts_.reusable(*widget);
        });
        if (free == spare_.rend()) {
            return nullptr;
        }
        Widget* widget = *free;
        spare_.erase(std::next(free).base());
        return widget;
    }

    void retire(Widget* widget) {
        widget->hide();
        if (parts_.reusable) {
            spare_.push_back(widget);
        } else {
            // Later, not now: the widget may be the sender of the click whose
            // publication led here.
            widget->deleteLater();
        }
    }

    QBoxLayout* layout_;
    int offset_;
    Parts parts_;
    Model model_;
    // Parallel to the model's rows.
    std::vector<Widget*> widgets_;
    // Hidden, out of the layout, for the rows to come.
    std::vector<Widget*> spare_;
    // During setRows(): the widget that goes with the focus in it, the row
    // that takes its place, the rows' places before a move, the held layout.
    Widget* leaving_ = nullptr;
    QPersistentModelIndex successor_;
    std::vector<QPersistentModelIndex> places_;
    std::optional<HeldLayout> held_;
    bool moved_ = false;
};

} // namespace kestrelane
