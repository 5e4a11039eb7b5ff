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
// The Up and Down keys step while the stepper has focus. Assistive technology
// sees a spin box named by the label, whose value it can read and set.
class Stepper : public QWidget {
    Q_OBJECT

public:
    using Formatter = std::function<QString(int)>;

    Stepper(int minimum, int maximum, int step, Formatter formatter, QWidget* parent = nullptr);

    int value() const { return value_; }
    void setValue(int value);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int step() const { return step_; }
    Label* label() const { return label_; }

    // What the buttons do: the value after one step up or down.
    int incremented() const;
    int decremented() const;

public slots:
    void stepUp();
    void stepDown();

signals:
    // The value changed, whoever changed it: a step, a key, assistive
    // technology or setValue().
    void valueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows `value`; true when it differs from the value shown before.
    bool display(int value);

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
