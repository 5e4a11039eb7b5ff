#pragma once

#include "TintedPanel.h"

class QLineEdit;
class QPushButton;

namespace kestrelane {

class AppModel;

// The quick-add row of the Today page: a borderless field bound to the
// model's quick title and an "Add" button, on a faint rounded fill. Return
// adds even a blank title (the model then reports "Enter a task title.");
// "Add" is disabled while the trimmed title is empty.
class QuickAddRow : public TintedPanel {
    Q_OBJECT

public:
    static constexpr int padding = 14;
    static constexpr double cornerRadius = 14;
    static constexpr double fillOpacity = 0.045;

    explicit QuickAddRow(AppModel& model, QWidget* parent = nullptr);

    // Takes the model's quick title when it differs from the field's text
    // (so typing and the caret survive publications) and updates "Add".
    void refresh();

    QLineEdit* field() const { return field_; }
    QPushButton* addButton() const { return add_; }

private:
    AppModel& model_;
    QLineEdit* field_;
    QPushButton* add_;
};

} // namespace kestrelane
