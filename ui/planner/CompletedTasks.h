#pragma once

#include "support/Uuid.h"
#include "toolkit/KeyedRows.h"

#include <QString>

namespace kestrelane {

// A task completed in the reviewed week, as its row shows it: the title and
// its focused time ("01:25:00").
struct CompletedTask {
    Uuid id;
    QString title;
    QString elapsed;

    const Uuid& key() const { return id; }
    const QString& name() const { return title; }
    bool operator==(const CompletedTask&) const = default;
};

// The rows of the Review page's "Completed tasks", in the review's order.
class CompletedTasks final : public KeyedListModel<CompletedTask> {
public:
    using KeyedListModel::KeyedListModel;
};

} // namespace kestrelane
