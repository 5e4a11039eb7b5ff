#include "app/WeekPage.h"

#include "app/PageText.h"
#include "app/PlannerFormat.h"
#include "core/support/EnumText.h"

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
