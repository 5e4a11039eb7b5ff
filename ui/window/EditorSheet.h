#pragma once

#include "core/support/Uuid.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <optional>
class QWidget;

namespace kestrelane {

class AppModel;
struct ViewContext;

// The task-editor sheet of the main window: a window-modal dialog shown while
// the model's selectedTask holds a task, with the task editor as content
// (Pages.h). Selecting another task replaces the content; the same task keeps
// the editor (and what the user typed). Closing the sheet, by the editor or by
// the window system, sets selectedTask to none; when the model clears it (a
// successful save) the sheet closes.
//
// However it closes, the window is active again and the keyboard focus goes
// back to what opened the sheet: the task's card or row where a list of the
// page shows it (opened by the keyboard, a click or assistive technology's
// "Edit"), else the control that had the focus (a row's edit button).
class EditorSheet : public QObject {
    Q_OBJECT

public:
    EditorSheet(AppModel& model, ViewContext& context, QWidget* window);
    ~EditorSheet() override;

    // Follows the model's selectedTask.
    void refresh();

    // The open sheet, if any.
    QDialog* dialog() const { return dialog_; }
    QWidget* content() const { return content_; }

private:
    void open();
    void closed();
    void returnFocus(const Uuid& task);

    AppModel& model_;
    ViewContext& context_;
    QWidget* window_;
    QPointer<QDialog> dialog_;
    QPointer<QWidget> content_;
    std::optional<Uuid> shownTask_;
    // What had the keyboard focus when the sheet opened.
    QPointer<QWidget> opener_;
};

} // namespace kestrelane
