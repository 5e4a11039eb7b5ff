#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;

namespace kestrelane {

// Return and Enter press the button that has the keyboard focus, as Space
// does, in every window of the app: push and tool buttons, the day buttons,
// a menu button (which opens its menu), a disclosure header. Switches and
// check boxes keep Return for the form around them. While it lives it
// watches the application's key events.
class ReturnPress final : public QObject {
    Q_OBJECT

public:
    explicit ReturnPress(QObject* parent = nullptr);
    ~ReturnPress() override;

    // Whether Return pressed on `button` presses it.
    static bool presses(const QAbstractButton& button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The button a Return press went to: its release goes there as well.
    QPointer<QAbstractButton> held_;
};

} // namespace kestrelane
