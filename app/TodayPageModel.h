#pragma once

#include "app/PageModel.h"
#include "core/model/LocalDay.h"
#include "core/store/SnapshotIdentity.h"

#include <QString>
#include <memory>
#include <optional>

namespace kestrelane {

class AppModel;
struct PersistedState;
struct TodayPage;
struct TodayQueue;

// The Today page's model: the page's values from the application model, and
// `changed()` when a value it shows was published. GUI thread only.
class TodayPageModel : public PageModel {
    Q_OBJECT

public:
    explicit TodayPageModel(AppModel& model, QObject* parent = nullptr);
    ~TodayPageModel() override;

    TodayPage page() const;

    // What a queue's rows were made from: the day, the document, and whether
    // a completed row's focused time runs on (a damaged file's running
    // segment).
    struct QueueStamp {
        std::optional<LocalDay> day;
        SnapshotIdentity document;
        bool clockRuns = false;
    };
    // The selected day's queue, and `shown` brought up to date; none when
    // the rows made for `shown` still hold (a heartbeat that found the file
    // unchanged changes no row, unless one shows a focused time that runs).
    std::optional<TodayQueue> queueSince(QueueStamp& shown) const;

protected:
    PublishedValues shown() const override;

private:
    QString dateOf(const LocalDay& day) const;

    // Formatting a date is costly; the day changes seldom.
    mutable std::optional<LocalDay> datedDay_;
    mutable QString date_;
};

} // namespace kestrelane
