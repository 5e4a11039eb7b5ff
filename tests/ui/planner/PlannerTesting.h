#pragma once

#include "UiTesting.h"
#include "model/PersistedState.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace kestrelane::testing {

// A day of December 2026 (the fixture's week runs from Monday the 14th to
// Sunday the 20th).
LocalDay decemberDay(std::int64_t dayOfMonth);

// A pending task on `day` with an estimate.
FocusTask plannedTask(std::string title, std::optional<LocalDay> day,
                      std::optional<std::int64_t> minutes = std::nullopt);

// A model over `state`, recovered (its tasks published).
std::unique_ptr<AppModel> recoveredModel(ViewFixture& fixture, PersistedState state);

// Lets the model finish the actions the widgets started and did not wait
// for (their last steps run on the core thread and then here): a model
// destroyed while a continuation of its is still queued trips Qt's
// assertion on the continuation's vanished context.
void finishActions(AppModel& model);

// Drags one plain-text item onto `target` and drops it; true when the drop
// was taken (by `target` or the ancestor that takes drops for it).
bool dropText(QWidget& target, const QString& text);

} // namespace kestrelane::testing
