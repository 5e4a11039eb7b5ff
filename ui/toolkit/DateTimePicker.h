#pragma once

#include <QDateTimeEdit>

namespace kestrelane {

// A date and time field that is one Tab stop: Tab and Shift+Tab leave it
// (the stock field walks its sections first), Left and Right move between
// its sections (day, month, year, hour, minute), and Up and Down change the
// section they are on.
class DateTimePicker : public QDateTimeEdit {
    Q_OBJECT

public:
    explicit DateTimePicker(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kestrelane
