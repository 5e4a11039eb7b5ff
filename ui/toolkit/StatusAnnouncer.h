#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace kestrelane {

// Speaks the changes of one status line that a sighted user would notice
// ("Blocking active", "Exported · Kestrelane Backup.json"), once each, where
// the keyboard focus is not on it. The one place the app's statuses are
// spoken from: the window's status line, the Data Safety page and the Review
// page's recommendations each keep one beside the widget that shows them.
//
// A screen reader hears only of the control with the focus, of windows, and
// of notifications. With Qt 6.4 no announcement reaches AT-SPI (Qt passes on
// QAccessibleAnnouncementEvent from 6.8 on, and drops QAccessible::Alert), so
// this is an accessible object with the role of a notification, named by the
// status: each change renames it and tells that it shows
// ("object:state-changed:showing"), which Orca speaks as a notification
// ("Notification. Blocking active."). It is no widget: nothing shows or
// hides it with its page (a screen reader would speak that too, nameless),
// and it takes no room.
class StatusAnnouncer : public QObject {
    Q_OBJECT

public:
    // `status` shows the status (and owns this): while it holds the keyboard
    // focus, a screen reader speaks the change of its own text, and this
    // says nothing.
    explicit StatusAnnouncer(QWidget* status);

    // The status reads `text` now. Told when it differs from what it read
    // before; the first text is not (it is read with its page), nor an
    // empty one.
    void follow(const QString& text);

    // What was told last (the notification's name); empty before anything
    // was.
    const QString& told() const { return told_; }
    QWidget* status() const { return status_; }

private:
    QPointer<QWidget> status_;
    QString shown_;
    QString told_;
    bool started_ = false;
};

} // namespace kestrelane
