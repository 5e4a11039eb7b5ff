/*
 * Converts the core's hours-and-minutes and completion-share texts to QStrings, decoded as UTF-8,
 * and writes an estimate as its minutes followed by "m".
 */
#include "PlannerText.h"

#include "planning/CompletionShare.h"
#include "support/Text.h"

namespace kestrelane {

QString hoursAndMinutesText(std::int64_t minutes) {
    return QString::fromStdString(hoursAndMinutes(minutes));
}

QString estimateText(std::int64_t minutes) {
    return QString::number(minutes) + QStringLiteral("m");
}

QString completionText(std::int64_t completed, std::int64_t planned) {
    return QString::fromStdString(completionShare(completed, planned).text());
}

} // namespace kestrelane
