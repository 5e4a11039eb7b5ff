#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace kestrelane {

class Label;

// A stepper: a text label followed by a small decrement/increment pair. The
// label is made from the value by a formatter ("90 minutes"). The value may
// lie outside the range (a stored value is shown as it is); a step moves it
// by `step` and into the range. A button is disabled at its end of the range.
// The Up and Down keys step while the stepper has focus.
class Stepper : public QWidget {
    Q_OBJECT

public:
    using Formatter = std::function<QString(int)>;

    Stepper(int minimum, int maximum, int step, Formatter formatter, QWidget* parent = nullptr);

    int value() const { return value_; }
    // Shows `value` without emitting valueChanged().
    void setValue(int value);
    Label* label() const { return label_; }

    // What the buttons do: the value after one step up or down.
    int incremented() const;
    int decremented() const;

public slots:
    void stepUp();
    void stepDown();

signals:
    // The user stepped to `value`.
    void valueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void display(int value);

    int minimum_;
    int maximum_;
    int step_;
    Formatter formatter_;
    int value_;
    Label* label_;
    QToolButton* down_;
    QToolButton* up_;
};

} // namespace kestrelane
