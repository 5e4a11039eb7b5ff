/*
 * Helpers for the widget tests: a file picker that answers from a queue, the palettes pictures are
 * taken in, wrappers that reach widgets through Qt's accessibility interfaces as a screen reader
 * would, a recorder of accessibility events, and tools for synthetic drops, Tab order, nested
 * event loops, font size, and drawing and saving pictures. The accessibility helpers share one
 * private walk over an object's children. AccessibilityEvents routes Qt's single global update
 * handler to the instance built last through a file-level pointer. ApplicationFontSize and
 * ScreenshotTest save an application-wide setting on entry and put it back on exit, so one test's
 * change does not reach the next.
 */
#include "tests/ui/UiTesting.h"

#include "ui/window/DashboardView.h"
#include "ui/window/WindowPlacement.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kestrelane::testing {

// Records the proposed name before answering, so it is kept even when no answer is queued.
void FakeFilePicker::chooseSaveFile(QWidget*, const QString& suggestedName, Chosen chosen) {
    suggestedNames.push_back(suggestedName);
    answer(chosen);
}

// Counts every open panel, answered or not, so a test can see a panel was asked for even with an
// empty queue.
void FakeFilePicker::chooseOpenFile(QWidget*, Chosen chosen) {
    ++openPanels;
    answer(chosen);
}

// Pops one queued answer per panel. With an empty queue nothing is popped and `chosen` is never
// called; a queued empty optional is consumed and also leaves `chosen` uncalled, which is how a
// cancelled panel looks to the caller.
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
    // The colours of the Breeze Dark scheme of the Plasma desktop.
    QPalette palette;
    const QColor text(0xfc, 0xfc, 0xfc);
    palette.setColor(QPalette::Window, QColor(0x20, 0x23, 0x26));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x14, 0x16, 0x18));
    palette.setColor(QPalette::AlternateBase, QColor(0x1d, 0x1f, 0x22));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x29, 0x2c, 0x30));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    palette.setColor(QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    palette.setColor(QPalette::ToolTipBase, QColor(0x29, 0x2c, 0x30));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(0x40, 0x45, 0x4b));
    palette.setColor(QPalette::Midlight, QColor(0x33, 0x37, 0x3c));
    palette.setColor(QPalette::Mid, QColor(0x1b, 0x1e, 0x20));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x11, 0x13));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Only the three text roles get a disabled colour; every other role keeps, in the disabled
    // group, the colour the plain setColor calls gave all groups.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, QColor(0x6e, 0x71, 0x75));
    }
    return palette;
}

// Unlike darkPalette, disabled text shares the faded grey of placeholder text, and highlighted
// text is pure white.
QPalette darkerPalette() {
    QPalette palette;
    const QColor text(0xf0, 0xf0, 0xf0);
    const QColor faded(0x8a, 0x88, 0x88);
    palette.setColor(QPalette::Window, QColor(45, 43, 43));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(36, 35, 35));
    palette.setColor(QPalette::AlternateBase, QColor(52, 50, 50));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(56, 54, 54));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    // The theme's selection: a dark blue, barely apart from the window.
    palette.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8a));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x4a, 0x9c, 0xd8));
    palette.setColor(QPalette::PlaceholderText, faded);
    palette.setColor(QPalette::ToolTipBase, QColor(60, 58, 58));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(78, 75, 75));
    palette.setColor(QPalette::Midlight, QColor(64, 61, 61));
    palette.setColor(QPalette::Mid, QColor(40, 38, 38));
    palette.setColor(QPalette::Dark, QColor(25, 24, 24));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, faded);
    }
    return palette;
}

// Taken from the current application style, so it follows whatever style the test run uses.
QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

// An object without an accessible interface, or whose interface has no action interface, gives an
// empty list instead of failing.
QStringList accessibleActions(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

// The name is checked against actionNames() first, so an action the object does not offer returns
// false instead of being sent.
bool doAccessibleAction(QObject* object, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) {
        return false;
    }
    actions->doAction(action);
    return true;
}

// ASSERT_TRUE in a void helper returns from this function only, so the caller goes on after a
// failed check. The replaced range runs from 0 to the current character count, so the old text
// goes whatever its length.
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
    // Null children are skipped; with `shownOnly`, so are children whose state marks them
    // invisible.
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

// Built on the shared walk, so a null child leaves no gap here, unlike accessibleNames.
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

// Never filters by visibility, so rows of a list that are not drawn are included.
std::vector<QAccessibleInterface*> accessibleChildInterfaces(QObject* object) {
    return accessibleChildren(object, false);
}

