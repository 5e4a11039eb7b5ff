/*
 * Derives the window's data notice from the published file problem: a window that still shows the
 * data it read gets a not-saved notice, and one that read nothing gets a notice that takes the
 * place of the task pages.
 */
#include "app/DataNotice.h"

#include "app/DataFileProblem.h"

namespace kestrelane {

bool DataNotice::replaces(Destination destination) const {
    if (kind != Kind::cannotBeShown) {
        return false;
    }
    // Only the today, week and review pages give way; the blocking, devices and data-safety pages
    // keep their content and show the notice above it.
    switch (destination.value()) {
    case Destination::today:
    case Destination::week:
    case Destination::review:
        return true;
    case Destination::blocking:
    case Destination::devices:
    case Destination::dataSafety:
        break;
    }
    return false;
}

QString DataNotice::line() const {
    return title + QStringLiteral(": ") + detail;
}

std::optional<DataNotice> dataNoticeOf(const std::optional<DataFileProblem>& problem) {
    if (!problem) {
        return std::nullopt;
    }
    // Which notice is chosen depends only on shownData, not on the problem's kind.
    if (problem->shownData) {
        return DataNotice{
            .kind = DataNotice::Kind::notSaved,
            .title = QStringLiteral("Not saved"),
            .detail = QStringLiteral("Kestrelane cannot use its data file: what you see is your "
                                     "data as it was last read, and no change is saved. The "
                                     "choices are at the foot of the sidebar."),
        };
    }
    return DataNotice{
        .kind = DataNotice::Kind::cannotBeShown,
        .title = QStringLiteral("Your tasks cannot be shown"),
        .detail = QStringLiteral("Kestrelane cannot use its data file. The foot of the sidebar "
                                 "says why and what to do."),
    };
}

} // namespace kestrelane
