#pragma once

#include "support/Uuid.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace kestrelane {

// The rows of a list keyed by id, kept in a box layout from a given index on:
// each update reuses the row of an id, makes rows for new ids, removes the
// rows of ids that are gone and puts the rows in the order asked. A row that
// stays keeps its widgets (focus, hover, an open menu).
template <class Row>
class KeyedRows {
public:
    KeyedRows(QBoxLayout* layout, int firstIndex) : layout_(layout), firstIndex_(firstIndex) {}

    // Brings the rows in line with `keys`, in order: `make()` builds the row
    // of a new key, `fill(row, index)` shows the key's values in its row.
    template <class Make, class Fill>
    void update(const std::vector<Uuid>& keys, Make make, Fill fill) {
        std::vector<std::pair<Uuid, Row*>> previous = std::move(rows_);
        rows_.clear();
        rows_.reserve(keys.size());
        for (std::size_t index = 0; index < keys.size(); ++index) {
            const auto found =
                std::find_if(previous.begin(), previous.end(), [&](const auto& entry) {
                    return entry.second && entry.first == keys[index];
                });
            Row* row = nullptr;
            if (found != previous.end()) {
                row = std::exchange(found->second, nullptr);
            } else {
                row = make();
            }
            fill(*row, index);
            rows_.emplace_back(keys[index], row);
        }
        for (const auto& [key, row] : previous) {
            if (row) {
                layout_->removeWidget(row);
                row->hide();
                row->deleteLater();
            }
        }
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            Row* row = rows_[index].second;
            const int at = firstIndex_ + static_cast<int>(index);
            QLayoutItem* item = layout_->itemAt(at);
            if (!item || item->widget() != row) {
                layout_->removeWidget(row);
                layout_->insertWidget(at, row);
            }
        }
    }

    // The rows, in order.
    std::vector<Row*> rows() const {
        std::vector<Row*> all;
        all.reserve(rows_.size());
        for (const auto& entry : rows_) {
            all.push_back(entry.second);
        }
        return all;
    }
    std::size_t size() const { return rows_.size(); }

private:
    QBoxLayout* layout_;
    int firstIndex_;
    std::vector<std::pair<Uuid, Row*>> rows_;
};

} // namespace kestrelane
