#pragma once

#include <QString>

class QVBoxLayout;

namespace kestrelane {

class Label;

// The title block at the top of a planner page: a small eyebrow ("TODAY",
// "WEEK PLAN") in the caption font, bold, in the secondary colour, over the
// page's title in the large-title font, bold; 4 points between them. The
// title wraps onto as many lines as it needs.
struct PlannerTitle {
    QVBoxLayout* layout = nullptr;
    Label* eyebrow = nullptr;
    Label* title = nullptr;
};

// A new block with these fixed texts (the title may be set later).
PlannerTitle makePlannerTitle(const QString& eyebrow, const QString& title);

} // namespace kestrelane
