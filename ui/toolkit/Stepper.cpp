/*
 * Builds an integer stepper: a label showing the formatted value beside minus and plus tool
 * buttons. The stepper itself takes Tab, while the buttons take none. Buttons, keys and the
 * accessible value interface all end in setValue(). That goes through display() to update the
 * label, the buttons' enabled state, the fallback accessible name and a value-change event, and
 * emits valueChanged only when the value differs. The accessibility factory installed by the
 * constructor presents the stepper as a spin box.
 */
#include "ui/toolkit/Stepper.h"

#include "ui/toolkit/Label.h"
#include "ui/toolkit/Symbols.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>
#include <cstdint>

namespace kestrelane {

namespace {

// The buttons take no focus, so the stepper stays a single Tab stop. Auto-repeat turns a held
// button into repeated clicks.
QToolButton* stepButton(const QIcon& icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(11, 11));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setFixedSize(26, 22);
    return button;
}

// The stepper for assistive technology: a spin box with its label as name
// and its value, which a screen reader may set within the range.
class StepperAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StepperAccessible(Stepper* stepper)
        : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

    // Hands out the value interface, so readers can get and set the number and its range.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        // The label as the value's text: "Estimate", "25 min".
        if (kind == QAccessible::Value) {
            return stepper()->label()->text();
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return stepper()->value(); }
    // Non-numeric values are ignored, as is any value while the stepper is disabled; others are
    // clamped. For example, in 5..120 a request for 500 sets 120.
    void setCurrentValue(const QVariant& value) override {
        bool number = false;
        const int wanted = value.toInt(&number);
        if (number && stepper()->isEnabled()) {
            stepper()->setValue(std::clamp(wanted, stepper()->minimum(), stepper()->maximum()));
        }
    }
    QVariant maximumValue() const override { return stepper()->maximum(); }
    QVariant minimumValue() const override { return stepper()->minimum(); }
    QVariant minimumStepSize() const override { return stepper()->step(); }

private:
    Stepper* stepper() const { return static_cast<Stepper*>(widget()); }
};

QAccessibleInterface* accessibleStepper(const QString&, QObject* object) {
    if (auto* stepper = qobject_cast<Stepper*>(object)) {
        return new StepperAccessible(stepper);
    }
    return nullptr;
}

} // namespace

// The value starts at the minimum. The display(value_) call below sees no change, so it sends no
// event or signal but still fills the label and sets both buttons.
Stepper::Stepper(int minimum, int maximum, int step, Formatter formatter, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), step_(step),
      formatter_(std::move(formatter)), value_(minimum), label_(new Label(this)),
      down_(stepButton(symbolIcon("minus"), QStringLiteral("Decrement"), this)),
      up_(stepButton(symbolIcon("plus"), QStringLiteral("Increment"), this)) {
    QAccessible::installFactory(accessibleStepper);
    setFocusPolicy(Qt::TabFocus);
    // As wide as its label and buttons: the focus ring goes around them.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(label_);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(0);
    pair->addWidget(down_);
    pair->addWidget(up_);
    row->addLayout(pair);
    connect(down_, &QToolButton::clicked, this, &Stepper::stepDown);
    connect(up_, &QToolButton::clicked, this, &Stepper::stepUp);
    display(value_);
}

// An empty name falls back to the label text, which display() keeps current from then on.
void Stepper::setName(const QString& name) {
    name_ = name;
    setAccessibleName(name_.isEmpty() ? label_->text() : name_);
}

void Stepper::setValue(int value) {
    if (display(value)) {
        emit valueChanged(value_);
    }
}

// Clamped to the range. For example, value 115 with step 10 and maximum 120 gives 120.
int Stepper::incremented() const {
    return std::clamp(value_ + step_, minimum_, maximum_);
}

int Stepper::decremented() const {
    return std::clamp(value_ - step_, minimum_, maximum_);
}

void Stepper::stepUp() {
    // At the maximum, stepping up does nothing and emits nothing.
    if (value_ >= maximum_) {
        return;
    }
    setValue(incremented());
}

void Stepper::stepDown() {
    if (value_ <= minimum_) {
        return;
    }
    setValue(decremented());
}

void Stepper::keyPressEvent(QKeyEvent* event) {
    // A page moves into the range like a step, and never past its end.
    const auto page = [this](int direction) {
        if (direction > 0 ? value_ < maximum_ : value_ > minimum_) {
            const std::int64_t moved =
                std::int64_t{value_} + std::int64_t{direction} * step_ * stepsPerPage;
            setValue(static_cast<int>(std::clamp<std::int64_t>(moved, minimum_, maximum_)));
        }
    };
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Plus:
        stepUp();
        break;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        stepDown();
        break;
    case Qt::Key_PageUp:
        page(1);
        break;
    case Qt::Key_PageDown:
        page(-1);
        break;
    case Qt::Key_Home:
        // Home and End jump to the ends; setValue emits only if the value actually moves.
        setValue(minimum_);
        break;
    case Qt::Key_End:
        setValue(maximum_);
        break;
    // Other keys go to QWidget, so they reach the parent as usual.
    default:
        QWidget::keyPressEvent(event);
    }
}

// Shows `value` as given and returns whether it differed from the old value. Callers clamp first.
// The buttons follow the shown value, so at the minimum the minus button is disabled.
bool Stepper::display(int value) {
    const bool changed = value != value_;
    value_ = value;
    label_->setText(formatter_ ? formatter_(value) : QString::number(value));
    down_->setEnabled(value > minimum_);
    up_->setEnabled(value < maximum_);
    // The accessible name tracks the label only while no name has been set.
    if (name_.isEmpty()) {
        setAccessibleName(label_->text());
    }
    if (changed) {
        QAccessibleValueChangeEvent event(this, value_);
        QAccessible::updateAccessibility(&event);
    }
    return changed;
}

} // namespace kestrelane
