#pragma once

#include "core/model/TaskPriority.h"
#include "ui/toolkit/Label.h"

namespace kestrelane {

// The small coloured capsule that shows a task's priority: the priority's
// name capitalised ("Critical", "High", "Normal", "Low") in caption2 bold, in
// the priority's colour (held to 4.5:1 against the capsule), on a capsule of
// that colour at opacity 0.16, padded
// 7 left and right and 3 above and below. No interaction. Announced as
// "Priority " followed by the lower-case name.
class PriorityBadge : public Label {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 7;
    static constexpr int verticalPadding = 3;
    static constexpr double fillOpacity = 0.16;

    explicit PriorityBadge(TaskPriority priority, QWidget* parent = nullptr);

    TaskPriority priority() const { return priority_; }
    // Shows another priority (rows reuse their badge).
    void setPriority(TaskPriority priority);
    // The priority's colour: the capsule is this colour at opacity 0.16, and
    // the text this colour deepened as far as the capsule needs to read well.
    QColor color() const;

    // The text's width and line height plus the padding.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TaskPriority priority_;
};

} // namespace kestrelane
