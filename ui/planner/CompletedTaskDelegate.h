#pragma once

#include "support/Uuid.h"
#include "toolkit/RowDelegate.h"
#include "toolkit/TabularText.h"
#include "toolkit/TextWidths.h"

#include <QFont>
#include <array>
#include <unordered_map>
#include <utility>

namespace kestrelane {

struct CompletedTask;

// How a completed task's row on the Review page looks: a green check, its
// title (on as many lines as it needs) and its focused time at the far end,
// in the caption font with digits of equal width, so that the times line up
// down the list. 4 above and below; rows stand 10 apart.
class CompletedTaskDelegate final : public RowDelegate {
    Q_OBJECT

public:
    static constexpr int verticalPadding = 4;
    static constexpr int rowSpacing = 10;

    explicit CompletedTaskDelegate(QWidget* list);

    int rowHeight(const QModelIndex& index, int width) const override;
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const State& state) const override;
    QStringList rowTexts(const QModelIndex& index) const override;

    const QFont& elapsedFont() const { return elapsed_.font(); }
    // The width a focused time takes in its row.
    qreal elapsedWidth(const QString& elapsed) const { return elapsed_.width(elapsed); }

private:
    struct Parts {
        QRect symbol;
        QRect title;
        QRect elapsed;
    };
    Parts partsOf(const CompletedTask& task, const QRect& row, Qt::LayoutDirection direction) const;
    int titleLines(const CompletedTask& task, int width) const;

    QFont titleFont_;
    TabularText elapsed_;
    int symbolSize_;
    int spacing_;
    mutable TextWidths titleWidths_;
    // The lines of each title at the last few widths asked (layouts ask for
    // a few in turn), while the title stays.
    struct Measured {
        QString title;
        std::array<std::pair<int, int>, 4> lines{{{-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}}};
        std::size_t next = 0;
    };
    mutable std::unordered_map<Uuid, Measured> measured_;
};

} // namespace kestrelane
