#include "ui/toolkit/Announcement.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace kestrelane {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void announce(QWidget* about, const QString& text) {
    if (!about || text.isEmpty()) {
        return;
    }
    QAccessibleAnnouncementEvent event(about, text);
    QAccessible::updateAccessibility(&event);
}

#else

namespace {

// Where the description a control had waits while it tells the news.
constexpr const char* heldDescription = "kestrelaneHeldDescription";

// Sets the control's description, which tells assistive technology of the
// change; the same one again is told again.
void setDescription(QWidget* control, const QString& description) {
    if (control->accessibleDescription() != description) {
        control->setAccessibleDescription(description);
        return;
    }
    QAccessibleEvent changed(control, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace

void announce(QWidget* about, const QString& text) {
    if (!about || text.isEmpty()) {
        return;
    }
    const bool holding = about->property(heldDescription).isValid();
    if (!holding) {
        about->setProperty(heldDescription, about->accessibleDescription());
    }
    // Told as a change of the description, also when the same news comes
    // twice in a row.
    setDescription(about, text);
    if (holding) {
        return;
    }
    // Once the focus moves and is not on the control, its own description
    // comes back.
    auto* restore = new QObject(about);
    QObject::connect(qApp, &QApplication::focusChanged, restore,
                     [restore, control = QPointer<QWidget>(about)](QWidget*, QWidget* now) {
                         if (!control || now == control) {
                             return;
                         }
                         setDescription(control, control->property(heldDescription).toString());
                         control->setProperty(heldDescription, QVariant());
                         restore->deleteLater();
                     });
}

#endif

} // namespace kestrelane