// A null child yields an empty name instead of being skipped, so each name stays at its child's
// index; a null `accessible` gives an empty list.
QStringList accessibleNames(QAccessibleInterface* accessible) {
    QStringList names;
    for (int i = 0; accessible && i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        names << (child ? child->text(QAccessible::Name) : QString());
    }
    return names;
}

// Returns the first child in order with that name; later children sharing it cannot be reached.
QAccessibleInterface* accessibleChild(QAccessibleInterface* accessible, const QString& name) {
    for (int i = 0; accessible && i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        if (child && child->text(QAccessible::Name) == name) {
            return child;
        }
    }
    return nullptr;
}

// Places the window with no saved placement on a single 1024 x 700 screen, using the main window's
// default, minimum and decoration sizes, and keeps only the resulting size.
QSize smallScreenWindowSize() {
    return placeWindow(std::nullopt, {{QStringLiteral("screen"), QRect(0, 0, 1024, 700)}},
                       MainWindow::defaultSize, MainWindow::minimumSize,
                       MainWindow::decorationAllowance)
        .size;
}

namespace {
// The instance the static handler writes into; null while none lives, so a call arriving then is
// ignored.
AccessibilityEvents* listening = nullptr;
} // namespace

// Remembers whether accessibility was active so the destructor can restore it. Installing the
// handler replaces any earlier one, so a second instance takes over from the first.
AccessibilityEvents::AccessibilityEvents() : wasActive_(QAccessible::isActive()) {
    listening = this;
    QAccessible::installUpdateHandler(&AccessibilityEvents::record);
    QAccessible::setActive(true);
}

// Uninstalls the handler and clears `listening`; with two instances alive, destroying either stops
// recording for both.
AccessibilityEvents::~AccessibilityEvents() {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::setActive(wasActive_);
    listening = nullptr;
}

// Copies the fields it needs out of the event instead of keeping the event pointer. Events without
// an accessible interface keep an empty name and NoRole; only StateChanged events get a
// changed-state set, which the cast reads.
void AccessibilityEvents::record(QAccessibleEvent* event) {
    if (!listening) {
        return;
    }
    Event recorded{event->type(), event->object(), QString(), {}};
    if (QAccessibleInterface* accessible = event->accessibleInterface()) {
        recorded.name = accessible->text(QAccessible::Name);
        recorded.role = accessible->role();
    }
    if (event->type() == QAccessible::StateChanged) {
        recorded.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    }
    listening->events_.push_back(recorded);
}

QStringList AccessibilityEvents::focused() const {
    QStringList names;
    for (const Event& event : events_) {
        if (event.type == QAccessible::Focus) {
            names << event.name;
        }
    }
    return names;
}

// Only ObjectShow events from objects with the Notification role count, so a notification shown
// twice is listed twice.
QStringList AccessibilityEvents::told() const {
    QStringList names;
    for (const Event& event : events_) {
        if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification) {
            names << event.name;
        }
    }
    return names;
}

// Counts StateChanged events of this exact object whose changed set includes checked, whatever the
// new value: checking then unchecking counts 2.
int AccessibilityEvents::checkedChanges(const QObject* object) const {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const Event& event) {
        return event.type == QAccessible::StateChanged && event.object == object &&
               event.changed.checked;
    }));
}

// Matches by accessible name, so every object sharing the name adds to the count.
int AccessibilityEvents::checkedChanges(const QString& name) const {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const Event& event) {
        return event.type == QAccessible::StateChanged && event.name == name &&
               event.changed.checked;
    }));
}

bool doAccessibleAction(QAccessibleInterface* accessible, const QString& action) {
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) {
        return false;
    }
    actions->doAction(action);
    return true;
}

// The search starts at the window's child under the point, so a point over no child finds no
// target and returns false.
bool dropAt(QWidget* widget, const QPoint& point, const QMimeData& data) {
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, point);
    // Offered to the widget under the point, then to each parent in turn,
    // until one that takes drops accepts it.
    for (QWidget* target = window->childAt(inWindow); target; target = target->parentWidget()) {
        // Disabled widgets and those not taking drops are passed over without being sent anything.
        if (target->acceptDrops() && target->isEnabled()) {
            const QPoint at = target->mapFrom(window, inWindow);
            // The drop goes only to a widget that accepted the enter event; a refused enter moves
            // on to the parent.
            QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            if (enter.isAccepted()) {
                QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &drop);
                return drop.isAccepted();
            }
        }
        // Stops at the top-level widget so the search never leaves the window.
        if (target->isWindow()) {
            break;
        }
    }
    return false;
}

