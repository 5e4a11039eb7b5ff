#pragma once

#include "ui/toolkit/RowDelegate.h"

#include <QFont>
#include <QSize>

class QToolButton;

namespace kestrelane {

struct DomainRow;

// How a row of the domain editor looks and what it holds: the switch's box,
// the rule on one line in the monospaced body font (shortened in the middle
// with "…" where the row is too narrow, so that its start and its end stay
// in sight), the note beside it in the secondary tone, and the remove button
// (a red trash symbol) at the far end. The row is the switch: a click on
// its box or text, Space, Return or Enter turns it; Tab (or Right) moves to
// its remove button. A rule that only the running session's block still
// holds shows no box and no button. While locked, neither turns nor
// removes, and both are drawn faded.
class DomainRuleDelegate final : public RowDelegate {
    Q_OBJECT

public:
    static constexpr int rowSpacing = 6;
    static constexpr int verticalPadding = 3;
    static constexpr int removeControl = 0;

    explicit DomainRuleDelegate(QWidget* list);

    void setLocked(bool locked) { locked_ = locked; }
    bool isLocked() const { return locked_; }

    int rowHeight(const QModelIndex& index, int width) const override;
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const State& state) const override;
    QStringList rowTexts(const QModelIndex& index) const override;
    QString rowAction(const QModelIndex& index) const override;
    std::optional<bool> rowChecked(const QModelIndex& index) const override;
    bool rowEnabled(const QModelIndex& index) const override;
    std::vector<RowControl> rowControls(const QModelIndex& index) const override;
    QRect controlRect(const QStyleOptionViewItem& row, const QModelIndex& index,
                      int control) const override;
    QRect hitRect(const QStyleOptionViewItem& row, const QModelIndex& index) const override;
    // Over a shortened rule or note, the whole of both; over the remove
    // button, its name.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a row draws its switch's box.
    QRect switchRect(const QStyleOptionViewItem& row, const QModelIndex& index) const;
    // The rule and the note as drawn in a row whose content is `row`.
    struct Shown {
        QString text;
        QString note;
    };
    Shown shownTexts(const QModelIndex& index, const QRect& row) const;

private:
    struct Parts {
        QRect box;
        QRect text;
        QRect note;
        QRect remove;
    };
    Parts partsOf(const DomainRow& row, const QRect& rect, Qt::LayoutDirection direction) const;

    QFont domainFont_;
    QFont noteFont_;
    QToolButton* remove_;
    QSize removeSize_;
    int boxSize_;
    int gap_;
    int height_;
    bool locked_ = false;
};

} // namespace kestrelane
