#include "ui/toolkit/ClickGuard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

namespace kestrelane {

ClickGuard::ClickGuard(QObject* parent)
    : QObject(parent), clock_([] { return std::chrono::steady_clock::now(); }) {}

void ClickGuard::guard(QWidget* control) {
    control->installEventFilter(this);
}

void ClickGuard::contentChanged() {
    lastChange_ = clock_();
}

std::chrono::milliseconds ClickGuard::interval() const {
    return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

bool ClickGuard::recent(const std::optional<std::chrono::steady_clock::time_point>& moment,
                        std::chrono::steady_clock::time_point now) const {
    return moment && now - *moment < interval();
}

bool ClickGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        break;
    case QEvent::MouseButtonDblClick:
        if (pressHeld_) {
            return pressIgnored_;
        }
        break;
    case QEvent::MouseButtonRelease:
        pressHeld_ = false;
        return QObject::eventFilter(watched, event);
    default:
        return QObject::eventFilter(watched, event);
    }
    const auto now = clock_();
    // The second half of a double-click: on the control the first went to
    // (whose action may not have been taken up yet), or on another one after
    // the change the first led to: it was meant for what was there then.
    const bool doubled = recent(lastPress_, now);
    const bool changedSince = doubled && recent(lastChange_, now) && *lastChange_ >= *lastPress_;
    pressIgnored_ = doubled && (watched == lastPressed_ || changedSince);
    lastPress_ = now;
    lastPressed_ = watched;
    pressHeld_ = true;
    return pressIgnored_;
}

} // namespace kestrelane