// The window is activated before focus is set; if the start widget never gains focus, an empty
// list is returned.
std::vector<QWidget*> tabChain(QWidget* start, int count) {
    std::vector<QWidget*> visited;
    start->window()->activateWindow();
    start->setFocus(Qt::TabFocusReason);
    if (!waitUntil([&] { return start->hasFocus(); })) {
        return visited;
    }
    for (int i = 0; i < count; ++i) {
        // Each Tab goes to whatever has focus now, so the list follows the focus chain one step
        // per key and repeats widgets once the chain wraps.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    return visited;
}

// A zero-interval timer fires only when events are processed, which during a synchronous call
// happens only inside a nested loop such as a modal dialog's.
bool ranAnEventLoop(const std::function<void()>& call) {
    bool nested = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&nested] {
        nested = true;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Rejecting each visible message box ends its nested loop, so `call` returns instead
            // of waiting for a user.
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                box->reject();
            }
        }
    });
    probe.start(0);
    call();
    // Stopped at once, so only a loop run during `call` can have set the flag.
    probe.stop();
    return nested;
}

// Changes only the point size of a copy of the current font, keeping its family and other
// attributes.
ApplicationFontSize::ApplicationFontSize(int points) : saved_(QApplication::font()) {
    QFont font = saved_;
    font.setPointSize(points);
    QApplication::setFont(font);
}

ApplicationFontSize::~ApplicationFontSize() {
    QApplication::setFont(saved_);
}

// Wrapped labels are measured by height: the height needed at the current width must fit. One-line
// labels compare the rounded-up advance with the contents width, so text 120.3 pixels wide needs
// 121 pixels of room.
bool showsWholeText(const QLabel& label) {
    const QRect room = label.contentsRect();
    if (label.wordWrap()) {
        return label.height() >= label.heightForWidth(label.width());
    }
    return std::ceil(QFontMetricsF(label.font()).horizontalAdvance(label.text())) <= room.width();
}

// Starts transparent and renders children without the window background, so only painted pixels
// have alpha above zero for inkColumns.
QImage drawn(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Scans column by column, stopping a column at its first pixel with any alpha; `left` keeps the
// first such column, `right` the last. Ink only in columns 3 and 7 gives {3, 7}.
std::pair<int, int> inkColumns(const QImage& image) {
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y).alpha() > 0) {
                left = left < 0 ? x : left;
                right = x;
                break;
            }
        }
    }
    return {left, right};
}

::testing::AssertionResult isDrawnPicture(const QImage& picture, QSize size,
                                          qreal devicePixelRatio) {
    if (picture.isNull() || size.isEmpty()) {
        return ::testing::AssertionFailure() << "nothing drawn";
    }
    // The point size scaled by the device pixel ratio: 100 x 50 at ratio 2 must be 200 x 100
    // pixels.
    const QSize expected = size * devicePixelRatio;
    if (picture.size() != expected) {
        return ::testing::AssertionFailure()
               << "drawn at " << picture.width() << " x " << picture.height() << ", not "
               << expected.width() << " x " << expected.height();
    }
    // Converted so each scan line holds plain QRgb values. Any pixel unlike the top-left one
    // passes; otherwise the failure prints that single colour.
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        if (std::any_of(line, line + pixels.width(), [first](QRgb p) { return p != first; })) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "one flat colour, #" << std::hex << first;
}

QImage screenshot(QWidget& widget, const QString& name) {
    QImage picture = widget.grab().toImage();
    EXPECT_TRUE(isDrawnPicture(picture, widget.size(), widget.devicePixelRatioF()))
        << name.toStdString();
    if (auto* view = qobject_cast<DashboardView*>(&widget)) {
        QWidget* page = view->page();
        if (page == nullptr) {
            ADD_FAILURE() << name.toStdString() << ": no page";
        } else {
            EXPECT_TRUE(
                isDrawnPicture(page->grab().toImage(), page->size(), page->devicePixelRatioF()))
                << name.toStdString() << ", its page";
        }
    }
    // Saved even when a check above failed, so a bad picture can still be looked at.
    savePicture(picture, name);
    return picture;
}

void savePicture(const QImage& picture, const QString& name) {
    // An unset or empty variable means nothing is written; otherwise the folder is created with
    // any missing parents.
    const QString folder = qEnvironmentVariable("KESTRELANE_SCREENSHOTS");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(file)) << "cannot write " << file.toStdString();
}

std::vector<Appearance> appearances() {
    return {{"light", lightPalette()}, {"dark", darkPalette()}, {"darker", darkerPalette()}};
}

// Saves the application palette so TearDown can restore it after a test sets an appearance's
// palette.
void ScreenshotTest::SetUp() {
    saved_ = QApplication::palette();
}

void ScreenshotTest::TearDown() {
    QApplication::setPalette(saved_);
}

} // namespace kestrelane::testing
