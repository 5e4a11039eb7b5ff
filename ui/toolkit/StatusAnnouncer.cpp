/*
 * Gives each StatusAnnouncer an accessible interface, made by the factory its constructor
 * installs: a read-only notification named by told(), placed over the status widget and parented
 * to that widget's window. follow() receives each text the status shows and records it. When a
 * change is to be spoken, follow() renames the object if needed and then raises ObjectShow for it.
 */
#include "ui/toolkit/StatusAnnouncer.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QWidget>

namespace kestrelane {

namespace {

// The announcer as assistive technology finds it: a notification named by
// the last status told, where its status is on screen, in its window.
class StatusAnnouncerAccessible final : public QAccessibleInterface {
public:
    explicit StatusAnnouncerAccessible(StatusAnnouncer* announcer) : announcer_(announcer) {}

    // Both pointers are QPointers, so once the announcer or its status widget is destroyed the
    // interface turns invalid, and window(), parent() and rect() answer empty.
    bool isValid() const override { return announcer_ && announcer_->status(); }
    QObject* object() const override { return announcer_; }
    QWindow* window() const override {
        QWidget* status = isValid() ? announcer_->status() : nullptr;
        return status ? status->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // The parent is the status's window, not the status widget, so the notification sits directly
    // under the window in the accessible tree.
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(announcer_->status()->window())
                         : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && announcer_ ? announcer_->told() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QWidget* status = isValid() ? announcer_->status() : nullptr;
        return status ? QRect(status->mapToGlobal(QPoint(0, 0)), status->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }

private:
    QPointer<StatusAnnouncer> announcer_;
};

QAccessibleInterface* accessibleAnnouncer(const QString& className, QObject* object) {
    // The cheap class-name test runs first, so the cast is tried only for this class.
    if (className == QLatin1String(StatusAnnouncer::staticMetaObject.className())) {
        if (auto* announcer = qobject_cast<StatusAnnouncer*>(object)) {
            return new StatusAnnouncerAccessible(announcer);
        }
    }
    return nullptr;
}

} // namespace

StatusAnnouncer::StatusAnnouncer(QWidget* status) : QObject(status), status_(status) {
    QAccessible::installFactory(accessibleAnnouncer);
}

void StatusAnnouncer::follow(const QString& text) {
    // Once started, a repeat of the shown text is ignored.
    if (started_ && text == shown_) {
        return;
    }
    // The first call only records the text. For example, "Idle" at start is silent, a later
    // "Blocking active" is told, and a second "Blocking active" is silent.
    const bool first = !started_;
    started_ = true;
    shown_ = text;
    if (first || text.isEmpty() || !status_) {
        return;
    }
    QWidget* focused = QApplication::focusWidget();
    // While the status or anything inside it holds the focus, the reader speaks the change itself.
    if (focused && (focused == status_ || status_->isAncestorOf(focused))) {
        return;
    }
    // The name first: a screen reader reads it when it hears of the showing.
    if (told_ != text) {
        told_ = text;
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace kestrelane
