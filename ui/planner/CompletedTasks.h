#pragma once

#include "app/ReviewRows.h"
#include "ui/toolkit/KeyedRows.h"

namespace kestrelane {

// The rows of the Review page's "Completed tasks", in the review's order.
class CompletedTasks final : public KeyedListModel<CompletedTask> {
public:
    using KeyedListModel::KeyedListModel;
};

} // namespace kestrelane
