#include "WeekPage.h"

#include "PageText.h"
#include "PlannerFormat.h"
#include "support/EnumText.h"

namespace kestrelane {

WeekCardText weekCardText(const FocusTask& task) {
    WeekCardText card{pageText(task.title),
                      QStringLiteral("Priority ") + pageText(rawValue(task.priority)),
                      std::nullopt};
    if (task.estimatedMinutes) {
        card.estimate = estimateText(*task.estimatedMinutes);
    }
    return card;
}

} // namespace kestrelane
