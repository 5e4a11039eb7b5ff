#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace kestrelane {

// Keeps the second click of a double-click from landing on a control that
// slid under the pointer after the first: once a list or card has changed
// its controls (a row completed and gone, "Start Focus" turned "Pause"), a
// click on one of its guarded controls does nothing while it comes within
// the double-click interval of both that change and a click before it. A
// slower click, or one after a change that no click led to (a reload),
// acts as usual; so do keys and assistive technology.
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
    std::optional<std::chrono::steady_clock::time_point> lastChange_;
    // Between a press and its release: the double-click event that follows
    // the press belongs to it.
    bool pressHeld_ = false;
    bool pressIgnored_ = false;
};

} // namespace kestrelane
