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
// While the stepper has focus the Up and Down keys step, Page Up and Page
// Down move ten steps, and Home and End go to the ends of the range (each
// into the range, as a step does). Assistive technology
// sees a spin box named by what it sets ("Estimate"; by its label until
// given a name), whose value it can read and set, the label ("25 min")
// being the value's text.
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

    // What the stepper sets, its name for assistive technology.
    void setName(const QString& name);

    // Steps in a page of the Page Up and Page Down keys.
    static constexpr int stepsPerPage = 10;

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
    QString name_;
    Label* label_;
    QToolButton* down_;
    QToolButton* up_;
};

} // namespace kestrelane
