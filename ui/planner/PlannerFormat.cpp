#include "PlannerFormat.h"

#include "support/CheckedMath.h"

#include <algorithm>

namespace kestrelane {

QString hoursAndMinutesText(std::int64_t minutes) {
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) +
           QStringLiteral("m");
}

QString estimateText(std::int64_t minutes) {
    return QString::number(minutes) + QStringLiteral("m");
}

QString completionText(std::int64_t completed, std::int64_t planned) {
    std::int64_t percent = 0;
    if (planned > 0 && completed > 0) {
        // Integer arithmetic: the floating-point rate times 100 falls just
        // short for some counts (29 of 100 would read 28%).
        // Counts beyond a 64-bit hundredth (never met: they count tasks)
        // divide the other way round instead of overflowing.
        const auto scaled = checkedMultiply(completed, 100);
        percent = scaled ? *scaled / planned : completed / std::max<std::int64_t>(1, planned / 100);
    }
    return QString::number(percent) + QStringLiteral("%");
}

double workloadBarHeight(std::int64_t minutes) {
    return std::max(3.0, static_cast<double>(minutes) / 5.0);
}

namespace {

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
    const QChar mark = direction == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E);
    return mark + first + mark + separator + mark + second;
}

} // namespace kestrelane
