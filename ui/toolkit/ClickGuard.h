#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace kestrelane {

// Makes a double-click on a guarded control act once, like a click: the
// second click does nothing when it comes within the double-click interval
// of the first and lands on the same control (whose action the model may not
// have taken up yet), or on another one that the first click's change moved
// under the pointer (a row completed and gone, "Start Focus" turned
// "Pause"). A slower click, a quick click on another control where nothing
// changed, or one after a change that no click led to (a reload), acts as
// usual; so do keys and assistive technology.
class ClickGuard final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The interval is the platform's double-click interval.
    explicit ClickGuard(QObject* parent = nullptr);

    // A monotonic clock in place of the steady clock (tests).
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Watches the clicks on `control`.
    void guard(QWidget* control);
    // The controls under the pointer changed now.
    void contentChanged();

    std::chrono::milliseconds interval() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool recent(const std::optional<std::chrono::steady_clock::time_point>& moment,
                std::chrono::steady_clock::time_point now) const;

    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> lastPress_;
    QPointer<QObject> lastPressed_;
    std::optional<std::chrono::steady_clock::time_point> lastChange_;
    // Between a press and its release: the double-click event that follows
    // the press belongs to it.
    bool pressHeld_ = false;
    bool pressIgnored_ = false;
};

} // namespace kestrelane
