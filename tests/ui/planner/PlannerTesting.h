#pragma once

#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "tests/ui/UiTesting.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace kestrelane {
class TodayView;
}

namespace kestrelane::testing {

// Monday 14 December 2026 (the fixture's first day) and the days after it.
LocalDay december(std::int64_t day);

// A task planned on `day` (none: unscheduled), created at the fixture's
// start, changed by `adjust`.
FocusTask plannerTask(std::string title, std::optional<LocalDay> day,
                      const std::function<void(FocusTask&)>& adjust = {});

// A pending task on `day` with an estimate (none: no estimate).
FocusTask estimatedTask(std::string title, std::optional<LocalDay> day,
                        std::optional<std::int64_t> minutes = std::nullopt);

// The view fixture with a model over stored tasks.
struct PlannerFixture : ViewFixture {
    // Stores `tasks` (and `groups`, the seeded group when empty) and builds
    // the model over them.
    explicit PlannerFixture(std::vector<FocusTask> tasks = {},
                            std::vector<DomainGroup> groups = {});
    // Stores `state` as it is and builds the model over it.
    explicit PlannerFixture(PersistedState state);
    // Lets the actions a view started finish first: their continuations
    // hop between the core and the GUI thread, and a model destroyed with
    // one still queued would abort.
    ~PlannerFixture();

    // The stored task of that title.
    FocusTask stored(const std::string& title) const;

    std::unique_ptr<AppModel> model;
};

// The Today page shown at the detail size of the default window.
std::unique_ptr<TodayView> showToday(AppModel& model);

// Plain text to drop (none: a drag that carries only HTML).
std::unique_ptr<QMimeData> textData(std::optional<QString> text);

// A drag of `data` entering `target` and dropped there, as the window system
// delivers it; true when the drop was accepted.
bool drop(QWidget* target, const QMimeData& data);

// The texts of `buttons`, in order.
template <class Button>
QStringList buttonTexts(const std::vector<Button*>& buttons) {
    QStringList texts;
    for (const Button* button : buttons) {
        texts << button->text();
    }
    return texts;
}

} // namespace kestrelane::testing
