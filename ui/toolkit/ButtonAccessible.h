#pragma once

#include <QAccessibleWidget>
#include <functional>

class QAbstractButton;

namespace kestrelane {

// A button for assistive technology: named by its accessible name, pressed
// (clicked) by the press action, and reading the states `states` adds to a
// widget's own (a day that is selected, a header that is expanded).
class ButtonAccessible : public QAccessibleWidget {
public:
    using States = std::function<void(QAccessible::State&)>;

    ButtonAccessible(QAbstractButton* button, States states);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

private:
    States states_;
};

} // namespace kestrelane
