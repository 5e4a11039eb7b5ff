/*
 * Turns the planner's numbers into the pages' texts. Counts, minutes and stored days become plain
 * decimal text, and the core's hours-and-minutes and completion-share texts become QStrings. Two
 * texts from data are joined with directional marks only when either of them holds right-to-left
 * characters.
 */
#include "app/PlannerFormat.h"

#include "core/model/LocalDay.h"
#include "core/planning/CompletionShare.h"
#include "core/support/Text.h"
#include "qtsupport/QText.h"

#include <algorithm>

namespace kestrelane {

QString hoursAndMinutesText(std::int64_t minutes) {
    return qtext(hoursAndMinutes(minutes));
}

QString taskCountText(std::int64_t count) {
    // Only a count of exactly 1 takes the singular; 0 and negative counts read as plural.
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
}

QString estimateText(std::int64_t minutes) {
    return QString::number(minutes) + QStringLiteral("m");
}

QString storedDayText(const LocalDay& day) {
    return QString::number(day.year) + QLatin1Char('-') + QString::number(day.month) +
           QLatin1Char('-') + QString::number(day.day);
}

QString completionText(std::int64_t completed, std::int64_t planned) {
    return qtext(completionShare(completed, planned).text());
}

double workloadBarHeight(std::int64_t minutes) {
    // The floor of 3 holds up to 15 minutes: 10 minutes is 2.0 and shows as 3.0, and 30 minutes is
    // 6.0.
    return std::max(3.0, static_cast<double>(minutes) / 5.0);
}

namespace {

// True at the first character classed right-to-left, Arabic letter or Arabic number; an empty text
// holds none.
bool holdsRightToLeft(const QString& text) {
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QString joinedInReadingOrder(const QString& first, const QString& separator, const QString& second,
                             Qt::LayoutDirection direction) {
    if (!holdsRightToLeft(first) && !holdsRightToLeft(second)) {
        return first + separator + second;
    }
    // The same mark of the window's direction goes before each of the three parts, so neither
    // side's run joins the separator.
    const QChar mark = direction == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E);
    return mark + first + mark + separator + mark + second;
}

} // namespace kestrelane
