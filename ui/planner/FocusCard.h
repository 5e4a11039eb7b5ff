#pragma once

#include "model/FocusTask.h"

#include <QWidget>
#include <optional>

class QPushButton;

namespace kestrelane {

class AppModel;
class Card;
class EmptyPlaceholder;
class ClampedLabel;
class Label;
class PriorityBadge;
class SymbolLabel;

// The Today page's focus card: the task in focus (active or paused, whatever
// day is selected), else the selected day's next task, with the buttons that
// start, pause, resume, skip, complete and edit it; "Day cleared" when there
// is neither.
class FocusCard : public QWidget {
    Q_OBJECT

public:
    enum class State { inFocus, paused, nextTask };

    // The state a card task is shown in, by its status.
    static State stateOf(const FocusTask& task);

    explicit FocusCard(AppModel& model, QWidget* parent = nullptr);

    // Follows the model's active and next task and its clock.
    void refresh();

    // The task the card shows (the one its buttons act on), if any.
    const std::optional<FocusTask>& task() const { return task_; }

    Card* card() const { return card_; }
    Card* emptyState() const { return empty_; }
    EmptyPlaceholder* placeholder() const { return placeholder_; }
    SymbolLabel* heading() const { return heading_; }
    PriorityBadge* badge() const { return badge_; }
    ClampedLabel* title() const { return title_; }
    SymbolLabel* estimate() const { return estimate_; }
    SymbolLabel* elapsed() const { return elapsed_; }
    // The buttons shown now, left to right.
    std::vector<QPushButton*> shownButtons() const;

private:
    void showTask(const FocusTask& task);

    AppModel& model_;
    std::optional<FocusTask> task_;

    Card* card_;
    Card* empty_;
    EmptyPlaceholder* placeholder_;
    SymbolLabel* heading_;
    PriorityBadge* badge_;
    ClampedLabel* title_;
    SymbolLabel* estimate_;
    SymbolLabel* elapsed_;
    QPushButton* pause_;
    QPushButton* done_;
    QPushButton* skip_;
    QPushButton* resume_;
    QPushButton* start_;
    QPushButton* edit_;
    std::vector<QPushButton*> buttons_;
};

} // namespace kestrelane
