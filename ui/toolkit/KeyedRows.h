#pragma once

#include "core/support/Uuid.h"

#include <QAbstractListModel>
#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrelane {

// The rows of a list, each with a key of its own (a task's or a rule's id)
// by which views, and assistive technology, know it across updates.
template <class Key>
class KeyedRowsOf : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    virtual Key keyAt(int row) const = 0;
    // The row of a key; none when the list does not hold it.
    virtual std::optional<int> rowOf(const Key& key) const = 0;
};

// Rows keyed by id, as the item views take them.
using KeyedRows = KeyedRowsOf<Uuid>;

// A row's key read by its own key().
struct RowKey {
    template <class Row>
    decltype(auto) operator()(const Row& row) const {
        return row.key();
    }
};

// The role through which a delegate reads a row whole, as it reads a title
// through Qt::DisplayRole: through a proxy in front of the model too.
constexpr int rowRole = Qt::UserRole + 0x100;

// The row of `index`, read through rowRole; null when its model holds no
// `Row` there. Valid until the model's rows change: a delegate reads it for
// the one call it is in.
template <class Row>
const Row* rowOf(const QModelIndex& index) {
    return index.data(rowRole).template value<const Row*>();
}

// The same, or an empty row where there is none (drawn as nothing).
template <class Row>
const Row& rowOrEmpty(const QModelIndex& index) {
    static const Row empty{};
    const Row* row = rowOf<Row>(index);
    return row ? *row : empty;
}

// The key type that `KeyOf` reads from a `Row`.
template <class Row, class KeyOf>
using KeyOfRow = std::remove_cvref_t<std::invoke_result_t<KeyOf, const Row&>>;

// The rows of a list of values of `Row` (which has operator== and a key that
// `KeyOf` reads: its key() unless told otherwise), changed in place:
// setRows() removes the rows whose keys are gone, moves the others into
// their new order, inserts the new ones and tells which kept rows changed, so
// that a view keeps its current row, its focus and what it knows of each
// row. It is the one keeper of keyed rows: item views show it, and so do the
// widgets of RowWidgets. A row's `name()`, where it has one, is what an item
// view shows and calls it by (its display and accessible text), and its
// `description()` what assistive technology adds; its delegate reads the row
// whole through rowRole (rowOf()).
template <class Row, class KeyOf = RowKey>
class KeyedListModel : public KeyedRowsOf<KeyOfRow<Row, KeyOf>> {
public:
    using Key = KeyOfRow<Row, KeyOf>;
    using KeyedRowsOf<Key>::KeyedRowsOf;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const Row& row = rowAt(index.row());
        if (role == rowRole) {
            return QVariant::fromValue(&row);
        }
        if constexpr (requires { row.name(); }) {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
                return row.name();
            }
        }
        if constexpr (requires { row.description(); }) {
            if (role == Qt::AccessibleDescriptionRole) {
                return row.description();
            }
        }
        return {};
    }
    const Row& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    const std::vector<Row>& rows() const { return rows_; }

    Key keyAt(int row) const override { return keyOf(rowAt(row)); }
    std::optional<int> rowOf(const Key& key) const override {
        indexKeys();
        const auto found = rowOfKey_.find(key);
        return found == rowOfKey_.end() ? std::nullopt : std::optional<int>(found->second);
    }

    // The rows, in order; of rows with the same key only the first counts.
    void setRows(std::vector<Row> rows) {
        std::unordered_set<Key> wanted;
        wanted.reserve(rows.size());
        std::erase_if(rows, [&](const Row& row) { return !wanted.insert(keyOf(row)).second; });
        if (rows_.empty()) {
            // A list filled for the first time (a page opening): its rows
            // come in one go.
            if (!rows.empty()) {
                this->beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
                rows_ = std::move(rows);
                keysIndexed_ = false;
                this->endInsertRows();
            }
            return;
        }
        removeRowsNotIn(wanted);
        reorderLike(rows);
        insertRowsOf(rows);
        changeRowsTo(std::move(rows));
    }

