#pragma once

#include "core/model/TaskPriority.h"
#include "core/support/Uuid.h"
#include "ui/toolkit/RowDelegate.h"

#include <QFont>
#include <memory>
#include <unordered_map>

class QWidget;

namespace kestrelane {

class ClampedText;
class PriorityBadge;

// How a task's card on the Week page looks: on a rounded card in the
// content background with a soft shadow, its title (at most two lines,
// semibold), the priority badge with the estimate ("25m") at the far end,
// for a task whose stored day names no calendar day a note saying so (at
// most two lines, in orange), and the "Move" pull-down (its title and a chevron on a faint rounded
// fill), which opens the menu of the days of the week and "Unscheduled".
// The card's own action, "Edit", opens the task editor. Cards stand 10
// apart.
class WeekCardDelegate final : public RowDelegate {
    Q_OBJECT

public:
    static constexpr int padding = 10;
    static constexpr int spacing = 7;
    static constexpr double radius = 11;
    // Below the rounded shape: room for its shadow.
    static constexpr int shadowRoom = 3;
    static constexpr int titleLines = 2;
    static constexpr int noteLines = 2;
    static constexpr int cardSpacing = 10;

    // The sizes of a card's parts, the same for every card of a page.
    struct Metrics {
        QFont titleFont;
        QFont captionFont;
        int titleLine = 0;
        int detailRow = 0;
        int captionLine = 0;
        QSize moveButton;

        static Metrics measure();
        // The rounded shape's height for a title of `lines` lines, and a
        // note of `noteLines` lines under the detail row.
        int shapeHeight(int lines, int noteLines = 0) const;
    };

    // `list` is the list the cards are drawn in (the badge is drawn in its
    // palette).
    WeekCardDelegate(const Metrics& metrics, QWidget* list);
    ~WeekCardDelegate() override;

    int rowHeight(const QModelIndex& index, int width) const override;
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const State& state) const override;
    QStringList rowTexts(const QModelIndex& index) const override;
    QString rowAction(const QModelIndex& index) const override;
    std::vector<RowControl> rowControls(const QModelIndex& index) const override;
    QRect controlRect(const QStyleOptionViewItem& row, const QModelIndex& index,
                      int control) const override;
    QRect hitRect(const QStyleOptionViewItem& row, const QModelIndex& index) const override;

signals:
    // A card drawn with an estimate of its title's lines found them to be
    // `lines` (told once the drawing is done).
    void titleMeasured(const Uuid& task, int lines);

private:
    void paintMove(QPainter& painter, const QRect& rect, const QStyleOptionViewItem& option,
                   const State& state) const;
    const ClampedText& title(const Uuid& key, const QString& text, int width) const;

    Metrics metrics_;
    // Draws each card's badge as the badge of the Today page draws itself.
    PriorityBadge* badge_;
    // The titles' lines as last drawn, by task.
    mutable std::unordered_map<Uuid, std::unique_ptr<ClampedText>> titles_;
};

} // namespace kestrelane
