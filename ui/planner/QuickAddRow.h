#pragma once

#include "ui/planner/TintedPanel.h"

#include <QString>

class QLineEdit;
class QPushButton;

namespace kestrelane {

// The quick-add row of the Today page: a borderless field for the quick title
// and an "Add" button, on a faint rounded fill. Every change of the field's
// text comes out through titleChanged(); Return and "Add" ask to add through
// addRequested(), Return even with a blank title (the model then reports
// "Enter a task title."); "Add" is disabled while the trimmed title is empty.
class QuickAddRow : public TintedPanel {
    Q_OBJECT

public:
    static constexpr int padding = 14;
    static constexpr double cornerRadius = 14;
    static constexpr double fillOpacity = 0.045;

    explicit QuickAddRow(QWidget* parent = nullptr);

    // Takes the quick title `title` when it differs from the field's text
    // (so typing and the caret survive publications); "Add" as offered.
    void showTitle(const QString& title, bool addEnabled);

    QLineEdit* field() const { return field_; }
    QPushButton* addButton() const { return add_; }

signals:
    // The field's text changed, however (typing, pasting, assistive
    // technology, or showTitle()).
    void titleChanged(const QString& text);
    void addRequested();

private:
    QLineEdit* field_;
    QPushButton* add_;
};

} // namespace kestrelane
