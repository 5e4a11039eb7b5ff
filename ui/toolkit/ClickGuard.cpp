#include "ClickGuard.h"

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
    // The change came after the click before this one: this click was meant
    // for what was there then.
    pressIgnored_ =
        recent(lastPress_, now) && recent(lastChange_, now) && *lastChange_ >= *lastPress_;
    lastPress_ = now;
    pressHeld_ = true;
    return pressIgnored_;
}

} // namespace kestrelane
