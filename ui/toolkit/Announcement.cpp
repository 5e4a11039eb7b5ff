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

// The name a control had while it tells the news.
constexpr const char* heldName = "kestrelaneHeldName";

// Sets the control's name, which tells assistive technology of the change;
// the same one again is told again.
void setName(QWidget* control, const QString& name) {
    if (control->accessibleName() != name) {
        control->setAccessibleName(name);
        return;
    }
    QAccessibleEvent changed(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace

void announce(QWidget* about, const QString& text) {
    if (!about || text.isEmpty()) {
        return;
    }
    // This Qt's AT-SPI bridge passes on no announcement and no change of a
    // description, but a change of a name, which a screen reader speaks for
    // the control with the focus: the news follows the control's own name
    // until the focus leaves it.
    const bool holding = about->property(heldName).isValid();
    if (!holding) {
        about->setProperty(heldName, about->accessibleName());
    }
    const QString own = about->property(heldName).toString();
    const QString told = own.isEmpty() ? text : own + QStringLiteral(". ") + text;
    setName(about, told);
    if (holding) {
        return;
    }
    // Once the focus moves and is not on the control, its own name comes
    // back (unless it was named anew meanwhile).
    auto* restore = new QObject(about);
    QObject::connect(qApp, &QApplication::focusChanged, restore,
                     [restore, control = QPointer<QWidget>(about)](QWidget*, QWidget* now) {
                         if (!control || now == control) {
                             return;
                         }
                         const QString ownName = control->property(heldName).toString();
                         control->setProperty(heldName, QVariant());
                         if (control->accessibleName().startsWith(ownName) &&
                             control->accessibleName() != ownName) {
                             setName(control, ownName);
                         }
                         restore->deleteLater();
                     });
}

#endif

} // namespace kestrelane
