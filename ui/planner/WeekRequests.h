#pragma once

#include "app/WeekPage.h"
#include "core/model/LocalDay.h"
#include "core/support/Uuid.h"

#include <functional>
#include <optional>
#include <vector>

namespace kestrelane {

struct FocusTask;

// What the columns and cards of the Week page ask of the page (which passes
// it on to the model). A task is passed as the copy the part showed.
struct WeekRequests {
    // Opens the task editor on the task.
    std::function<void(const FocusTask&)> openEditor;
    // Moves the task to the day.
    std::function<void(const FocusTask&, const LocalDay&)> move;
    std::function<void(const FocusTask&)> unschedule;
    // The days of the week shown, asked each time a "Move" menu opens.
    std::function<std::vector<MoveDestination>()> destinations;
    // Shows the day on the Today page.
    std::function<void(const LocalDay&)> openDay;
    // Moves the task with that id to the day (none: unschedules it); false,
    // and nothing done, when no task has that id.
    std::function<bool(const Uuid&, const std::optional<LocalDay>&)> takeTask;
    // A card drawn with an estimate of its title's lines found them to be
    // `lines`.
    std::function<void(const Uuid&, int)> titleMeasured;
};

} // namespace kestrelane
