#pragma once

#include "core/model/DomainGroup.h"
#include "core/planning/TimeSpent.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kestrelane {

struct FocusTask;
class Label;
class Stepper;
struct TaskDraft;

// The task editor: a form over a private working copy of one task (made once,
// when the editor is built for a presentation of the sheet). It never writes
// to the model: "Save" hands the edited task to `onSave` once and closes the
// sheet; "Cancel" only closes it.
class TaskEditorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int formWidth = 480;
    static constexpr int padding = 26;
    static constexpr int spacing = 18;

    using Save = std::function<void(const FocusTask& edited, TimeSpent timeSpent)>;

    // `now` is the start offered when the task has none; `calendar` is the
    // user's, the "Start" picker's wall clock and locale.
    TaskEditorView(const FocusTask& task, std::vector<DomainGroup> groups, Save onSave,
                   std::function<void()> dismiss, Instant now, const Calendar& calendar,
                   QWidget* parent = nullptr);

    ~TaskEditorView() override;

    const TaskDraft& draft() const { return *draft_; }

    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QComboBox* priorityPicker() const { return priority_; }
    Stepper* estimateStepper() const { return estimate_; }
    Stepper* timeSpentStepper() const { return timeSpent_; }
    QCheckBox* scheduleSwitch() const { return schedule_; }
    QDateTimeEdit* startPicker() const { return startPicker_; }
    // Under the picker on a night the clocks change; hidden on any other.
    Label* startNote() const { return startNote_; }
    QCheckBox* remindSwitch() const { return remind_; }
    QCheckBox* tenMinutesSwitch() const { return tenMinutes_; }
    QCheckBox* overdueSwitch() const { return overdue_; }
    QComboBox* blockingPicker() const { return blocking_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Gives the title field the inner margin of the notes field, so that the
    // two texts start at the same place in whatever style.
    void alignTitleWithNotes();
    // Shows the working copy's current values.
    void showDraft();
    void save();

    // Held apart so that the editor's users need not see the task record.
    std::unique_ptr<TaskDraft> draft_;
    std::vector<DomainGroup> groups_;
    Save onSave_;
    std::function<void()> dismiss_;
    bool saved_ = false;

    QLineEdit* title_;
    QPlainTextEdit* notes_;
    QComboBox* priority_;
    Stepper* estimate_;
    Stepper* timeSpent_;
    QCheckBox* schedule_;
    QWidget* startRow_;
    QDateTimeEdit* startPicker_;
    Label* startNote_;
    QCheckBox* remind_;
    QWidget* reminderOptions_;
    QCheckBox* tenMinutes_;
    QCheckBox* overdue_;
    QComboBox* blocking_;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace kestrelane
