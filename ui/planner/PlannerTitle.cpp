#include "PlannerTitle.h"

#include "toolkit/Label.h"

#include <QVBoxLayout>

namespace kestrelane {

PlannerTitle makePlannerTitle(const QString& eyebrow, const QString& title) {
    PlannerTitle block;
    block.eyebrow = new Label(eyebrow, TextStyle::caption, Tone::secondary);
    block.eyebrow->setTextStyle(TextStyle::caption, QFont::Bold);
    block.title = new Label(title, TextStyle::largeTitle);
    block.title->setTextStyle(TextStyle::largeTitle, QFont::Bold);
    block.layout = new QVBoxLayout;
    block.layout->setContentsMargins(0, 0, 0, 0);
    block.layout->setSpacing(4);
    block.layout->addWidget(block.eyebrow);
    block.layout->addWidget(block.title);
    return block;
}

} // namespace kestrelane
