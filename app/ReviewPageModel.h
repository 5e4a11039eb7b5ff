#pragma once

#include "app/PageModel.h"
#include "app/ReviewRows.h"
#include "app/WorkloadDay.h"
#include "core/model/LocalDay.h"
#include "core/store/SnapshotIdentity.h"
#include "core/support/Instant.h"

#include <QString>
#include <Qt>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace kestrelane {

// What the Review page shows above its lists, for the reviewed week (the one
// holding the published reviewWeekInstant).
struct ReviewPage {
    // A metric card: its title ("Completion"), its figure ("66%") and the
    // line under it ("2 of 3 tasks").
    struct Metric {
        QString title;
        QString value;
        QString detail;

        bool operator==(const Metric&) const = default;
    };

    // "Dec 14 – Dec 20".
    QString range;
    // Completion, Planned, Focused, Carry-over, in the order shown.
    std::array<Metric, 4> metrics;
    // The planned minutes of each day of the week, Monday first.
    std::vector<WorkloadDay> days;

    bool operator==(const ReviewPage&) const = default;
};

// The Review page's model: the weekly review of the model's review week in
// texts, its recommendations joined to the tasks they move, and the tasks
// completed in the week. Texts that join two sides ("Dec 14 – Dec 20",
// "Unscheduled → Dec 15") are written for a window laid out in `direction`.
//
// The page refreshes when the task document or the review week changes, and
// with the clock only while a completed task's focused time runs on.
class ReviewPageModel : public PageModel {
public:
    explicit ReviewPageModel(AppModel& model, QObject* parent = nullptr);
    ~ReviewPageModel() override;

    ReviewPage page(Qt::LayoutDirection direction);
    // The lists, made again only when the document, the week, the direction,
    // what the last "Generate" found or (while one follows it) the clock
    // changed: the same rows come back as the same pointer, so a page can
    // leave its lists alone.
    std::shared_ptr<const ReviewRows> rows(Qt::LayoutDirection direction);

    // "Dec 14": the abbreviated month and the day of the month in the user's
    // locale; a stored day that names no calendar day as stored
    // ("2026-13-45"); the empty text for a day the calendar cannot place.
    QString dayText(const LocalDay& day);

protected:
    PublishedValues shown() const override;

private:
    // "Generate" found nothing to move in the week and document shown.
    bool nothingToMove() const;

    // A day's text never changes while the page lives (locale and calendar
    // stay), so each is formatted once.
    std::map<LocalDay, QString> dayTexts_;

    // What the rows were made from.
    std::shared_ptr<const ReviewRows> rows_;
    SnapshotIdentity rowsDocument_;
    Instant rowsReviewWeekInstant_;
    Qt::LayoutDirection rowsDirection_ = Qt::LeftToRight;
    bool rowsNothingToMove_ = false;
    // A completed task's focused time runs on (then the rows follow the clock).
    bool rowsFollowClock_ = false;
};

} // namespace kestrelane
