#pragma once

#include "app/ReviewRows.h"
#include "ui/toolkit/KeyedRows.h"

namespace kestrelane {

// The rows of the Review page's recommendations, in the model's order.
class PendingProposals final : public KeyedListModel<PendingProposal> {
public:
    using KeyedListModel::KeyedListModel;
};

} // namespace kestrelane
