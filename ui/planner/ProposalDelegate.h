#pragma once

#include "core/support/Uuid.h"
#include "ui/toolkit/PerWidth.h"
#include "ui/toolkit/RowDelegate.h"
#include "ui/toolkit/TextWidths.h"

#include <QFont>
#include <array>
#include <unordered_map>

class QAbstractButton;

namespace kestrelane {

struct PendingProposal;

// How a pending recommendation's row on the Review page looks: on a faint
// rounded panel, the accent "sparkles", its reason, the task's title and the
// change, then "Dismiss" and the prominent "Approve", drawn as the page's
// buttons are. Each button's name says what it acts on ("Approve: Move
// “Write report” to Dec 18"). Rows stand 12 apart.
class ProposalDelegate final : public RowDelegate {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int spacing = 10;
    static constexpr int textSpacing = 3;
    static constexpr int rowSpacing = 12;
    static constexpr double radius = 12;
    static constexpr double fillOpacity = 0.035;
    // The row's controls.
    static constexpr int dismissControl = 0;
    static constexpr int approveControl = 1;

    explicit ProposalDelegate(QWidget* list);

    int rowHeight(const QModelIndex& index, int width) const override;
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const State& state) const override;
    QStringList rowTexts(const QModelIndex& index) const override;
    std::vector<RowControl> rowControls(const QModelIndex& index) const override;
    QRect controlRect(const QStyleOptionViewItem& row, const QModelIndex& index,
                      int control) const override;

private:
    struct Parts {
        QRect symbol;
        QRect texts;
        QRect dismiss;
        QRect approve;
    };
    Parts partsOf(const QRect& row, Qt::LayoutDirection direction) const;
    // The height of the row's three texts at `width`.
    int textsHeight(const PendingProposal& row, int width) const;

    QFont reasonFont_;
    QFont captionFont_;
    int reasonLine_;
    int captionLine_;
    int symbolSize_;
    // Each button drawn as the page draws its own.
    QAbstractButton* dismiss_;
    QAbstractButton* approve_;
    QSize dismissSize_;
    QSize approveSize_;
    mutable TextWidths reasonWidths_;
    mutable TextWidths captionWidths_;
    // What is known of a row's texts while they stay: their one-line bounds
    // and their height at the last few widths asked.
    struct Measured {
        std::array<QString, 3> texts;
        bool known = false;
        std::array<TextWidths::Span, 3> oneLine{};
        PerWidth heights;
    };
    mutable std::unordered_map<Uuid, Measured> measured_;
};

} // namespace kestrelane
