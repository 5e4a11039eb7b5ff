#pragma once

#include "core/model/FocusTask.h"
#include "core/model/LocalDay.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

struct WorkloadSummary;

// "4 tasks · 2h 5m": the count, then the minutes as hours and minutes.
QString workloadText(const WorkloadSummary& workload);

// What the week strip shows of one day: the label over the number of the
// day's open tasks, announced as "14 Mon, 3 tasks".
struct StripDay {
    LocalDay day;
    QString label;
    std::int64_t taskCount = 0;
    QString count;
    QString announced;
    bool selected = false;

    bool operator==(const StripDay&) const = default;
};

StripDay stripDay(const LocalDay& day, const QString& label, std::int64_t taskCount, bool selected);

// What assistive technology is told once a task was moved in the queue
// (Alt+Up, Alt+Down): its place now, "Place 2 of 5 in your queue.", counted
// from 1 (the task in focus keeps the top, so a move may leave it there).
QString queuePlaceText(std::int64_t place, std::int64_t count);

// The tooltip of a row that can be moved in the queue, naming the keys as
// the platform writes them: "Drag to move this task in the queue, or press
// Alt+Up or Alt+Down".
QString queueMoveHint(const QString& upKey, const QString& downKey);

// The focus card's buttons, in the order the card lays them out.
enum class FocusCardButton { pause, done, skip, resume, start, edit };

// What the focus card shows of its task: a running task offers "Pause",
// "Done" and "Skip", a paused one "Resume Focus", any other (the day's next
// task) "Start Focus" and "Edit".
struct FocusCardFace {
    // The copy the card's buttons act on.
    FocusTask task;
    // "IN FOCUS", "PAUSED" or "NEXT TASK", after its symbol.
    QString heading;
    std::string_view symbol;
    QString title;
    // "25 min planned", or "No estimate".
    QString estimate;
    // The focused time of a task in focus or paused; none for the next task.
    std::optional<QString> elapsed;
    std::vector<FocusCardButton> buttons;

    bool operator==(const FocusCardFace&) const = default;
};

// `elapsedText` is the task's focused time, shown while it is in focus.
FocusCardFace focusCardFace(const FocusTask& task, const QString& elapsedText);

// One row of the day's queue.
struct QueueRow {
    // The copy the row's actions pass.
    FocusTask task;
    QString title;
    // "Mark <title> done" ("<title>, done" once it is) and "Edit <title>":
    // the buttons' names.
    QString doneName;
    QString editName;
    bool completed = false;
    // "25 min"; none without an estimate.
    std::optional<QString> estimate;
    // A completed task's focused time ("25m focused"); none for an open one.
    std::optional<QString> focused;
    // Whether the bell of an enabled reminder shows.
    bool reminderOn = false;

    bool operator==(const QueueRow&) const = default;
};

// `focusedText` is the focused-time text of a completed task.
QueueRow queueRow(const FocusTask& task, const QString& focusedText);

// "Your queue": the day's open tasks, then the completed ones under
// "Completed (<n>)".
struct TodayQueue {
    std::vector<QueueRow> open;
    std::vector<QueueRow> done;
    QString completedTitle;
};

// What the Today page shows, but for the queue.
struct TodayPage {
    // The selected day's date ("Monday, December 14"), "Today" where the
    // calendar cannot write it.
    QString date;
    // Whether the tasks have been read: until then the page shows its date
    // only, claiming nothing about the day.
    bool loaded = false;
    QString workload;
    std::vector<StripDay> strip;
    // None: "Day cleared".
    std::optional<FocusCardFace> card;
    QString quickTitle;
    // "Add" is offered while the trimmed quick title holds something.
    bool addEnabled = false;
    std::optional<QString> reminderWarning;
};

} // namespace kestrelane
