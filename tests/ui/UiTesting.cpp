#include "UiTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace kestrelane::testing {

void FakeFilePicker::chooseSaveFile(QWidget*, const QString& suggestedName, Chosen chosen) {
    suggestedNames.push_back(suggestedName);
    answer(chosen);
}

void FakeFilePicker::chooseOpenFile(QWidget*, Chosen chosen) {
    ++openPanels;
    answer(chosen);
}

void FakeFilePicker::answer(const Chosen& chosen) {
    if (answers.empty()) {
        return;
    }
    const auto next = answers.front();
    answers.pop_front();
    if (next) {
        chosen(*next);
    }
}

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    palette.setColor(QPalette::AlternateBase, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8a));
    palette.setColor(QPalette::ToolTipBase, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::ToolTipText, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

QStringList accessibleActions(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

bool doAccessibleAction(QObject* object, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) {
        return false;
    }
    actions->doAction(action);
    return true;
}

void setAccessibleText(QObject* field, const QString& text) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(accessible);
    ASSERT_TRUE(accessible->editableTextInterface());
    ASSERT_TRUE(accessible->textInterface());
    accessible->editableTextInterface()->replaceText(
        0, accessible->textInterface()->characterCount(), text);
}

namespace {

// The accessible children of `object`, in accessibility order.
std::vector<QAccessibleInterface*> accessibleChildren(QObject* object, bool shownOnly) {
    std::vector<QAccessibleInterface*> children;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    for (int i = 0; accessible && i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        if (child && !(shownOnly && child->state().invisible)) {
            children.push_back(child);
        }
    }
    return children;
}

} // namespace

QStringList accessibleChildNames(QObject* object, bool shownOnly) {
    QStringList names;
    for (QAccessibleInterface* child : accessibleChildren(object, shownOnly)) {
        names << child->text(QAccessible::Name);
    }
    return names;
}

std::vector<QObject*> accessibleChildObjects(QObject* object, bool shownOnly) {
    std::vector<QObject*> objects;
    for (QAccessibleInterface* child : accessibleChildren(object, shownOnly)) {
        objects.push_back(child->object());
    }
    return objects;
}

std::vector<QAccessibleInterface*> accessibleChildInterfaces(QObject* object) {
    return accessibleChildren(object, false);
}

QStringList accessibleNames(QAccessibleInterface* accessible) {
    QStringList names;
    for (int i = 0; accessible && i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        names << (child ? child->text(QAccessible::Name) : QString());
    }
    return names;
}

QAccessibleInterface* accessibleChild(QAccessibleInterface* accessible, const QString& name) {
    for (int i = 0; accessible && i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        if (child && child->text(QAccessible::Name) == name) {
            return child;
        }
    }
    return nullptr;
}

bool doAccessibleAction(QAccessibleInterface* accessible, const QString& action) {
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) {
        return false;
    }
    actions->doAction(action);
    return true;
}

bool dropAt(QWidget* widget, const QPoint& point, const QMimeData& data) {
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, point);
    // Offered to the widget under the point, then to each parent in turn,
    // until one that takes drops accepts it.
    for (QWidget* target = window->childAt(inWindow); target; target = target->parentWidget()) {
        if (target->acceptDrops() && target->isEnabled()) {
            const QPoint at = target->mapFrom(window, inWindow);
            QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            if (enter.isAccepted()) {
                QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &drop);
                return drop.isAccepted();
            }
        }
        if (target->isWindow()) {
            break;
        }
    }
    return false;
}

std::vector<QWidget*> tabChain(QWidget* start, int count) {
    std::vector<QWidget*> visited;
    start->window()->activateWindow();
    start->setFocus(Qt::TabFocusReason);
    if (!waitUntil([&] { return start->hasFocus(); })) {
        return visited;
    }
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    return visited;
}

bool ranAnEventLoop(const std::function<void()>& call) {
    bool nested = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&nested] {
        nested = true;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                box->reject();
            }
        }
    });
    probe.start(0);
    call();
    probe.stop();
    return nested;
}

void screenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("KESTRELANE_SCREENSHOTS");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

std::vector<Appearance> appearances() {
    return {{"light", lightPalette()}, {"dark", darkPalette()}};
}

void ScreenshotTest::SetUp() {
    if (qEnvironmentVariableIsEmpty("KESTRELANE_SCREENSHOTS")) {
        GTEST_SKIP() << "KESTRELANE_SCREENSHOTS is not set";
    }
    saved_ = QApplication::palette();
}

void ScreenshotTest::TearDown() {
    QApplication::setPalette(saved_);
}

} // namespace kestrelane::testing
