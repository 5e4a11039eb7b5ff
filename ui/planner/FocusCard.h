#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QPushButton;

namespace kestrelane {

class Card;
class ClickGuard;
class EmptyPlaceholder;
class ClampedLabel;
struct FocusCardFace;
struct FocusTask;
class Label;
class PriorityBadge;
class SymbolLabel;

// The Today page's focus card: the task in focus (active or paused, whatever
// day is selected), else the selected day's next task, with the buttons that
// start, pause, resume, skip, complete and edit it; "Day cleared" when there
// is neither. The buttons ask, through their signals, to act on the task the
// card shows.
//
// When its buttons change (the model took up a click: "Start Focus" became
// "Pause", "Done" gave way to the next task), a click that follows within the
// double-click interval does nothing, and the keyboard focus on a button that
// goes moves to the card's new first button.
class FocusCard : public QWidget {
    Q_OBJECT

public:
    explicit FocusCard(QWidget* parent = nullptr);
    ~FocusCard() override;

    // Shows `face` (none: "Day cleared").
    void display(const FocusCardFace* face);

    // The task the card shows (the one its buttons act on), if any.
    const FocusTask* task() const { return task_.get(); }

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
    ClickGuard* clickGuard() const { return guard_; }

signals:
    // Asked with the card's task.
    void startRequested();
    void resumeRequested();
    void completeRequested();
    void editRequested();
    // Asked of whatever task is in focus.
    void pauseRequested();
    void skipRequested();

private:
    void showFace(const FocusCardFace& face);

    // Held apart so that the card's users need not see the task record.
    std::unique_ptr<FocusTask> task_;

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
    ClickGuard* guard_;
};

} // namespace kestrelane
