#include "ui/planner/PlannerTitle.h"

#include "ui/toolkit/ClampedLabel.h"

#include <QVBoxLayout>

namespace kestrelane {

PlannerTitle makePlannerTitle(const QString& eyebrow, const QString& title) {
    PlannerTitle block;
    block.eyebrow = new Label(eyebrow, TextStyle::caption, Tone::secondary);
    block.eyebrow->setTextStyle(TextStyle::caption, QFont::Bold);
    // Wraps whole where the column is narrow, and starts at the leading edge
    // whatever the direction of its text (a date in Arabic).
    block.title = new ClampedLabel(title, TextStyle::largeTitle, ClampedLabel::allLines);
    block.title->setTextStyle(TextStyle::largeTitle, QFont::Bold);
    block.layout = new QVBoxLayout;
    block.layout->setContentsMargins(0, 0, 0, 0);
    block.layout->setSpacing(4);
    block.layout->addWidget(block.eyebrow);
    block.layout->addWidget(block.title);
    return block;
}

} // namespace kestrelane
