#pragma once

#include "core/support/Uuid.h"
#include "ui/toolkit/PerWidth.h"
#include "ui/toolkit/RowDelegate.h"
#include "ui/toolkit/TabularText.h"
#include "ui/toolkit/TextWidths.h"

#include <QFont>
#include <unordered_map>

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
    // What is known of a row's texts while they stay: the title's one-line
    // bound, the time's width, and the title's lines at the last few widths
    // asked (layouts ask for a few in turn).
    struct Measured {
        QString title;
        QString elapsed;
        bool known = false;
        TextWidths::Span title1Line;
        int elapsedWidth = 0;
        PerWidth lines;
    };
    Measured& measured(const CompletedTask& task) const;
    Parts partsOf(const Measured& known, const QRect& row, Qt::LayoutDirection direction) const;
    // The title's lines in a row `width` wide.
    int titleLines(const CompletedTask& task, int width) const;

    QFont titleFont_;
    TabularText elapsed_;
    int symbolSize_;
    int spacing_;
    int lineSpacing_;
    int elapsedHeight_;
    int elapsedAscent_;
    mutable TextWidths titleWidths_;
    mutable std::unordered_map<Uuid, Measured> measured_;
};

} // namespace kestrelane