private:
    static decltype(auto) keyOf(const Row& row) { return KeyOf{}(row); }

    void indexKeys() const {
        if (keysIndexed_) {
            return;
        }
        rowOfKey_.clear();
        rowOfKey_.reserve(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rowOfKey_.emplace(keyOf(rows_[i]), static_cast<int>(i));
        }
        keysIndexed_ = true;
    }

    // Each run of rows to go, from the end up, so that the rows above keep
    // their places while the run goes.
    void removeRowsNotIn(const std::unordered_set<Key>& wanted) {
        int end = static_cast<int>(rows_.size());
        while (end > 0) {
            if (wanted.contains(keyOf(rows_[static_cast<std::size_t>(end - 1)]))) {
                --end;
                continue;
            }
            int first = end - 1;
            while (first > 0 &&
                   !wanted.contains(keyOf(rows_[static_cast<std::size_t>(first - 1)]))) {
                --first;
            }
            this->beginRemoveRows(QModelIndex(), first, end - 1);
            rows_.erase(rows_.begin() + first, rows_.begin() + end);
            keysIndexed_ = false;
            this->endRemoveRows();
            end = first;
        }
    }

    // The kept rows into the order they have in `rows`, as one change of
    // layout that carries every index a view keeps along with its row.
    void reorderLike(const std::vector<Row>& rows) {
        std::unordered_map<Key, std::size_t> order;
        order.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            order.emplace(keyOf(rows[i]), i);
        }
        const auto before = [&](const Row& a, const Row& b) {
            return order.at(keyOf(a)) < order.at(keyOf(b));
        };
        if (std::is_sorted(rows_.begin(), rows_.end(), before)) {
            return;
        }
        emit this->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<std::pair<std::size_t, int>> placed; // (new place, old row)
        placed.reserve(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            placed.emplace_back(order.at(keyOf(rows_[i])), static_cast<int>(i));
        }
        std::sort(placed.begin(), placed.end());
        std::vector<int> newRowOf(rows_.size());
        std::vector<Row> reordered;
        reordered.reserve(rows_.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            newRowOf[static_cast<std::size_t>(placed[i].second)] = static_cast<int>(i);
            reordered.push_back(std::move(rows_[static_cast<std::size_t>(placed[i].second)]));
        }
        rows_ = std::move(reordered);
        keysIndexed_ = false;
        const QModelIndexList from = this->persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from) {
            to.append(index.isValid()
                          ? this->index(newRowOf[static_cast<std::size_t>(index.row())], 0)
                          : QModelIndex());
        }
        this->changePersistentIndexList(from, to);
        emit this->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Each run of new rows at its place, from the top down: the rows kept
    // are already in order, so each run goes where `rows` has it.
    void insertRowsOf(const std::vector<Row>& rows) {
        std::unordered_set<Key> kept;
        kept.reserve(rows_.size());
        for (const Row& row : rows_) {
            kept.insert(keyOf(row));
        }
        std::size_t at = 0;
        while (at < rows.size()) {
            if (kept.contains(keyOf(rows[at]))) {
                ++at;
                continue;
            }
            std::size_t end = at + 1;
            while (end < rows.size() && !kept.contains(keyOf(rows[end]))) {
                ++end;
            }
            this->beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(end - 1));
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at),
                         rows.begin() + static_cast<std::ptrdiff_t>(at),
                         rows.begin() + static_cast<std::ptrdiff_t>(end));
            keysIndexed_ = false;
            this->endInsertRows();
            at = end;
        }
    }

    // The kept rows take their new values; each run of changed rows is told.
    void changeRowsTo(std::vector<Row> rows) {
        int first = -1;
        for (std::size_t i = 0; i <= rows.size(); ++i) {
            const bool changed = i < rows.size() && !(rows[i] == rows_[i]);
            if (changed && first < 0) {
                first = static_cast<int>(i);
            } else if (!changed && first >= 0) {
                for (std::size_t j = static_cast<std::size_t>(first); j < i; ++j) {
                    rows_[j] = std::move(rows[j]);
                }
                emit this->dataChanged(this->index(first, 0),
                                       this->index(static_cast<int>(i) - 1, 0));
                first = -1;
            }
        }
    }

    std::vector<Row> rows_;
    mutable std::unordered_map<Key, int> rowOfKey_;
    mutable bool keysIndexed_ = false;
};

} // namespace kestrelane
